// One WebSocket connection on its owner's io_context (run by one thread): handshake, the read loop, the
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

class Session {
 public:
  virtual ~Session() = default;

  // Safe from any thread. Sends return the bytes queued, or -1.
  bool isOpen() const { return open_.load() && !closing_.load(); }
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
  Session(SessionEvents* events, const Logger& log, const SessionSettings& settings, std::string tag)
      : events_(events), log_(log), settings_(settings), tag_(std::move(tag)) {}
  virtual void post(Outgoing&& out) = 0;

  SessionEvents* events_;
  Logger log_;
  SessionSettings settings_;
  std::string tag_;  // names the connection in log lines
  std::atomic<bool> open_{false};
  std::atomic<bool> closing_{false};
  std::atomic<size_t> queued_{0};
};

// A client session on `io`; `tls` null for a plain connection.
std::shared_ptr<Session> MakeClientSession(boost::asio::io_context& io, std::shared_ptr<boost::asio::ssl::context> tls,
                                           SessionEvents* events, const Logger& log, const SessionSettings& settings,
                                           std::string tag);
// A server session over an accepted socket of the same io_context.
std::shared_ptr<Session> MakeServerSession(Socket&& socket, std::shared_ptr<boost::asio::ssl::context> tls,
                                           SessionEvents* events, const Logger& log, const SessionSettings& settings,
                                           std::string tag);

}  // namespace ws
