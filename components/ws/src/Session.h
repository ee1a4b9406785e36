// One WebSocket connection on the network thread: handshake, the read loop, the
// send queue and the close. Its owner (a client, or a server's connection) receives its reports.
#pragma once
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "Network.h"
#include "common.h"

namespace ws {

// Reports of a session, made on the network thread. None follows sessionClosed.
struct SessionEvents {
  // Server side: the client's upgrade request was read; the owner answers with Session::decide.
  virtual void sessionRequest(const std::string& peer, const std::string& target) = 0;
  virtual void sessionOpened() = 0;
  virtual void sessionMessage(const void* data, size_t size, bool binary) = 0;
  virtual void sessionSent(size_t size) = 0;
  // A failure that ends the session; `offered`: the server's owner was already asked to decide.
  virtual void sessionFailed(const std::string& text, bool offered) = 0;
  // The last report; `established`: the handshake had completed, or the server's owner had
  // accepted the connection (whose end it must then hear of).
  virtual void sessionClosed(bool established) = 0;

 protected:
  ~SessionEvents() = default;
};

// A socket of the network thread's io_context: its executor is a plain pointer, so that the
// stream's many executor copies per operation cost no heap block.
using Socket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, boost::asio::io_context::executor_type>;

struct SessionSettings {
  std::chrono::seconds handshakeTimeout{30};
  std::chrono::seconds idleTimeout{0};  // 0: none
};

// Where a client session connects.
struct ClientTarget {
  std::string host;  // name or address, without brackets
  unsigned short port = 0;
  std::string hostHeader;  // "Host" of the upgrade request
  std::string path;
  std::string subprotocols;  // "" for none
  bool verifyHost = true;    // with TLS: check the certificate against the host
};

// A session's life. The network thread moves it along this table; the one move made from another
// thread is the owner's close (kOpen -> kClosing).
//
//   state         what is under way                           moves on to
//   kConnecting   client: resolve, connect, TLS, upgrade       kOpen (upgraded), kFinished (failed, stopped)
//   kHandshaking  server: TLS, reading the upgrade request     kDeciding (an upgrade), kRefusing (400),
//                                                              kFinished (failed, stopped)
//   kDeciding     server: the owner decides on the request     kAccepting (yes), kRefusing (no),
//                                                              kFinished (stopped)
//   kRefusing     server: writing the 400 or 403 answer        kFinished (written, stopped)
//   kAccepting    server: writing the 101 answer               kOpen (written), kFinished (failed, stopped)
//   kOpen         messages both ways                           kClosing (the owner's close), kStopping (stop),
//                                                              kFinished (failed, the peer closed, cut after
//                                                              handshakeTimeout from the peer's close)
//   kClosing      the owner closed: queued messages go first   kCloseSent (the close frame's turn came),
//                                                              kStopping (stop), kFinished (failed, peer closed,
//                                                              cut after handshakeTimeout from the close)
//   kCloseSent    our close frame is out: waiting for the      kStopping (stop), kFinished (answered, failed,
//                 peer's answer; messages still reported       cut after handshakeTimeout)
//   kStopping     stop: closing with 1001, nothing reported    kFinished (answered, failed, cut after
//                 (messages, sends, failures)                  kCloseGrace)
//   kFinished     over: sessionClosed was the last report
//
// A failure is reported (sessionFailed) from kConnecting to kClosing; from kAccepting on, the
// connection was established for its owner (sessionClosed's `established`). A step that throws (an
// owner's report, a failed allocation) moves any state but kFinished to kFinished ("faulted"): the
// fault is logged and, unless stopping, reported as a failure ("internal error: ...").
//
// Every close but one is bounded. From the moment it is asked for (the owner's close, even when
// queued behind a write the peer does not read) or comes in (the peer's close, even when the
// stream's answer waits behind such a write), the close has handshakeTimeout for each of its steps:
// our close frame's turn, the peer's answer to it, and the end of the connection after either
// side's close; a stop leaves kCloseGrace at most. Then the socket is cut ("cut" above): that ends
// every operation waiting for the socket, and the session ends as soon as none is under way below
// the stream, even if operations of the stream are left waiting for each other (they go with it).
// The one close left unbounded: the stream's own, after the peer's protocol error, invalid UTF-8
// or too large a message, while a write the peer does not read holds the write side. The stream
// starts it within its read, in kOpen, and nothing shows it until the read ends; a stop
// (kCloseGrace) or a server's idle time-out (a failure) ends it.
enum class SessionState {
  kConnecting,
  kHandshaking,
  kDeciding,
  kRefusing,
  kAccepting,
  kOpen,
  kClosing,
  kCloseSent,
  kStopping,
  kFinished,
};

class Session {
 public:
  virtual ~Session() = default;

  // Safe from any thread. Sends return the bytes queued, or -1.
  bool isOpen() const { return state_.load() == SessionState::kOpen; }
  int send(const void* data, size_t size, bool binary);
  int ping(const void* data, size_t size);
  // Closes after the queued messages, with `code` and a reason (cut to 123 bytes).
  void close(uint16_t code, const std::string& reason);

  virtual void startClient(ClientTarget target) = 0;
  virtual void startServer() = 0;
  // Server side: the owner's answer to sessionRequest.
  virtual void decide(bool accept) = 0;
  // Ends the session: code 1001 when open, the socket cut after kCloseGrace at the latest.
  virtual void shutdown() = 0;

 protected:
  enum class Kind { kText, kBinary, kPing, kClose };
  struct Outgoing {
    Kind kind;
    std::string data;
    uint16_t code = 0;
  };
  Session(SessionState first, SessionEvents* events, const Logger& log, const SessionSettings& settings,
          std::string tag)
      : events_(events), log_(log), settings_(settings), tag_(std::move(tag)), state_(first) {}
  virtual void post(Outgoing&& out) = 0;

  SessionEvents* events_;
  Logger log_;
  SessionSettings settings_;
  std::string tag_;  // names the connection in log lines
  std::atomic<SessionState> state_;
  std::atomic<size_t> queued_{0};
};

// A client session on the network's thread; `tls` null for a plain connection.
std::shared_ptr<Session> MakeClientSession(Network& network, std::shared_ptr<boost::asio::ssl::context> tls,
                                           SessionEvents* events, const Logger& log, const SessionSettings& settings,
                                           std::string tag);
// A server session over a socket the network accepted.
std::shared_ptr<Session> MakeServerSession(Network& network, Socket&& socket,
                                           std::shared_ptr<boost::asio::ssl::context> tls, SessionEvents* events,
                                           const Logger& log, const SessionSettings& settings, std::string tag);

}  // namespace ws
