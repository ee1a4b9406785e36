// The session template over a plain or a TLS stream. Everything but the public send, ping and
// close entries runs on the network thread; the owner's reports come from there too. The
// session's life follows the state table in Session.h.
#include "Session.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <deque>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "CloseWatch.h"
#include "Faults.h"

namespace ws {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using State = SessionState;

namespace {

// The close code the stream sent when a read failed on the peer's fault, 0 when it sent none.
int CloseCodeFor(const beast::error_code& ec) {
  if (ec == websocket::error::message_too_big) return websocket::close_code::too_big;
  if (ec == websocket::error::bad_frame_payload) return websocket::close_code::bad_payload;
  if (ec.category() == websocket::make_error_code(websocket::error::closed).category() &&
      ec != websocket::error::closed)
    return websocket::close_code::protocol_error;
  return 0;
}

std::string EndpointText(const tcp::endpoint& ep) {
  std::string addr = ep.address().to_string();
  if (ep.address().is_v6()) addr = "[" + addr + "]";
  return addr + ":" + std::to_string(ep.port());
}

// Cuts a close reason to the 123 bytes a close frame holds, at a character boundary; a reason
// that is not UTF-8 is dropped.
std::string CloseReasonText(std::string reason) {
  if (reason.size() > 123) {
    size_t cut = 123;
    while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) cut--;
    reason.resize(cut);
  }
  return IsValidUtf8(reason.data(), reason.size()) ? reason : std::string();
}

// The items of a comma-separated header list, without the spaces around them.
std::vector<std::string> HeaderList(beast::string_view text) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    if (comma == beast::string_view::npos) comma = text.size();
    beast::string_view item = text.substr(at, comma - at);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (!item.empty()) items.emplace_back(item);
    at = comma + 1;
  }
  return items;
}

// Why a client's upgrade failed, as the server answered it: the HTTP status of a refusal (the
// standard phrase, not the peer's text), or a subprotocol it was not offered. "" when the
// answer holds nothing wrong that the stream does not already name.
std::string HandshakeRefusal(const beast::error_code& ec, const websocket::response_type& response,
                             const std::string& offered) {
  if (ec == websocket::error::upgrade_declined) {
    unsigned status = response.result_int();
    std::string text = "refused by the server with HTTP " + std::to_string(status);
    beast::string_view phrase = http::obsolete_reason(response.result());
    if (phrase != "<unknown-status>") text += " " + std::string(phrase);
    return text;
  }
  if (ec) return "";
  auto chosen = response.find(http::field::sec_websocket_protocol);
  if (chosen == response.end()) return "";
  // A client takes only a subprotocol it offered (RFC 6455, 4.1).
  for (const std::string& item : HeaderList(offered))
    if (item == chosen->value()) return "";
  return "the server chose a subprotocol that was not offered";
}

// What the layer under the WebSocket stream tells its session, from within the stream's work.
class LayerEvents {
 public:
  // The peer's close frame came in; the stream answers it once it holds the write side.
  virtual void peerClosing() = 0;
  // The closing handshake is through (either side's close answered, or the connection failed):
  // the stream now waits for the peer to end the connection.
  virtual void tearingDown() = 0;
  // No operation of the layers below is under way any more.
  virtual void layerIdle() = 0;
  // Called in a catch block: the stream's work threw.
  virtual void faulted(const std::string& text) noexcept = 0;

 protected:
  ~LayerEvents() = default;
};

// What an operation of the layers below did, for the layer to note as it ends: a read, into these
// buffers; a write; the end of the connection (which reads the peer's last bytes).
struct Written {};
struct TornDown {};

// The completion of an operation of the layers below: the layer notes it (counted, the peer's
// bytes seen) before the stream hears of it. One dropped unrun (a throw cut its work short) is
// uncounted as it goes, so that the count still comes back to 0.
template <class Layer, class Handler, class Done>
class Counted {
 public:
  template <class H>
  Counted(Layer* layer, H&& handler, Done done) : layer_(layer), handler_(std::forward<H>(handler)), done_(done) {}
  Counted(Counted&& other)
      : layer_(std::exchange(other.layer_, nullptr)), handler_(std::move(other.handler_)), done_(other.done_) {}
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  ~Counted() {
    if (layer_) layer_->ended();
  }

