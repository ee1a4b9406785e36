/*
 * Runs a loopback HTTP/1.1 server for client tests. Start binds a kernel-chosen port and starts an
 * accept thread, which hands each connection to its own worker thread running Serve. Serve reads
 * requests one after another on a kept-alive connection and answers by path prefix: it generates
 * pattern bytes, paces drips, or holds the socket open. m_lock guards the fd list, the worker list
 * and the drip pace, which the threads share. Stop sets m_stop, shuts down the listener and each
 * connection still open, then joins the acceptor and the workers.
 */
#include "test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace testhttp {

// Lets a client check any byte from its offset alone: i=0 gives 'a' and i=1 gives 'h' (7 % 26 =
// 7); the i/251 term shifts the sequence by one letter every 251 bytes, so it is not a plain cycle
// of 26.
char PatternByte(size_t i) { return (char)('a' + (i * 7 + i / 251) % 26); }

namespace {

// Loops because send may write only part of the buffer. MSG_NOSIGNAL makes a write to a closed
// peer return an error instead of raising SIGPIPE. Any error or zero-length write returns false.
bool SendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w <= 0) return false;
    p += w;
    n -= (size_t)w;
  }
  return true;
}

bool SendAll(int fd, const std::string& s) { return SendAll(fd, s.data(), s.size()); }

std::string Head(int status, size_t length, const char* extra = "") {
  // Only the statuses the routes produce get a real reason phrase; any other code gets "Status".
  const char* reason = status == 200 ? "OK" : status == 302 ? "Found" : status == 404 ? "Not Found" : "Status";
  // extra must end with its own CRLF; the last CRLF closes the header block.
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) + "\r\n" + extra + "\r\n";
}

}  // namespace

Server::Server() {}

Server::~Server() { Stop(); }

bool Server::Start() {
  m_listen = socket(AF_INET, SOCK_STREAM, 0);
  if (m_listen < 0) return false;
  int one = 1;
  setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname reads back into m_port for Url and
  // port().
  addr.sin_port = 0;
  if (bind(m_listen, (sockaddr*)&addr, sizeof(addr)) != 0 || listen(m_listen, 128) != 0) return false;
  socklen_t len = sizeof(addr);
  getsockname(m_listen, (sockaddr*)&addr, &len);
  m_port = ntohs(addr.sin_port);
  // The acceptor starts only after m_port is set, so Url is valid as soon as Start returns true.
  m_acceptor = std::thread([this] { AcceptLoop(); });
  return true;
}

void Server::Stop() {
  // Makes a second Stop, or the destructor's call after an explicit Stop, do nothing.
  if (m_listen < 0) return;
  m_stop.store(true);
  // The accept loop polls with a 50 ms timeout and checks m_stop each time, so it ends within
  // about one interval after this.
  shutdown(m_listen, SHUT_RDWR);
  if (m_acceptor.joinable()) m_acceptor.join();
  close(m_listen);
  m_listen = -1;
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // Shutting down each listed connection makes the workers' blocking recv return 0, so they
    // reach done and exit.
    for (int fd : m_fds) shutdown(fd, SHUT_RDWR);
    // The workers are taken out under the lock and joined outside it, because each exiting worker
    // takes m_lock to remove its fd. Joining while holding the lock would deadlock.
    workers.swap(m_workers);
  }
  for (auto& t : workers) t.join();
}

void Server::PaceDrip(std::function<void(size_t sent)> wait) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Each /drip request copies this once when it starts, so a new pace affects later drips only.
  m_dripPace = std::move(wait);
}

std::string Server::Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

