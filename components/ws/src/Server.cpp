// The server object.
#include "Server.h"

#include <pthread.h>

#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include "Faults.h"
#include "Tls.h"

namespace ws {

namespace net = boost::asio;
using tcp = net::ip::tcp;

// One start: the socket listened on, with what its connections share.
struct Server::Listening {
  // The retry timer takes the acceptor's executor, so both the acceptor and the timer run their
  // handlers on the network thread.
  explicit Listening(net::io_context& io) : acceptor(io.get_executor()), retry(acceptor.get_executor()) {}
  tcp::acceptor acceptor;
  net::steady_timer retry;  // after a failed accept (out of descriptors, say)
  std::shared_ptr<net::ssl::context> tls;
  SessionSettings settings;
  std::string name;  // "ws server 127.0.0.1:9000"
  // This is the server's generation_ at this start. stopAll raises the server's value, so
  // connections and decisions that carry an older number are refused.
  int generation = 0;
};

Server::Server(KUVO::ISvrListener* listener, const Logger& log)
    : network_(Network::Acquire(log)), listener_(listener), log_(log) {}

// The count goes up before start hands work to the network thread. This way the handler's
// endLocked can never run first and let busy_ reach 0 while the work is still pending, which would
// release the destructor's wait too early.
template <class Start>
void Server::startCounted(const Start& start) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    beginLocked();
  }
  try {
    start();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    endLocked();
    throw;
  }
}

template <class Work>
void Server::runCounted(const Work& work) {
  // Declared before the try, so busy_ is also lowered when work throws; the catch block runs
  // first, then this.
  AtScopeEnd ended([this] {
    std::lock_guard<std::mutex> lock(mutex_);
    endLocked();
  });
  try {
    work();
  } catch (...) {
    // In a checker build, CaughtFault stops the process here unless the fault is an InjectedFault.
    std::string text = "accept: internal error: " + CaughtFault();
    log_(KUVO::LOG_LEVEL_WARN, "ws server: %s", text.c_str());
    // The report is guarded too: a listener that throws from onConnError would otherwise let the
    // fault out onto the network thread.
    try {
      if (reporting()) listener_->onConnError(nullptr, text.c_str());
    } catch (...) {
      std::string again = CaughtFault();
      log_(KUVO::LOG_LEVEL_WARN, "ws server: the report of a fault threw: %s", again.c_str());
    }
  }
}

Server::~Server() {
  // Set first, so reports stop and addConnection and pending decisions refuse everything from here
  // on.
  stopping_ = true;
  stopAll();
  // Every connection ends within its close grace; then nothing on the network thread touches this.
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // busy_ counts every accept, retry and connection still on the network thread. Once it reaches
    // 0, no handler can reach this server.
    idle_.wait(lock, [this] { return busy_ == 0; });
  }
  // Without its work guard, decisions_.run returns once the queued decisions have run; each of
  // them sees stopping_ and refuses.
  decisionWork_.reset();
  if (decisionThread_.joinable()) decisionThread_.join();
  // Every session has ended by now; this only guards against one that never started.
  std::set<ServerConn*> left;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    left.swap(live_);
  }
  // Detached first, so the connection answers as closed, and then the reference held by live_ is
  // dropped.
  for (ServerConn* conn : left) {
    conn->detach();
    conn->Release();
  }
}

void Server::startDecisions() {
  // The decision thread starts with the first start and lasts until the destructor, across any
  // quit and restart.
  if (decisionThread_.joinable()) return;
  decisionWork_.emplace(net::make_work_guard(decisions_));
  decisionThread_ = std::thread([this] { decisions_.run(); });
  pthread_setname_np(decisionThread_.native_handle(), "ws-accept");
}

int Server::start(unsigned short port, const char* address, KUVO::StartParams params, KUVO::ServerSslOptions ssl) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (listening_) {
    log_(KUVO::LOG_LEVEL_WARN, "ws server: start refused: already running");
    return -1;
  }
  // No address: this machine only.
  std::string host = address && address[0] ? address : "127.0.0.1";
  if (host == "localhost") host = "127.0.0.1";
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  boost::system::error_code ec;
  net::ip::address ip = net::ip::make_address(host, ec);
  if (ec) {
    log_(KUVO::LOG_LEVEL_WARN, "ws server: start refused: %s is not an address", host.c_str());
    return -1;
  }
  auto listening = std::make_shared<Listening>(network_->io());
  // Only a value of 1 asks for TLS; any other value listens in plain text.
  if (ssl.secure == 1) {
    std::string error;
    listening->tls = MakeServerTls(ssl.secureText1, ssl.secureText2, &error);
    if (!listening->tls) {
      log_(KUVO::LOG_LEVEL_WARN, "ws server: start refused: %s", error.c_str());
      return -1;
    }
  }
  tcp::endpoint endpoint(ip, port);
  tcp::acceptor& acceptor = listening->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    log_(KUVO::LOG_LEVEL_WARN, "ws server: cannot listen on %s port %u: %s", host.c_str(), unsigned(port),
         ec.message().c_str());
    return -1;
  }
  // With port 0, the system picks a port; this reads back the one it picked, and start returns it.
  int bound = acceptor.local_endpoint(ec).port();
  // A value of 0 or below keeps the default in SessionSettings.
  if (params.handshakeTimeout > 0) listening->settings.handshakeTimeout = std::chrono::seconds(params.handshakeTimeout);
  if (params.idleTimeout > 0) listening->settings.idleTimeout = std::chrono::seconds(params.idleTimeout);
  listening->generation = ++generation_;
  std::string shown = ip.is_v6() ? "[" + host + "]" : host;
  // For example, "wss server [::1]:9000", used as the prefix of every log line and connection tag
  // for this start.
  listening->name = std::string(listening->tls ? "wss" : "ws") + " server " + shown + ":" + std::to_string(bound);
  listening_ = listening;
  // params.ioThreads is not looked at: every connection of the process shares one network thread.
  startDecisions();
  log_(KUVO::LOG_LEVEL_INFO, "%s: listening", listening->name.c_str());
  // This count belongs to the first accept and ends when its runCounted ends.
  beginLocked();
  try {
    network_->Post([this, listening] { runCounted([&] { accept(listening); }); });
  } catch (...) {
    // Nothing will accept: the start is undone, its count included.
    endLocked();
    listening_.reset();
    throw;
  }
  return bound;
}