  template <class... Args>
  void operator()(beast::error_code ec, Args&&... args) {
    Layer* layer = std::exchange(layer_, nullptr);
    try {
      layer->ended();
      layer->completed(ec, done_, args...);
      handler_(ec, std::forward<Args>(args)...);
    } catch (...) {
      // The session's own steps catch what they throw: this came from the stream's work.
      layer->faulted();
    }
  }

  const Handler& handler() const noexcept { return handler_; }
  Handler& handler() noexcept { return handler_; }

 private:
  Layer* layer_;  // null once run or moved from
  Handler handler_;
  Done done_;
};

template <class Layer, class Handler, class Done>
bool asio_handler_is_continuation(Counted<Layer, Handler, Done>* op) {
  using boost::asio::asio_handler_is_continuation;
  return asio_handler_is_continuation(std::addressof(op->handler()));
}

}  // namespace
}  // namespace ws

// A counted completion runs where its handler would, and allocates as it does.
namespace boost {
namespace asio {

template <class Layer, class Handler, class Done, class Executor>
struct associated_executor<ws::Counted<Layer, Handler, Done>, Executor> {
  using type = associated_executor_t<Handler, Executor>;
  static type get(const ws::Counted<Layer, Handler, Done>& op, const Executor& ex = Executor()) noexcept {
    return associated_executor<Handler, Executor>::get(op.handler(), ex);
  }
};

template <class Layer, class Handler, class Done, class Allocator>
struct associated_allocator<ws::Counted<Layer, Handler, Done>, Allocator> {
  using type = associated_allocator_t<Handler, Allocator>;
  static type get(const ws::Counted<Layer, Handler, Done>& op, const Allocator& alloc = Allocator()) noexcept {
    return associated_allocator<Handler, Allocator>::get(op.handler(), alloc);
  }
};

}  // namespace asio
}  // namespace boost

namespace ws {
namespace {

// The layer under the WebSocket stream. A server reads the upgrade request itself (its owner
// decides on it before the answer), and that read may take bytes past the request: frames the
// client wrote with it. They belong to the WebSocket stream, so this layer hands them out first,
// to go through framing, unmasking and the UTF-8 check like any other; then it reads from the
// layer below.
//
// It also keeps what the session needs to know of the stream's work: when the peer's bytes last
// came (the idle time-out counts every byte, control frames included), when the peer's close frame
// came, how many operations of the layers below are under way (a stream may be destroyed only when
// none is), and when the stream starts ending the connection.
template <class Next>
class ReadAhead {
 public:
  using executor_type = typename Next::executor_type;
  using Clock = std::chrono::steady_clock;

  template <class... Args>
  explicit ReadAhead(LayerEvents* events, Args&&... args) : events_(events), next_(std::forward<Args>(args)...) {}

  executor_type get_executor() noexcept { return next_.get_executor(); }
  Next& next_layer() noexcept { return next_; }
  const Next& next_layer() const noexcept { return next_; }

  // Bytes read already, handed out before the layer below is read again.
  void putBack(net::const_buffer bytes) { ahead_.append(static_cast<const char*>(bytes.data()), bytes.size()); }

  Clock::time_point heardAt() const { return heardAt_; }
  void heard() { heardAt_ = Clock::now(); }
  int pending() const { return pending_; }
  // The peer's frames start after the upgrade answer's head (a client) or here (a server).
  void watchAfterHead() { closeWatch_.startAfterHead(); }
  void watchFrames() { closeWatch_.startFrames(); }
  bool closeSeen() const { return closeWatch_.closeSeen(); }

  template <class MutableBuffers, class Handler>
  void async_read_some(const MutableBuffers& buffers, Handler&& handler) {
    auto counted = count(std::forward<Handler>(handler), buffers);
    if (ahead_.empty()) return next_.async_read_some(buffers, std::move(counted));
    size_t n = net::buffer_copy(buffers, net::buffer(ahead_));
    ahead_.erase(0, n);
    net::post(get_executor(), beast::bind_front_handler(std::move(counted), beast::error_code(), n));
  }

  template <class ConstBuffers, class Handler>
  void async_write_some(const ConstBuffers& buffers, Handler&& handler) {
    next_.async_write_some(buffers, count(std::forward<Handler>(handler), Written()));
  }

