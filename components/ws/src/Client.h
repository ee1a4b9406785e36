// The client object: one connection, made once, on the process's network thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Network.h"
#include "SessionConnection.h"

namespace ws {

class Client final : public SessionConnection<KUVO::IWebsocketClient>, private SessionEvents {
 public:
  Client(KUVO::IConnListener* listener, const Logger& log);
  // The final Release: no report runs or follows once it returns.
  ~Client() override;

  int connect(const char* host, const char* path, unsigned short port, const char* connectText,
              KUVO::SslOptions options) override;

 private:
  void sessionRequest(const std::string&, const std::string&) override {}
  void sessionOpened() override;
  void sessionMessage(const void* data, size_t size, bool binary) override;
  void sessionSent(size_t size) override;
  void sessionFailed(const std::string& text, bool offered) override;
  void sessionClosed(bool established) override;
  // Reports a refused connect from the network thread, as every report comes.
  int refuse(const std::string& text);
  void reportRefusal(const std::string& text);
  // Work on the network thread that may still report: the session and refusals under way.
  void begin();
  void end();

  std::shared_ptr<Network> network_;
  std::mutex busyMutex_;
  std::condition_variable idle_;
  int busy_ = 0;
  KUVO::SAutoRefPtr<KUVO::IConnListener> listener_;
  Logger log_;
  std::atomic<bool> connectCalled_{false};
  std::atomic<bool> stopping_{false};
};

}  // namespace ws
