/*
 * The component's threads report through the listener, which copies each report into plain data
 * (strings, a count, a flag) and posts a closure through PumpedCallbacks, so the matching script
 * callback runs later on the script thread. The constructor loads the component, parses the URL,
 * fills the SSL options and starts the connection. A load or URL failure is posted as a connection
 * error instead, so it reaches onError once the script has had the chance to set it. Sends go
 * straight to the component and return -1 when none was loaded.
 */
#include "WsClient.h"

#include <cstring>

using namespace KUVO;

// ---- reports ----------------------------------------------------------------------------------------

void WsConnListener::onConnected() {
  WsClient* c = owner_;
  c->Post([c] { c->Invoke(c->onConnected); });
}

void WsConnListener::onConnError(const char* text) {
  WsClient* c = owner_;
  // The closure runs later on the script thread, so it carries its own copy of the text; a null
  // text becomes an empty string.
  c->Post([c, text = std::string(text ? text : "")] { c->_onConnError(text); });
}

void WsConnListener::onDisconnect() {
  WsClient* c = owner_;
  c->Post([c] { c->Invoke(c->onClose); });
}

void WsConnListener::onDataSent(int count) {
  WsClient* c = owner_;
  // While onDataSent is not a function, these reports queue without waking the script thread, and
  // keep their order until a listener is set.
  c->Post([c, count] { c->Invoke(c->onDataSent, count); }, c->DataSentHeard());
}

void WsConnListener::onDataRecv(const void* data, int length, int binary) {
  WsClient* c = owner_;
  // Null data or a length of zero or less gives an empty copy rather than reading from the
  // pointer.
  std::string bytes(static_cast<const char*>(data), data && length > 0 ? static_cast<size_t>(length) : 0);
  c->Post([c, bytes = std::move(bytes), binary = binary != 0] { c->_onDataRecv(bytes, binary); });
}

void WsClient::_onDataRecv(const std::string& data, bool binary) {
  const qjsbind::Value& fn = binary ? onBinary : onText;
  if (!ScriptReachable() || !fn.IsFunction()) return;
  // The size only: payloads are the application's, not the log's.
  SLOG("kuvo4", LOG_LEVEL_INFO) << "_onDataRecv,buf=" << static_cast<unsigned long>(data.size()) << " bytes";
  if (binary)
    Invoke(onBinary, qjsbind::ByteCopy{data.data(), data.size()});
  else
    Invoke(onText, data);
}

// ---- the client ---------------------------------------------------------------------------------------

bool WsClient::parseUrl(const std::string& url, UrlInfo& info, std::string* error) {
  std::string rest;
  if (url.compare(0, 6, "wss://") == 0) {
    info.secure = true;
    rest = url.substr(6);
  } else if (url.compare(0, 5, "ws://") == 0) {
    info.secure = false;
    rest = url.substr(5);
  } else {
    *error = "url: not a ws:// or wss:// URL";
    return false;
  }
  size_t slash = rest.find('/');
  std::string hostPort = rest.substr(0, slash);
  info.path = slash == std::string::npos ? "/" : rest.substr(slash);

  // A bracketed IPv6 address keeps its colons; otherwise the first colon starts the port.
  size_t colon;
  if (!hostPort.empty() && hostPort[0] == '[') {
    size_t close = hostPort.find(']');
    if (close == std::string::npos || (close + 1 < hostPort.size() && hostPort[close + 1] != ':')) {
      *error = "url: malformed IPv6 host";
      return false;
    }
    // For "[::1]:9000", close is 4 and colon is 5; for a bare "[::1]" there is no port. The host
    // keeps its brackets either way.
    colon = close + 1 < hostPort.size() ? close + 1 : std::string::npos;
  } else {
    colon = hostPort.find(':');
  }
  info.host = hostPort.substr(0, colon);
  if (colon == std::string::npos) {
    info.port = info.secure ? 443 : 80;
    return true;
  }
  std::string digits = hostPort.substr(colon + 1);
  long port = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') {
      port = -1;
      break;
    }
    // Accumulation stops once the value passes 65535, so long digit runs cannot overflow. For
    // example, "99999999" stops at 99999 and is then rejected as out of range.
    if (port <= 65535) port = port * 10 + (ch - '0');
  }
  if (digits.empty() || port < 0) {
    *error = "url: invalid port \"" + digits + "\"";
    return false;
  }
  if (port < 1 || port > 65535) {
    *error = "url: port " + digits + " is not within 1..65535";
    return false;
  }
  info.port = static_cast<int>(port);
  return true;
}

WsClient::WsClient(JSContext* ctx, const std::string& url, const std::string& connectText, int flags,
                   const std::string& secureText)
    : PumpedCallbacks(ctx, {&onConnected, &onClose, &onError, &onText, &onBinary, &onDataSent}, this), listener_(this) {
  // Failures before the component takes over reach onError like the component's own, once the
  // script had the chance to set it.
  component_ = loader_.CreateWsClient(&listener_);
  if (!component_) {
    Post([this] { _onConnError("load: the websocket component \"ws\" is not available"); });
    return;
  }
  UrlInfo info;
  std::string error;
  if (!parseUrl(url, info, &error)) {
    Post([this, error] { _onConnError(error); });
    return;
  }
  SslOptions options;
  memset(&options, 0, sizeof options);
  options.secure = info.secure ? 1 : 0;
  if (info.secure) {
    options.secureText = secureText.c_str();  // "" for the system's trusted certificates
    // Bits 0 to 2 of flags become flag0 to flag2; flags 5, for example, gives 1, 0 and 1.
    options.flag0 = flags & 1;
    options.flag1 = (flags >> 1) & 1;
    options.flag2 = (flags >> 2) & 1;
  }
  component_->connect(info.host.c_str(), info.path.c_str(), static_cast<unsigned short>(info.port), connectText.c_str(),
                      options);
}

WsClient::~WsClient() {
  // The final Release waits for the component's thread: no report runs or follows once it returns.
  if (component_) component_->Release();
  component_ = nullptr;
}

int WsClient::sendText(const char* text, int length) { return component_ ? component_->sendText(text, length) : -1; }

int WsClient::sendBinary(const void* data, int length) {
  return component_ ? component_->sendBinary(data, length) : -1;
}