  template <class Handler>
  void async_teardown(beast::role_type role, Handler&& handler) {
    events_->tearingDown();
    using websocket::async_teardown;
    async_teardown(role, next_, count(std::forward<Handler>(handler), TornDown()));
  }

  // What an operation of the layer below did, noted as it ends; its handler runs next.
  template <class MutableBuffers>
  void completed(const beast::error_code& ec, const MutableBuffers& buffers, size_t size) {
    if (!ec) {
      heardAt_ = Clock::now();
      watch(buffers, size);
    }
  }
  void completed(const beast::error_code&, Written, size_t) {}
  void completed(const beast::error_code& ec, TornDown) {
    if (!ec) heardAt_ = Clock::now();
  }
  // An operation of the layer below is over, run or dropped.
  void ended() {
    if (--pending_ == 0) events_->layerIdle();
  }
  void faulted() noexcept { events_->faulted(CaughtFault()); }

 private:
  template <class Handler, class Done>
  Counted<ReadAhead, std::decay_t<Handler>, Done> count(Handler&& handler, const Done& done) {
    pending_++;
    return Counted<ReadAhead, std::decay_t<Handler>, Done>(this, std::forward<Handler>(handler), done);
  }

  template <class MutableBuffers>
  void watch(const MutableBuffers& buffers, size_t size) {
    if (closeWatch_.closeSeen()) return;
    for (auto it = net::buffer_sequence_begin(buffers); size > 0 && it != net::buffer_sequence_end(buffers); ++it) {
      net::const_buffer bytes = *it;
      size_t taken = std::min(size, bytes.size());
      if (closeWatch_.take(static_cast<const unsigned char*>(bytes.data()), taken)) events_->peerClosing();
      size -= taken;
    }
  }

  LayerEvents* events_;
  Next next_;
  std::string ahead_;
  Clock::time_point heardAt_;
  int pending_ = 0;
  CloseWatch closeWatch_;
};

// Closing the WebSocket stream closes the layer below.
template <class Next>
void teardown(beast::role_type role, ReadAhead<Next>& stream, beast::error_code& ec) {
  using websocket::teardown;
  teardown(role, stream.next_layer(), ec);
}

template <class Next, class Handler>
void async_teardown(beast::role_type role, ReadAhead<Next>& stream, Handler&& handler) {
  stream.async_teardown(role, std::forward<Handler>(handler));
}

}  // namespace

int Session::send(const void* data, size_t size, bool binary) {
  if (!isOpen() || (size && !data)) return -1;
  if (size > kMaxMessage) {
    log_(KUVO::LOG_LEVEL_WARN, "%s: a message of %zu bytes is above the limit of %zu; not sent", tag_.c_str(), size,
         kMaxMessage);
    return -1;
  }
  if (!binary && !IsValidUtf8(static_cast<const char*>(data), size)) {
    log_(KUVO::LOG_LEVEL_WARN, "%s: a text message of %zu bytes is not UTF-8; not sent", tag_.c_str(), size);
    return -1;
  }
  if (queued_.fetch_add(size) + size > kMaxQueued) {
    queued_ -= size;
    log_(KUVO::LOG_LEVEL_WARN, "%s: send queue full; a message of %zu bytes not sent", tag_.c_str(), size);
    return -1;
  }
  post({binary ? Kind::kBinary : Kind::kText, std::string(static_cast<const char*>(data), size)});
  return static_cast<int>(size);
}

int Session::ping(const void* data, size_t size) {
  if (!isOpen() || size > 125 || (size && !data)) return -1;
  queued_ += size;
  post({Kind::kPing, std::string(static_cast<const char*>(data), size)});
  return static_cast<int>(size);
}

void Session::close(uint16_t code, const std::string& reason) {
  State open = State::kOpen;
  if (!state_.compare_exchange_strong(open, State::kClosing)) return;
  post({Kind::kClose, CloseReasonText(reason), code});
}

namespace {

template <bool kTls>
class SessionT final : public Session, private LayerEvents, public std::enable_shared_from_this<SessionT<kTls>> {
  using Executor = net::io_context::executor_type;
  using Stream = beast::basic_stream<tcp, Executor, beast::unlimited_rate_policy>;
  using Layer = ReadAhead<std::conditional_t<kTls, beast::ssl_stream<Stream>, Stream>>;
  using Clock = net::steady_timer::clock_type;

