/*
 * Turns the component's reports into script callbacks posted to the script thread, and each job
 * holds its connection through SAutoRefPtr until it runs. A new connection is the one report that
 * blocks the component's thread: Accept waits on a Decision until onConnected answers,
 * RefuseWaiting refuses, or the job is dropped unrun. waiting_ and refusing_, kept under
 * acceptMutex_, let quit and the destructor refuse blocked accepts before they call into the
 * component.
 */
#include "WsServer.h"

#include <cstring>

using namespace KUVO;

namespace {

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

// ---- reports ----------------------------------------------------------------------------------------

BOOL SvrListener::onConnected(ISvrConnection* connection, const char* text1, const char* text2) {
  return owner_->Accept(connection, text1, text2) ? TRUE : FALSE;
}

void SvrListener::onConnError(ISvrConnection* connection, const char* text) {
  WsServer* s = owner_;
  // The job runs after this report returns, so the SAutoRefPtr copy keeps the connection counted
  // until then.
  s->Post([s, conn = SAutoRefPtr<ISvrConnection>(connection), text = Text(text)] {
    s->Invoke(s->onConnError, static_cast<ISvrConnection*>(conn), text);
  });
}

void SvrListener::onDisconnect(ISvrConnection* connection) {
  WsServer* s = owner_;
  s->Post([s, conn = SAutoRefPtr<ISvrConnection>(connection)] {
    s->Invoke(s->onDisconnect, static_cast<ISvrConnection*>(conn));
  });
}

void SvrListener::onDataSent(ISvrConnection* connection, int count) {
  WsServer* s = owner_;
  s->Post([s, conn = SAutoRefPtr<ISvrConnection>(connection),
           count] { s->Invoke(s->onDataSent, static_cast<ISvrConnection*>(conn), count); },
          s->DataSentHeard());
}

void SvrListener::onDataRecv(ISvrConnection* connection, const void* data, int length, int binary) {
  WsServer* s = owner_;
  // The bytes are copied here because the job runs after the report returns; a null buffer or a
  // length of 0 or less gives an empty message.
  std::string bytes(static_cast<const char*>(data), data && length > 0 ? static_cast<size_t>(length) : 0);
  SAutoRefPtr<ISvrConnection> conn(connection);
  if (binary) {
    s->Post([s, conn, bytes = std::move(bytes)] {
      s->Invoke(s->onBinary, static_cast<ISvrConnection*>(conn), qjsbind::ByteCopy{bytes.data(), bytes.size()});
    });
  } else {
    s->Post([s, conn, bytes = std::move(bytes)] { s->Invoke(s->onText, static_cast<ISvrConnection*>(conn), bytes); });
  }
}

bool WsServer::Accept(ISvrConnection* connection, const char* text1, const char* text2) {
  auto decision = std::make_shared<Decision>();
  {
    std::lock_guard<std::mutex> lock(acceptMutex_);
    // Once refusing, no decision is queued and the component's thread returns at once.
    if (refusing_) return false;
    waiting_.insert(decision);
  }
  // A report dropped unrun (the script object or the engine going) refuses.
  std::shared_ptr<void> refuseIfDropped(nullptr, [decision](void*) { decision->Answer(false); });
  // The job holds a copy of refuseIfDropped. Its deleter answers false when the last copy goes,
  // whether the job ran or was dropped, and dropping the local copy below leaves the job's copy as
  // the last.
  Post([this, decision, refuseIfDropped, conn = SAutoRefPtr<ISvrConnection>(connection), text1 = Text(text1),
        text2 = Text(text2)] {
    if (decision->answered()) return;  // refused meanwhile: the answer would not count
    qjsbind::Reply r = Invoke(onConnected, static_cast<ISvrConnection*>(conn), text1, text2);
    // Only the boolean true accepts.
    decision->Answer(r.returned() && r.value().tag() == JS_TAG_BOOL && r.value().ToBool());
  });
  refuseIfDropped.reset();
  bool accepted = decision->Wait();
  std::lock_guard<std::mutex> lock(acceptMutex_);
  waiting_.erase(decision);
  return accepted;
}

void WsServer::RefuseWaiting(bool refusing) {
  std::lock_guard<std::mutex> lock(acceptMutex_);
  refusing_ = refusing;
  // Refused decisions stay in waiting_ until their own Accept erases them after Wait returns.
  if (refusing)
    for (const auto& d : waiting_) d->Answer(false);
}

// ---- the server ---------------------------------------------------------------------------------------

WsServer::WsServer(JSContext* ctx)
    : PumpedCallbacks(ctx, {&onConnError, &onConnected, &onDisconnect, &onDataSent, &onText, &onBinary}, this), listener_(this) {
  component_ = loader_.CreateWsServer(&listener_);
  if (!component_) {
    // Without the component the server cannot start. The failure reaches script as onConnError
    // with a null connection, posted, so it runs from the queue after construction.
    Post([this] {
      Invoke(onConnError, static_cast<ISvrConnection*>(nullptr),
             std::string("load: the websocket component \"ws\" is not available"));
    });
  }
}

WsServer::~WsServer() {
  // The final Release waits for the accept thread: nothing may keep it waiting for this thread.
  RefuseWaiting(true);
  if (component_) component_->Release();
  component_ = nullptr;
}

int WsServer::start(const char* address, int port, bool secure, const char* secureText1, const char* secureText2) {
  // A port the component cannot take is refused, not cut to another one.
  if (!component_ || port < 0 || port > 65535) return -1;
  StartParams params = {30, 90, 3};
  ServerSslOptions ssl;
  memset(&ssl, 0, sizeof ssl);
  ssl.secure = secure ? 1 : 0;
  ssl.secureText1 = secureText1 ? secureText1 : "";
  ssl.secureText2 = secureText2 ? secureText2 : "";
  // The range check comes first, so 70000 returns -1 instead of being cast to 70000 - 65536 =
  // 4464.
  return component_->start(static_cast<unsigned short>(port), address, params, ssl);
}

void WsServer::quit() {
  RefuseWaiting(true);
  if (component_) component_->quit();
  // Decisions for connections of that start are refused by the component whatever they say.
  RefuseWaiting(false);
}