void Server::AcceptLoop() {
  while (!m_stop.load()) {
    pollfd p{m_listen, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    int fd = accept(m_listen, nullptr, nullptr);
    if (fd < 0) continue;
    int one = 1;
    // Sends small responses and drip pieces at once instead of letting Nagle's algorithm hold them
    // back.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    m_connections++;
    // The fd is listed before the worker starts, so a Stop that comes later can shut it down.
    std::lock_guard<std::mutex> guard(m_lock);
    m_fds.push_back(fd);
    m_workers.emplace_back([this, fd] { Serve(fd); });
  }
}

void Server::Serve(int fd) {
  std::string buf;
  char chunk[16384];
  // Reads until the client hangs up or the server stops.
  auto waitHangUp = [&] {
    while (!m_stop.load()) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      if (recv(fd, chunk, sizeof(chunk), 0) <= 0) return;
    }
  };
  for (;;) {
    size_t end;
    // Collects bytes until a whole header block is in. Bytes past the blank line stay in buf and
    // become the start of the next request on the same connection.
    while ((end = buf.find("\r\n\r\n")) == std::string::npos) {
      ssize_t r = recv(fd, chunk, sizeof(chunk), 0);
      if (r <= 0) goto done;
      buf.append(chunk, (size_t)r);
    }
    {
      std::string head = buf.substr(0, end);
      buf.erase(0, end + 4);
      size_t lineEnd = head.find("\r\n");
      std::string requestLine = head.substr(0, lineEnd);
      std::string method = requestLine.substr(0, requestLine.find(' '));
      size_t p1 = requestLine.find(' ') + 1;
      // For "GET /bytes/10 HTTP/1.1" this gives method "GET" and path "/bytes/10".
      std::string path = requestLine.substr(p1, requestLine.find(' ', p1) - p1);
      std::vector<std::pair<std::string, std::string>> headers;
      size_t contentLength = 0;
      bool closeAfter = false;
      // A head with no CRLF is a bare request line and has no headers.
      size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
      while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos) e = head.size();
        std::string line = head.substr(pos, e - pos);
        pos = e + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // Names are lower-cased, so the checks below ignore case and /echo reports names in lower
        // case.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return (char)tolower(c); });
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (name == "content-length") contentLength = strtoul(value.c_str(), nullptr, 10);
        // Only the exact value "close", after leading spaces are trimmed, ends the connection
        // after this answer.
        if (name == "connection" && value == "close") closeAfter = true;
        headers.emplace_back(name, value);
      }
      // Reads until Content-Length bytes are buffered; a missing header means an empty body.
      while (buf.size() < contentLength) {
        ssize_t r = recv(fd, chunk, sizeof(chunk), 0);
        if (r <= 0) goto done;
        buf.append(chunk, (size_t)r);
      }
      std::string body = buf.substr(0, contentLength);
      buf.erase(0, contentLength);
      // Counted before routing, so /slow and /hold count as requests although they never finish an
      // answer.
      m_requests++;

      bool ok = true;
      if (path == "/echo") {
        std::string out = "method=" + method + "\nbody=" + body + "\n";
        for (auto& h : headers) out += "h:" + h.first + "=" + h.second + "\n";
        ok = SendAll(fd, Head(200, out.size()) + out);
      } else if (path.rfind("/status/", 0) == 0) {
        // "/status/404" gives 404; a non-numeric tail gives atoi's 0.
        int status = atoi(path.c_str() + 8);
        std::string out = "status " + std::to_string(status);
        ok = SendAll(fd, Head(status, out.size()) + out);
      } else if (path.rfind("/bytes/", 0) == 0) {
        size_t n = strtoul(path.c_str() + 7, nullptr, 10);
        std::string out(n, '\0');
        for (size_t i = 0; i < n; i++) out[i] = PatternByte(i);
        ok = SendAll(fd, Head(200, n) + out);
      } else if (path.rfind("/drip/", 0) == 0) {
        size_t n = strtoul(path.c_str() + 6, nullptr, 10);
        // The header announces all n bytes before any piece is sent.
        ok = SendAll(fd, Head(200, n));
        std::function<void(size_t)> pace;
        {
          std::lock_guard<std::mutex> guard(m_lock);
          // The pace is copied under the lock and called outside it, so a pace that blocks never
          // holds m_lock.
          pace = m_dripPace;
        }
        for (size_t sent = 0; ok && sent < n;) {
          // The first piece goes out at once; the wait runs only between pieces. For n=40000 the
          // pieces are 16384, 16384 and 7232, and pace sees 16384 and then 32768.
          if (sent > 0) {
            if (pace)
              pace(sent);
            else
              usleep(2000);
          }
          size_t len = std::min<size_t>(n - sent, 16384);
          std::string out(len, '\0');
          for (size_t i = 0; i < len; i++) out[i] = PatternByte(sent + i);
          ok = SendAll(fd, out);
          sent += len;
        }
      } else if (path.rfind("/hold/", 0) == 0) {
        size_t n = strtoul(path.c_str() + 6, nullptr, 10);
        // /hold/100000 announces 100000 but sends only 65536, so the client keeps waiting for the
        // rest.
        size_t first = std::min<size_t>(n, 65536);
        std::string out(first, '\0');
        for (size_t i = 0; i < first; i++) out[i] = PatternByte(i);
        if (SendAll(fd, Head(200, n) + out)) waitHangUp();
        // The connection ends after the client hangs up, whatever SendAll returned.
        ok = false;
      } else if (path == "/slow") {
        waitHangUp();
        ok = false;
      } else if (path == "/redirect") {
        // An empty body, with a relative Location that points the client back to this server's
        // /echo.
        ok = SendAll(fd, Head(302, 0, "Location: /echo\r\n"));
      } else {
        std::string out = "no route";
        ok = SendAll(fd, Head(404, out.size()) + out);
      }
      if (!ok || closeAfter) break;
    }
  }
done:
  std::lock_guard<std::mutex> guard(m_lock);
  // The fd is removed and closed under the same lock, so Stop never shuts down a number that a new
  // connection has reused.
  m_fds.erase(std::remove(m_fds.begin(), m_fds.end(), fd), m_fds.end());
  close(fd);
}

// Binds port 0 so the kernel picks a free port, then closes it. Nothing listens there afterwards
// unless something else takes the port later.
int UnusedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, (sockaddr*)&addr, sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(s, (sockaddr*)&addr, &len);
  close(s);
  return ntohs(addr.sin_port);
}

}  // namespace testhttp