 public:
  template <class Arg>
  SessionT(Network& network, State first, Arg&& arg, std::shared_ptr<net::ssl::context> tls, SessionEvents* events,
           const Logger& log, const SessionSettings& settings, std::string tag)
      : Session(first, events, log, settings, std::move(tag)),
        network_(network),
        tls_(std::move(tls)),
        exec_(network.io().get_executor()) {
    LayerEvents* layerEvents = this;
    if constexpr (kTls)
      ws_.emplace(layerEvents, std::forward<Arg>(arg), *tls_);
    else
      ws_.emplace(layerEvents, std::forward<Arg>(arg));
    timer_.emplace(exec_);
    idleTimer_.emplace(exec_);
    resolver_.emplace(exec_);
  }

  void startClient(ClientTarget target) override {
    postStep([target = std::move(target)](SessionT& self) mutable { self.resolve(std::move(target)); });
  }

  void startServer() override {
    postStep([](SessionT& self) { self.handshakeServer(); });
  }

  void decide(bool accept) override {
    postStep([accept](SessionT& self) { self.decided(accept); });
  }

  void shutdown() override {
    postStep([](SessionT& self) { self.stop(); });
  }

 protected:
  void post(Outgoing&& out) override {
    postStep([out = std::move(out)](SessionT& self) mutable { self.enqueue(std::move(out)); });
  }

 private:
  std::shared_ptr<SessionT> shared() { return this->shared_from_this(); }

  // Every step of the session is guarded: what it throws (a listener's report, a failed
  // allocation) ends this session only (faulted), and the network thread goes on with the rest.
  template <class Step>
  void guarded(Step&& step) noexcept {
    try {
      step();
    } catch (...) {
      faulted(CaughtFault());
    }
  }

  // Work from another thread, run on the network thread as a step of the session.
  template <class Step>
  void postStep(Step&& step) {
    network_.Post(
        [self = shared(), step = std::forward<Step>(step)]() mutable { self->guarded([&] { step(*self); }); });
  }

  // A completion handler that runs `Step` as a step of the session.
  template <auto Step>
  auto then() {
    return [self = shared()](auto&&... args) {
      self->guarded([&] { ((*self).*Step)(std::forward<decltype(args)>(args)...); });
    };
  }

  Stream& lowest() { return beast::get_lowest_layer(*ws_); }
  auto& tlsLayer() { return ws_->next_layer().next_layer(); }

  // Client side: resolve, connect, TLS, upgrade.
  void resolve(ClientTarget target) {
    if (state_ == State::kFinished) return;
    target_ = std::move(target);
    resolver_->async_resolve(target_.host, std::to_string(target_.port), then<&SessionT::onResolved>());
  }

  void onResolved(beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) return fail("resolve", ec);
    if (state_ == State::kFinished) return;
    lowest().expires_after(settings_.handshakeTimeout);
    lowest().async_connect(results, then<&SessionT::onConnected>());
  }

  void onConnected(beast::error_code ec, tcp::endpoint) {
    if (ec) return fail("connect", ec);
    if (state_ == State::kFinished) return;
    noDelay();
    if constexpr (kTls) {
      if (!prepareClientTls()) return fail("TLS set-up", beast::error_code(net::error::invalid_argument));
      tlsLayer().async_handshake(net::ssl::stream_base::client, then<&SessionT::onClientTls>());
    } else {
      upgrade();
    }
  }

