// The server object: a listening socket and its connections on the process's network thread, and
// one thread of its own that asks the listener to accept or refuse each new connection.
#pragma once
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "Network.h"
#include "ServerConn.h"

namespace ws {

class Server final : public KUVO::TObjRefImpl<KUVO::IWebsocketServer> {
 public:
  Server(KUVO::ISvrListener* listener, const Logger& log);
  // The final Release: waits for the connections to end and for the accept thread, so an
  // onConnected call that blocks must have been answered first (see README.md).
  ~Server() override;

  int start(unsigned short port, const char* address, KUVO::StartParams params, KUVO::ServerSslOptions ssl) override;
  int isRunning() const override;
  void quit() override;

  // For the connections, on network threads.
  bool reporting() const { return !stopping_; }
  KUVO::ISvrListener* listener() const { return listener_; }
  void requestDecision(ServerConn* conn, const std::string& peer, const std::string& target);
  void connectionEnded(ServerConn* conn);

 private:
  struct Listening;
  void startDecisions();
  void accept(std::shared_ptr<Listening> listening);
  void accepted(const std::shared_ptr<Listening>& listening, boost::system::error_code ec, Socket&& socket);
  // With mutex_ held: work on the network thread that may still touch this server (accepts under
  // way, connections) begins or ends.
  void beginLocked() { busy_++; }
  void endLocked() {
    if (--busy_ == 0) idle_.notify_all();
  }
  // Hands counted work to the network thread: `start` gives it a handler that runs it with
  // runCounted. A throw while starting uncounts it at once, since no handler will.
  template <class Start>
  void startCounted(const Start& start);
  // Runs counted work on the network thread: uncounted however it ends. What it throws loses that
  // work only (an accept, a connection being set up): logged and reported, and the server goes on.
  template <class Work>
  void runCounted(const Work& work);
  void addConnection(const std::shared_ptr<Listening>& listening, Socket&& socket);
  // Stops listening and ends every connection; returns at once.
  void stopAll();

  std::shared_ptr<Network> network_;
  boost::asio::io_context decisions_;
  using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;
  std::optional<WorkGuard> decisionWork_;
  std::thread decisionThread_;
  KUVO::SAutoRefPtr<KUVO::ISvrListener> listener_;
  Logger log_;
  mutable std::mutex mutex_;
  std::shared_ptr<Listening> listening_;  // null while stopped
  std::set<ServerConn*> live_;            // one reference each, until their session ends
  std::condition_variable idle_;
  int busy_ = 0;
  int nextId_ = 0;
  std::atomic<int> generation_{0};
  std::atomic<bool> stopping_{false};
};

}  // namespace ws
