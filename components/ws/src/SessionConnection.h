// The IConnection operations of a client or a server's connection, over a session that is
// attached and dropped from any thread; without one, the connection answers as closed.
#pragma once
#include <cstring>
#include <memory>
#include <mutex>

#include "Session.h"

namespace ws {

template <class Interface>
class SessionConnection : public KUVO::TObjRefImpl<Interface> {
 public:
  int isValid() const override {
    auto s = session();
    return s && s->isOpen() ? 1 : 0;
  }
  int sendText(const char* text, int length) override {
    if (!text || length < -1) return -1;
    auto s = session();
    return s ? s->send(text, length == -1 ? strlen(text) : size_t(length), false) : -1;
  }
  int sendBinary(const void* data, int length) override {
    auto s = session();
    return s && length >= 0 ? s->send(data, size_t(length), true) : -1;
  }
  int sendPing(const void* data, int length) override {
    auto s = session();
    return s && length >= 0 ? s->ping(data, size_t(length)) : -1;
  }

  std::shared_ptr<Session> session() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_;
  }
  // Puts `next` in place of the session and returns the one it replaces.
  std::shared_ptr<Session> exchangeSession(std::shared_ptr<Session> next) {
    std::lock_guard<std::mutex> lock(mutex_);
    session_.swap(next);
    return next;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Session> session_;
};

}  // namespace ws