  // Server name indication, and the name or address the certificate must carry.
  bool prepareClientTls() {
    SSL* ssl = tlsLayer().native_handle();
    beast::error_code ec;
    net::ip::make_address(target_.host, ec);
    bool isAddress = !ec;
    if (!isAddress && !SSL_set_tlsext_host_name(ssl, target_.host.c_str())) return false;
    if (!target_.verifyHost) return true;
    if (isAddress) return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), target_.host.c_str()) == 1;
    return SSL_set1_host(ssl, target_.host.c_str()) == 1;
  }

  void onClientTls(beast::error_code ec) {
    if (ec) return fail("TLS handshake", ec);
    if (state_ == State::kFinished) return;
    upgrade();
  }

  void upgrade() {
    lowest().expires_never();
    applyOptions(beast::role_type::client);
    std::string subprotocols = target_.subprotocols;
    ws_->set_option(websocket::stream_base::decorator([subprotocols](websocket::request_type& req) {
      req.set(http::field::user_agent, "kuvo4-ws");
      if (!subprotocols.empty()) req.set(http::field::sec_websocket_protocol, subprotocols);
    }));
    // The upgrade answer's head comes first, then the server's frames.
    ws_->next_layer().watchAfterHead();
    // A request the stream cannot make (connect keeps each field within what it takes) throws: a
    // fault, which ends this session only.
    ws_->async_handshake(response_, target_.hostHeader, target_.path, then<&SessionT::onUpgraded>());
  }

  // The stream checked the server's answer; what it leaves to its user is checked here.
  void onUpgraded(beast::error_code ec) {
    if (state_ == State::kFinished) return;
    std::string refusal = HandshakeRefusal(ec, response_, target_.subprotocols);
    response_ = {};
    if (!refusal.empty()) return fail("handshake: " + refusal);
    onOpened("handshake", ec);
  }

  // Server side: TLS, then the upgrade request, which the owner accepts or refuses.
  void handshakeServer() {
    if (state_ == State::kFinished) return;
    noDelay();
    lowest().expires_after(settings_.handshakeTimeout);
    if constexpr (kTls)
      tlsLayer().async_handshake(net::ssl::stream_base::server, then<&SessionT::onServerTls>());
    else
      readRequest();
  }

  void onServerTls(beast::error_code ec) {
    if (ec) return fail("TLS handshake", ec);
    if (state_ == State::kFinished) return;
    readRequest();
  }

  void readRequest() {
    parser_.emplace();
    parser_->header_limit(8192);
    http::async_read(ws_->next_layer(), buffer_, *parser_, then<&SessionT::onRequest>());
  }

  void onRequest(beast::error_code ec, size_t) {
    if (ec) return fail("upgrade request", ec);
    if (state_ == State::kFinished) return;
    request_ = parser_->release();
    parser_.reset();
    if (!websocket::is_upgrade(request_)) return refuse(http::status::bad_request);
    beast::error_code peerError;
    tcp::endpoint peer = lowest().socket().remote_endpoint(peerError);
    state_ = State::kDeciding;
    events_->sessionRequest(peerError ? std::string() : EndpointText(peer), std::string(request_.target()));
  }

  void refuse(http::status status) {
    state_ = State::kRefusing;
    response_.result(status);
    response_.version(request_.version() ? request_.version() : 11);
    response_.set(http::field::connection, "close");
    response_.content_length(0);
    lowest().expires_after(settings_.handshakeTimeout);
    http::async_write(ws_->next_layer(), response_, then<&SessionT::onRefused>());
  }

  void onRefused(beast::error_code, size_t) { finish(); }

  void decided(bool accept) {
    if (state_ != State::kDeciding) return;  // stopped meanwhile
    if (!accept) return refuse(http::status::forbidden);
    state_ = State::kAccepting;
    lowest().expires_never();
    applyOptions(beast::role_type::server);
    // What the request read took past its end is the start of the WebSocket stream.
    ws_->next_layer().watchFrames();
    ws_->next_layer().putBack(buffer_.cdata());
    buffer_.consume(buffer_.size());
    // An answer the stream cannot make throws: a fault, which ends this session only.
    ws_->async_accept(request_, then<&SessionT::onAccepted>());
  }

  void onAccepted(beast::error_code ec) { onOpened("accept", ec); }

  // Both sides: the upgrade is done.
  void onOpened(const char* step, beast::error_code ec) {
    if (ec) return fail(step, ec);
    if (state_ == State::kFinished) return;
    state_ = State::kOpen;
    // A close that came with the upgrade is bounded from now.
    if (ws_->next_layer().closeSeen()) peerClosing();
    events_->sessionOpened();
    watchIdle();
    read();
  }

  void applyOptions(beast::role_type role) {
    // The idle time-out is ours (watchIdle): the stream's own re-arms its timer before every read.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = settings_.handshakeTimeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_->set_option(timeouts);
    // No control callback: the layer below notes the peer's bytes for the idle time-out. With a
    // callback, a read that finds a close frame already buffered defers itself while it holds the
    // stream's read side; a close of ours finishing its write meanwhile then waits for the read
    // side, and the read for the write side: neither ever goes on.
    ws_->read_message_max(kMaxMessage);
    // One frame per message, masked and written in large pieces: fewer system calls per message.
    ws_->auto_fragment(false);
    ws_->write_buffer_bytes(64 * 1024);
    // A client offers compression; the server declines it (its CPU costs more than loopback and LAN
    // bandwidth save).
    websocket::permessage_deflate deflate;
    deflate.client_enable = role == beast::role_type::client;
    deflate.server_enable = false;
    ws_->set_option(deflate);
    if (role == beast::role_type::server)
      ws_->set_option(websocket::stream_base::decorator(
          [](websocket::response_type& res) { res.set(http::field::server, "kuvo4-ws"); }));
  }

  // A message is read a piece at a time, so that the idle time-out sees a long one arrive.
  void read() { ws_->async_read_some(buffer_, 0, then<&SessionT::onRead>()); }

  void onRead(beast::error_code ec, size_t) {
    if (ec) return readFailed(ec);
    if (state_ == State::kFinished) return;
    if (!ws_->is_message_done()) return read();
    auto data = buffer_.cdata();
    State now = state_;
    if (now != State::kStopping && now != State::kFinished)
      events_->sessionMessage(data.data(), data.size(), ws_->got_binary());
    buffer_.consume(buffer_.size());
    read();
  }

  void readFailed(beast::error_code ec) {
    State now = state_;
    if (now == State::kFinished) return;
    if (ec == websocket::error::closed) {
      const websocket::close_reason& why = ws_->reason();
      log_(KUVO::LOG_LEVEL_INFO, "%s: closed, code %u, reason of %zu bytes", tag_.c_str(), unsigned(why.code),
           why.reason.size());
      return finish();
    }
    if (now == State::kCloseSent || now == State::kStopping) return finish();
    std::string text = "read: " + ec.message();
    if (int code = CloseCodeFor(ec)) text += ", closed with " + std::to_string(code);
    fail(text);
  }

  // The send queue, in order; its first item is the one being written.
  void enqueue(Outgoing&& out) {
    State now = state_;
    if (now != State::kOpen && now != State::kClosing) {
      queued_ -= out.data.size();
      return;
    }
    // The owner's close is bounded from here, also while it waits behind a write the peer does not
    // read.
    if (out.kind == Kind::kClose) armLimit(settings_.handshakeTimeout);
    queue_.push_back(std::move(out));
    if (queue_.size() == 1) writeFront();
  }

  void writeFront() {
    Outgoing& out = queue_.front();
    switch (out.kind) {
      case Kind::kText:
      case Kind::kBinary:
        ws_->binary(out.kind == Kind::kBinary);
        ws_->async_write(net::buffer(out.data), then<&SessionT::onWritten>());
        break;
      case Kind::kPing:
        ws_->async_ping(websocket::ping_data(out.data.data(), out.data.size()), then<&SessionT::onPinged>());
        break;
      case Kind::kClose:
        state_ = State::kCloseSent;
        armLimit(settings_.handshakeTimeout);
        ws_->async_close(websocket::close_reason(static_cast<websocket::close_code>(out.code), out.data),
                         then<&SessionT::onCloseSent>());
        break;
    }
  }

  // The first item went out: the next one's turn, unless the session is ending.
  void popFront() {
    if (queue_.empty()) return;  // dropped as the session ended
    queued_ -= queue_.front().data.size();
    queue_.pop_front();
    State now = state_;
    if (!queue_.empty() && (now == State::kOpen || now == State::kClosing)) writeFront();
  }

  void onWritten(beast::error_code ec, size_t) {
    if (ec) return writeFailed(ec);
    if (queue_.empty()) return;  // dropped as the session ended
    size_t size = queue_.front().data.size();
    State now = state_;
    if (now != State::kStopping && now != State::kFinished) events_->sessionSent(size);
    popFront();
  }

  void onPinged(beast::error_code ec) {
    if (ec) return writeFailed(ec);
    popFront();
  }

  void writeFailed(beast::error_code ec) {
    dropQueue();
    State now = state_;
    if (now == State::kFinished) return;
    if (now == State::kCloseSent || now == State::kStopping) return finish();
    fail("write", ec);
  }

  void onCloseSent(beast::error_code) {
    dropQueue();
    finish();
  }

  void dropQueue() {
    for (const Outgoing& out : queue_) queued_ -= out.data.size();
    queue_.clear();
  }

  // The owner ends the session: a clean close when open, a cut otherwise.
  void stop() {
    switch (state_.load()) {
      case State::kConnecting:
      case State::kHandshaking:
      case State::kDeciding:
      case State::kRefusing:
      case State::kAccepting:
        resolver_->cancel();
        return finish();
      case State::kOpen:
      case State::kClosing:
        // The write under way, if any, completes first; the rest is dropped.
        while (queue_.size() > 1) {
          queued_ -= queue_.back().data.size();
          queue_.pop_back();
        }
        ws_->async_close(websocket::close_code::going_away, then<&SessionT::onCloseSent>());
        break;
      case State::kCloseSent:
        break;  // our close frame is on its way already
      case State::kStopping:
      case State::kFinished:
        return;
    }
    state_ = State::kStopping;
    log_(KUVO::LOG_LEVEL_INFO, "%s: stopping", tag_.c_str());
    armLimit(kCloseGrace);
  }

  // The time a close may take: from the owner's close or the peer's (handshakeTimeout), until our
  // close frame's turn, until its answer, and until the end of the connection after either close;
  // or what is left of it once stopped (kCloseGrace).
  void armLimit(Clock::duration limit) {
    limit_ = limit;
    timer_->expires_after(limit);
    timer_->async_wait(then<&SessionT::onLimit>());
  }

  void onLimit(beast::error_code ec) {
    if (!ec) expire();
  }

  // The peer's close came in. The stream answers it once it holds the write side, which a write the
  // peer does not read may keep.
  void peerClosing() override {
    State now = state_;
    if (now == State::kOpen || now == State::kClosing) armLimit(settings_.handshakeTimeout);
  }

  // The stream's closing handshake is through; it waits for the peer to end the connection, which
  // a peer may never do.
  void tearingDown() override {
    State now = state_;
    if (now == State::kOpen || now == State::kClosing) armLimit(settings_.handshakeTimeout);
  }

  // The close took too long: the socket is cut, which ends every operation waiting for it; the
  // session ends once none of them is under way below the stream. Operations of the stream that
  // wait for each other rather than for the socket never end on their own: they are dropped with
  // the stream then.
  void expire() {
    if (state_ == State::kFinished) return;
    log_(KUVO::LOG_LEVEL_WARN, "%s: close not completed within %lld ms; connection cut", tag_.c_str(),
         static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(limit_).count()));
    cut();
    endWhenIdle_ = true;
    if (ws_->next_layer().pending() == 0) endCut();
  }

  void layerIdle() override {
    if (!endWhenIdle_) return;
    // Called as the last operation below completes: the stream works on until its handler returns.
    net::post(exec_, then<&SessionT::onLayerIdle>());
  }

  void onLayerIdle() {
    if (endWhenIdle_ && ws_ && ws_->next_layer().pending() == 0) endCut();
  }

  // A step threw: the session ends here, reported to its owner as a failure. Operations that the
  // throw cut short may hold a side of the stream for ever: the stream goes once nothing works below
  // it, as after a cut.
  void faulted(const std::string& text) noexcept override {
    log_(KUVO::LOG_LEVEL_WARN, "%s: internal error: %s; connection ended", tag_.c_str(), text.c_str());
    State now = state_;
    if (now != State::kStopping && now != State::kFinished)
      tell([&] { events_->sessionFailed("internal error: " + text, now >= State::kAccepting); });
    finish();
    if (!ws_ || endWhenIdle_) return;
    endWhenIdle_ = true;
    if (ws_->next_layer().pending() == 0) net::post(exec_, then<&SessionT::onLayerIdle>());
  }

  // A report that ends the session (its failure, its close): what the owner's call throws has
  // nothing left to end, and is logged only.
  template <class Report>
  void tell(Report&& report) noexcept {
    try {
      report();
    } catch (...) {
      std::string text = CaughtFault();
      log_(KUVO::LOG_LEVEL_WARN, "%s: internal error in a report: %s", tag_.c_str(), text.c_str());
    }
  }

  // A cut session that nothing below the stream works for any more: its end, and the stream's.
  void endCut() {
    std::shared_ptr<SessionT> self = shared();  // the stream's stalled operations may hold the others
    endWhenIdle_ = false;
    finish();
    dropQueue();
    ws_.reset();
  }

  // The idle time-out: a deadline moved by every read of the peer's bytes (no system call), which
  // the timer checks when it fires. Silent for half the time-out, the peer gets a ping; still silent
  // at the next check, the connection is cut.
  void watchIdle() {
    if (settings_.idleTimeout.count() <= 0) return;
    ws_->next_layer().heard();
    armIdle(ws_->next_layer().heardAt() + settings_.idleTimeout / 2);
  }

  void armIdle(Clock::time_point at) {
    idleTimer_->expires_at(at);
    idleTimer_->async_wait(then<&SessionT::onIdleCheck>());
  }

  void onIdleCheck(beast::error_code ec) {
    if (!ec) checkIdle();
  }

  void checkIdle() {
    State now = state_;
    if (now != State::kOpen && now != State::kClosing) return;
    Clock::time_point time = Clock::now();
    Clock::time_point heardAt = ws_->next_layer().heardAt();
    Clock::duration half = settings_.idleTimeout / 2;
    if (time < heardAt + half) return armIdle(heardAt + half);
    if (pingedAt_ <= heardAt) {  // no ping since the peer was last heard
      pingedAt_ = time;
      enqueue({Kind::kPing, std::string()});
      return armIdle(time + half);
    }
    fail("read", beast::error::timeout);
  }

  // Messages go out when written: a small one must not wait for the peer's acknowledgement.
  void noDelay() {
    beast::error_code ignored;
    lowest().socket().set_option(tcp::no_delay(true), ignored);
  }

  void cut() {
    beast::error_code ignored;
    if (lowest().socket().is_open()) lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
    lowest().close();
  }

  void fail(const char* step, beast::error_code ec) { fail(std::string(step) + ": " + ec.message()); }

  // A failure ends the session; it is reported unless the session was closing anyway (also when a
  // close that took too long was cut: the failures that follow are the cut's).
  void fail(const std::string& text) {
    State now = state_;
    if (now == State::kFinished) return;
    if (now != State::kCloseSent && now != State::kStopping && !endWhenIdle_) {
      log_(KUVO::LOG_LEVEL_WARN, "%s: %s", tag_.c_str(), text.c_str());
      tell([&] { events_->sessionFailed(text, now >= State::kAccepting); });
    }
    finish();
  }

  // The one end of every session: no report follows.
  void finish() {
    State last = state_.exchange(State::kFinished);
    if (last == State::kFinished) return;
    timer_->cancel();
    idleTimer_->cancel();
    resolver_->cancel();
    cut();  // also stops the stream's own timers, which would hold the threads
    tell([&] { events_->sessionClosed(last >= State::kAccepting); });
  }

  Network& network_;
  std::shared_ptr<net::ssl::context> tls_;
  std::optional<websocket::stream<Layer>> ws_;
  Executor exec_;
  std::optional<net::steady_timer> timer_;
  std::optional<net::steady_timer> idleTimer_;
  Clock::duration limit_{};   // of the timer's close limit
  bool endWhenIdle_ = false;  // cut: the session ends once nothing works below the stream
  Clock::time_point pingedAt_;
  std::optional<tcp::resolver> resolver_;
  ClientTarget target_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  http::request<http::empty_body> request_;
  // The server's refusal, or the answer a client's upgrade read.
  websocket::response_type response_;
  std::deque<Outgoing> queue_;
};

}  // namespace

std::shared_ptr<Session> MakeClientSession(Network& network, std::shared_ptr<net::ssl::context> tls,
                                           SessionEvents* events, const Logger& log, const SessionSettings& settings,
                                           std::string tag) {
  auto exec = network.io().get_executor();
  if (tls)
    return std::make_shared<SessionT<true>>(network, State::kConnecting, exec, std::move(tls), events, log, settings,
                                            std::move(tag));
  return std::make_shared<SessionT<false>>(network, State::kConnecting, exec, nullptr, events, log, settings,
                                           std::move(tag));
}

std::shared_ptr<Session> MakeServerSession(Network& network, Socket&& socket, std::shared_ptr<net::ssl::context> tls,
                                           SessionEvents* events, const Logger& log, const SessionSettings& settings,
                                           std::string tag) {
  if (tls)
    return std::make_shared<SessionT<true>>(network, State::kHandshaking, std::move(socket), std::move(tls), events,
                                            log, settings, std::move(tag));
  return std::make_shared<SessionT<false>>(network, State::kHandshaking, std::move(socket), nullptr, events, log,
                                           settings, std::move(tag));
}

}  // namespace ws