int Server::isRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listening_ ? 1 : 0;
}

void Server::quit() { stopAll(); }

void Server::stopAll() {
  std::shared_ptr<Listening> listening;
  std::vector<KUVO::SAutoRefPtr<ServerConn>> conns;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A decision queued or running now sees a generation that no longer matches, and refuses.
    ++generation_;  // decisions still pending refuse their connection
    listening.swap(listening_);
    // Each SAutoRefPtr takes a reference, so the connections outlive the unlock, even if their
    // sessions end meanwhile.
    for (ServerConn* conn : live_) conns.emplace_back(conn);
  }
  if (listening) {
    log_(KUVO::LOG_LEVEL_INFO, "%s: stopping, %zu connections", listening->name.c_str(), conns.size());
    // The acceptor and its timer are closed on the network thread, where their handlers run. The
    // pending accept then completes with operation_aborted and does not re-arm.
    network_->Post([listening] {
      boost::system::error_code ignored;
      listening->acceptor.close(ignored);
      listening->retry.cancel();
    });
  }
  for (auto& conn : conns)
    if (auto s = conn->session()) s->shutdown();
}

void Server::accept(std::shared_ptr<Listening> listening) {
  startCounted([&] {
    listening->acceptor.async_accept(network_->io().get_executor(),
                                     [this, listening](boost::system::error_code ec, Socket socket) {
                                       runCounted([&] { accepted(listening, ec, std::move(socket)); });
                                     });
  });
}

void Server::accepted(const std::shared_ptr<Listening>& listening, boost::system::error_code ec, Socket&& socket) {
  // The listening has stopped: no further accept is armed, and runCounted lowers this one's count.
  if (ec == net::error::operation_aborted || !listening->acceptor.is_open()) return;
  // The next accept is on its way before anything that may throw: a fault loses this one only.
  if (ec) {
    log_(KUVO::LOG_LEVEL_WARN, "%s: accept failed: %s", listening->name.c_str(), ec.message().c_str());
    // A failed accept, such as one that ran out of descriptors, is tried again after 100 ms rather
    // than at once, so it does not spin.
    startCounted([&] {
      listening->retry.expires_after(std::chrono::milliseconds(100));
      listening->retry.async_wait([this, listening](boost::system::error_code waitError) {
        runCounted([&] {
          if (!waitError && listening->acceptor.is_open()) accept(listening);
        });
      });
    });
    if (reporting()) listener_->onConnError(nullptr, ("accept: " + ec.message()).c_str());
    return;
  }
  // The next accept is armed before addConnection, so a throw there loses only this socket.
  accept(listening);
  addConnection(listening, std::move(socket));
}

void Server::addConnection(const std::shared_ptr<Listening>& listening, Socket&& socket) {
  std::shared_ptr<Session> session;
  ServerConn* conn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returning here destroys the socket, which closes the connection: it belongs to a stopped or
    // older start.
    if (stopping_ || listening->generation != generation_) return;  // the socket closes as it goes
    // The reference this object starts with is the one live_ holds, and connectionEnded releases
    // it. Ids count from 1 over the server's life.
    conn = new ServerConn(this, ++nextId_, listening->generation);
    std::string tag = listening->name + " connection " + std::to_string(nextId_);
    session = MakeServerSession(*network_, std::move(socket), listening->tls, conn, log_, listening->settings, tag);
    conn->exchangeSession(session);
    live_.insert(conn);
    // The session's sessionClosed report ends this count through connectionEnded.
    beginLocked();  // ended by the session's last report
  }
  try {
    session->startServer();
  } catch (...) {
    connectionEnded(conn);  // a session that never started makes no last report
    throw;
  }
}

// The listener decides on its own thread, so an onConnected call that blocks does not stall the
// network thread. keep holds the connection while the decision waits in the queue.
void Server::requestDecision(ServerConn* conn, const std::string& peer, const std::string& target) {
  KUVO::SAutoRefPtr<ServerConn> keep(conn);
  net::post(decisions_, [this, keep, peer, target] {
    bool current = !stopping_ && keep->generation() == generation_;
    bool accept = false;
    try {
      accept = current && listener_->onConnected(keep, peer.c_str(), target.c_str()) != FALSE;
    } catch (...) {
      // A listener that threw has not accepted.
      std::string text = CaughtFault();
      log_(KUVO::LOG_LEVEL_WARN, "ws server: the decision on connection %d threw: %s", keep->getId(), text.c_str());
    }
    // A quit or final Release while the listener decided refuses too.
    accept = accept && !stopping_ && keep->generation() == generation_;
    log_(KUVO::LOG_LEVEL_INFO, "ws server: connection %d from %s %s", keep->getId(), peer.c_str(),
         accept ? "accepted" : "refused");
    // A detached connection has no session left, so there is nothing to answer.
    if (auto s = keep->session()) s->decide(accept);
  });
}

void Server::connectionEnded(ServerConn* conn) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the first call for a connection counts. A connection already taken out of live_, for
    // example by the destructor's swap, is left alone here.
    if (!live_.erase(conn)) return;
    endLocked();
  }
  conn->detach();
  conn->Release();
}

}  // namespace ws
