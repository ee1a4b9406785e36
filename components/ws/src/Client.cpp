// The client object.
#include "Client.h"

#include "Faults.h"
#include "Tls.h"

namespace ws {

namespace {

// The longest host, request target (encoded) or subprotocol list a connect takes. Servers take
// far less in a request; a field of a request cannot hold 64 KiB at all.
constexpr size_t kMaxRequestText = 32 * 1024;

// Visible ASCII only: a host or subprotocol list can never add a line to the request.
bool IsPlainText(const std::string& text, bool spaces = false) {
  for (unsigned char c : text)
    if ((c <= 0x20 && !(spaces && c == ' ')) || c >= 0x7F) return false;
  return true;
}

// The request target with spaces and non-ASCII bytes percent-encoded; false for control bytes.
bool EncodePath(const std::string& path, std::string* out) {
  static const char kHex[] = "0123456789ABCDEF";
  out->clear();
  for (unsigned char c : path) {
    if (c < 0x20 || c == 0x7F) return false;
    if (c == ' ' || c >= 0x80) {
      *out += '%';
      *out += kHex[c >> 4];
      *out += kHex[c & 15];
    } else {
      *out += char(c);
    }
  }
  return true;
}

}  // namespace

Client::Client(KUVO::IConnListener* listener, const Logger& log)
    : network_(Network::Acquire(log)), listener_(listener), log_(log) {}

Client::~Client() {
  stopping_ = true;
  std::shared_ptr<Session> s = exchangeSession(nullptr);
  // Only its own handlers may keep the session: the stream's timers end with it.
  if (s) s->shutdown();
  s.reset();
  // The session's last report and any refusal under way: nothing reports after them.
  std::unique_lock<std::mutex> lock(busyMutex_);
  idle_.wait(lock, [this] { return busy_ == 0; });
}

void Client::begin() {
  std::lock_guard<std::mutex> lock(busyMutex_);
  busy_++;
}

void Client::end() {
  // Notified under the lock: the destructor cannot go on before this thread has let go of it.
  std::lock_guard<std::mutex> lock(busyMutex_);
  if (--busy_ == 0) idle_.notify_all();
}

int Client::connect(const char* host, const char* path, unsigned short port, const char* connectText,
                    KUVO::SslOptions options) {
  if (connectCalled_.exchange(true)) return -1;  // a client connects once
  ClientTarget target;
  target.host = host ? host : "";
  if (target.host.size() > 2 && target.host.front() == '[' && target.host.back() == ']')
    target.host = target.host.substr(1, target.host.size() - 2);
  target.port = port;
  std::string rawPath = path && path[0] ? path : "/";
  if (rawPath[0] != '/') rawPath.insert(0, "/");
  target.subprotocols = connectText ? connectText : "";
  target.verifyHost = !options.flag1;
  const std::string tooLong = ": longer than " + std::to_string(kMaxRequestText) + " bytes";
  if (target.host.empty() || !IsPlainText(target.host)) return refuse("invalid host");
  if (target.host.size() > kMaxRequestText) return refuse("invalid host" + tooLong);
  if (port == 0) return refuse("invalid port 0");
  if (!EncodePath(rawPath, &target.path)) return refuse("invalid path");
  if (target.path.size() > kMaxRequestText) return refuse("invalid path" + tooLong);
  if (!IsPlainText(target.subprotocols, true)) return refuse("invalid subprotocol list");
  if (target.subprotocols.size() > kMaxRequestText) return refuse("invalid subprotocol list" + tooLong);

  bool secure = options.secure == 1;
  std::shared_ptr<boost::asio::ssl::context> tls;
  if (secure) {
    std::string error;
    tls = MakeClientTls(options, &error);
    if (!tls) return refuse(error);
  }
  bool v6 = target.host.find(':') != std::string::npos;
  target.hostHeader = v6 ? "[" + target.host + "]" : target.host;
  if (port != (secure ? 443 : 80)) target.hostHeader += ":" + std::to_string(port);

  std::string tag = std::string(secure ? "wss" : "ws") + " client " + target.hostHeader;
  log_(KUVO::LOG_LEVEL_INFO, "%s: connecting", tag.c_str());
  begin();  // ended by the session's last report
  try {
    auto s = MakeClientSession(*network_, std::move(tls), this, log_, SessionSettings(), tag);
    exchangeSession(s);
    s->startClient(std::move(target));
  } catch (...) {
    exchangeSession(nullptr);
    end();  // a session that never started makes no last report
    throw;
  }
  return 0;
}

int Client::refuse(const std::string& text) {
  log_(KUVO::LOG_LEVEL_WARN, "ws client: connect refused: %s", text.c_str());
  begin();  // ended by the report
  try {
    network_->Post([this, text] { reportRefusal(text); });
  } catch (...) {
    end();
    throw;
  }
  return -1;
}

void Client::reportRefusal(const std::string& text) {
  // The refused connect has nothing left to end: what the listener's call throws is the network
  // thread's to log, once the report is uncounted.
  AtScopeEnd ended([this] { end(); });
  if (!stopping_) listener_->onConnError(text.c_str());
}

void Client::sessionOpened() {
  if (!stopping_) listener_->onConnected();
}

void Client::sessionMessage(const void* data, size_t size, bool binary) {
  if (!stopping_) listener_->onDataRecv(data, int(size), binary ? 1 : 0);
}

void Client::sessionSent(size_t size) {
  if (!stopping_) listener_->onDataSent(int(size));
}

void Client::sessionFailed(const std::string& text, bool) {
  if (!stopping_) listener_->onConnError(text.c_str());
}

void Client::sessionClosed(bool established) {
  AtScopeEnd ended([this] { end(); });  // the last report, however the listener's call ends
  exchangeSession(nullptr);
  if (established && !stopping_) listener_->onDisconnect();
}

}  // namespace ws
