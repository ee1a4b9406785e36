// One connection of a server, as its user sees it: counted, and detached from its session when
// the session ends or the server goes, after which it answers as closed.
#pragma once
#include <atomic>

#include "SessionConnection.h"

namespace ws {

class Server;

class ServerConn final : public SessionConnection<KUVO::ISvrConnection>, public SessionEvents {
 public:
  ServerConn(Server* server, int id, int generation) : server_(server), id_(id), generation_(generation) {}

  void close(const char* reason) override;
  void setId(int id) override { id_ = id; }
  int getId() const override { return id_; }
  void setGroupId(int id) override { groupId_ = id; }
  int getGroupId() const override { return groupId_; }

  void detach() { exchangeSession(nullptr); }
  int generation() const { return generation_; }

 private:
  void sessionRequest(const std::string& peer, const std::string& target) override;
  void sessionOpened() override {}
  void sessionMessage(const void* data, size_t size, bool binary) override;
  void sessionSent(size_t size) override;
  void sessionFailed(const std::string& text, bool offered) override;
  void sessionClosed(bool established) override;

  Server* server_;  // valid while a session is attached
  std::atomic<int> id_;
  std::atomic<int> groupId_{0};
  const int generation_;
};

}  // namespace ws
