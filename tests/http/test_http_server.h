// A small threaded HTTP/1.1 server on 127.0.0.1 for the tests and benchmarks of the HTTP client.
//
// Routes:
//   /echo            200; body lists "method=", "body=" and one "h:<lower-case name>=<value>" line
//                    per request header, in the order received
//   /status/<n>      answers with status n and the body "status <n>"
//   /bytes/<n>       n bytes of a fixed pattern (see PatternByte)
//   /drip/<n>        n bytes of the pattern in pieces of 16 KiB, each sent once the drip's pace
//                    (see PaceDrip) lets it
//   /hold/<n>        announces n bytes, sends the first 64 KiB, then waits for the client to hang up
//   /slow            reads the request and never answers; waits for the client to hang up
//   /redirect        302 to /echo
// Connections are kept alive between requests.
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testhttp {

char PatternByte(size_t i);

class Server {
 public:
  Server();
  ~Server();
  bool Start();
  void Stop();
  int port() const { return m_port; }
  std::string Url(const std::string& path) const;
  // Requests answered or started since Start.
  int requests() const { return m_requests.load(); }
  // Connections accepted since Start.
  int connections() const { return m_connections.load(); }
  // /drip calls `wait` with the bytes sent so far before it sends its next piece. By default it
  // pauses a little, so that a client sees the transfer advance.
  void PaceDrip(std::function<void(size_t sent)> wait);

 private:
  void AcceptLoop();
  void Serve(int fd);

  int m_listen = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_requests{0};
  std::atomic<int> m_connections{0};
  std::thread m_acceptor;
  std::mutex m_lock;
  std::vector<std::thread> m_workers;
  std::vector<int> m_fds;
  std::function<void(size_t sent)> m_dripPace;  // under m_lock
};

// A local port on which nothing listens (bound once, then closed).
int UnusedPort();

}  // namespace testhttp
