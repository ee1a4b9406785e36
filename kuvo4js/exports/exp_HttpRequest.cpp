// HTTP from script: the IHttpClient class over the HTTP client component, the CreateHttpClient
// function, and HttpRequest, which runs a request on the application's worker task loop (or
// synchronously without one) and reports to script callbacks on the thread that created it.
//
// Threads: script values are only touched on the creating thread. The worker carries plain data
// (result code, body text, progress figures) back through runnables posted to that thread's
// message loop.
//
// Lifetime: the script object holds one reference, a queued or running worker task another. While
// the outcome of a worker run is on its way, the context keeps the script object alive (a root the
// collector does not look through), so a request that nothing else refers to still reports, and
// the collector, which sees the callbacks through the mark hook, cannot drop it meanwhile. The
// finalizer (normally once the script lets go, else when the context ends) gives up the script's
// side only: callbacks freed, pending reports dropped, none posted any more; it releases its
// reference and whichever side is last deletes the request, so it never waits for a transfer.
#include <kuvo4/kuvo4.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "exports.h"
#include "kuvo4js.h"
#include "qjsbind.h"

using namespace qjsbind;
using namespace KUVO;

void Exp_IHttpClient(Module* module);
void Exp_HttpRequest(Module* module);
void ExpFn_CreateHttpClient(Module* module);

// A new client of the HTTP client component (one reference for the caller); NULL when the
// component is missing or makes nothing.
IHttpClient* CreateHttpClient() {
  IObjRef* obj = NULL;
  BOOL ok = g_comMgr.CreateInstance(COM_HTTPCLIENT, "libfetchkit", &obj);
  if (!ok && obj) {
    obj->Release();
    obj = NULL;
  }
  return static_cast<IHttpClient*>(obj);
}

namespace {

// Frees a held script value through the runtime, which outlives every context.
void FreeScriptValue(JSRuntime* rt, Value& v) {
  JSContext* ctx = v.context();
  JSValue raw = v.release();
  if (ctx && rt) JS_FreeValueRT(rt, raw);
}

}  // namespace

class HttpRequest : public TObjRefImpl<IHttpCallback>, public JsThisOwner {
 public:
  // The stored argument of the worker task: the path, and a reference on the request held by each
  // copy of the task, so a task that the loop drops without running it gives its reference back.
  struct TaskArg {
    TaskArg(HttpRequest* req, const char* p) : self(req), path(p) { self->AddRef(); }
    TaskArg(const TaskArg& o) : self(o.self), path(o.path) { self->AddRef(); }
    TaskArg& operator=(const TaskArg&) = delete;
    ~TaskArg() { self->Release(); }
    operator const SStringA&() const { return path; }
    HttpRequest* self;
    SStringA path;
  };

  HttpRequest(JSContext* ctx, const char* url, const char* method)
      : m_client(CreateHttpClient()),
        m_url(url ? url : ""),
        m_method(method ? method : ""),
        m_rt(JS_GetRuntime(ctx)),
        m_endEvent(CreateEventA(NULL, FALSE, FALSE, NULL)) {
    Context* c = Context::From(ctx);
    m_scriptThread = c ? c->creator_thread() : GetCurrentThreadId();
    SApplication* app = SApplication::getSingletonPtr();
    m_loop = app ? app->GetMsgLoop(GetCurrentThreadId()) : NULL;
    if (m_loop) m_loop->AddRef();
  }

  ~HttpRequest() override {
    // Only reached once the script side is gone and no worker task holds the request.
    if (m_endEvent) CloseHandle(m_endEvent);
    if (m_loop) {
      m_loop->RemoveTasksForObject(this);
      m_loop->Release();
    }
    if (m_client) m_client->Release();
  }

  void SetHeader(const char* key, const char* value) { m_headers[key ? key : ""] = value ? value : ""; }

  void SetTimeout(int a, int b, int c) {
    m_timeouts[0] = a;
    m_timeouts[1] = b;
    m_timeouts[2] = c;
  }

  int Execute() { return Run(""); }
  int DownloadFile(const char* path) { return Run(path ? path : ""); }
  void SetOpaque(int n) { m_opaque.store(n); }

  void Cancel() {
    if (!m_outstanding) return;
    m_cancel.store(true);
    WaitForSingleObject(m_endEvent, INFINITE);
    m_outstanding = false;
  }

  BOOL OnDownloadCallback(DownloadState state, unsigned long first, unsigned long second) override {
    // A report that repeats the previous one (a stalled transfer) only asks whether to go on.
    bool repeated = m_haveLast && state == m_last.state && first == m_last.first && second == m_last.second;
    m_haveLast = true;
    m_last = {state, first, second};
    if (!m_async.load()) {
      if (!repeated) m_lastAnswer = OnProg(state, first, second);
      return m_lastAnswer;
    }
    if (m_cancel.load()) return FALSE;
    if (repeated) return TRUE;
    Post(SFunctor3<HttpRequest, int (HttpRequest::*)(DownloadState, unsigned long, unsigned long), DownloadState,
                   unsigned long, unsigned long>(this, &HttpRequest::_OnDownloadCallback, state, first, second));
    return TRUE;
  }

  // The worker task.
  void _OnExecute(const SStringA& path) {
    // The client counts the callback it holds: set here rather than when posting, so a task that
    // the loop drops unrun leaves no reference behind.
    m_client->SetDownloadCallback(this);
    int code;
    SStringA body;
    if (!path.IsEmpty())
      code = m_client->DownloadFile(m_url.c_str(), path.c_str());
    else
      code = m_client->Request(&body, m_url.c_str(), ReqType(), NULL, NULL);
    m_client->SetDownloadCallback(NULL);
    // Ended before the outcome is posted: the outcome's callback may start the next run at once.
    m_running.exchange(false);
    SetEvent(m_endEvent);
    if (!path.IsEmpty()) {
      static const char kEmpty[] = "";
      Post(SFunctor2<HttpRequest, void (HttpRequest::*)(int, const SStringA&), int, const char*>(
          this, &HttpRequest::_OnResult, code, kEmpty));
    } else {
      Post(SFunctor2<HttpRequest, void (HttpRequest::*)(int, const SStringA&), int, SStringA>(
          this, &HttpRequest::_OnResult, code, body));
    }
  }

  // On the script thread: the outcome of a run.
  void _OnResult(int code, const SStringA& body) {
    m_undelivered = false;
    if (!m_attached) return;
    AddRef();  // a callback may drop the script object; the request stays until the call is over
    // The script object lives through the callback; the pin goes first, as the callback may start
    // the next run.
    Value keep = m_pinned ? jsThis : Value();
    Unpin();
    if (code) {
      int status = m_client->GetHttpCode();
      if (onResp.IsFunction()) {
        Value fn = onResp, self = cbHandler;
        JSContext* ctx = fn.context();
        Value argv[3] = {Value(ctx, JS_NewInt32(ctx, m_opaque.load())), Value(ctx, JS_NewInt32(ctx, status)),
                         Value(ctx, JS_NewStringLen(ctx, body.c_str(), body.GetLength()))};
        Call(fn, self, 3, argv);
      }
    } else {
      int error = (int)m_client->GetErrorCode();
      if (onError.IsFunction()) {
        Value fn = onError, self = cbHandler;
        JSContext* ctx = fn.context();
        Value argv[2] = {Value(ctx, JS_NewInt32(ctx, m_opaque.load())), Value(ctx, JS_NewInt32(ctx, error))};
        Call(fn, self, 2, argv);
      }
    }
    keep = Value();
    Release();
  }

  // On the script thread: a progress report of an asynchronous run.
  int _OnDownloadCallback(DownloadState state, unsigned long first, unsigned long second) {
    if (!m_attached) return 0;
    AddRef();
    OnProg(state, first, second);
    Release();
    return 1;
  }

  void Mark(JS_MarkFunc* mark) {
    MarkValue(cbHandler, mark);
    MarkValue(onResp, mark);
    MarkValue(onError, mark);
    MarkValue(onProg, mark);
  }

  // The finalizer's part: give up everything that belongs to the script, then its reference.
  void DetachScript() {
    {
      std::lock_guard<std::mutex> guard(m_gate);
      m_attached = false;
      if (m_loop) m_loop->RemoveTasksForObject(this);
    }
    m_pinned = false;  // only a dying context drops a pinned object: the pin goes with it
    jsThis.release();
    FreeScriptValue(m_rt, onProg);
    FreeScriptValue(m_rt, onError);
    FreeScriptValue(m_rt, onResp);
    FreeScriptValue(m_rt, cbHandler);
    Release();
  }

  Value cbHandler;
  Value onResp;
  Value onError;
  Value onProg;

 private:
  RequestType ReqType() const { return m_method == "get" ? REQ_GET : REQ_POST; }

  int Run(const char* path) {
    // Busy until the worker ends and its outcome has reached the script: the client's status
    // belongs to that outcome until then.
    if (m_running.load() || m_undelivered) return 0;
    if (!m_client) return 0;  // no HTTP client component: nothing happens, no callback
    SApplication* app = SApplication::getSingletonPtr();
    ITaskLoop* tasks = app ? app->GetTaskLoop(0) : NULL;
    // Outcomes of a worker run go to this thread's loop; without one the run would report nowhere.
    if (tasks && !m_loop) return 0;

    m_haveLast = false;
    m_lastAnswer = TRUE;
    m_client->SetTimeout(m_timeouts[0], m_timeouts[1], m_timeouts[2]);
    for (auto& kv : m_headers) m_client->SetHeader(kv.first.c_str(), kv.second.c_str());
    m_cancel.store(false);

    if (tasks) {
      m_async.store(true);
      m_running.exchange(true);
      ResetEvent(m_endEvent);
      SFunctor1<HttpRequest, void (HttpRequest::*)(const SStringA&), TaskArg> task(this, &HttpRequest::_OnExecute,
                                                                                   TaskArg(this, path));
      long id = tasks->postTask(&task, FALSE, 0);
      if (id == -1) {
        m_running.exchange(false);
        return 0;
      }
      m_outstanding = true;
      m_undelivered = true;
      Pin();
      return 1;
    }

    m_async.store(false);
    m_running.exchange(true);
    AddRef();
    m_client->SetDownloadCallback(this);
    int code;
    SStringA body;
    if (*path) {
      code = m_client->DownloadFile(m_url.c_str(), path);
    } else {
      code = m_client->Request(&body, m_url.c_str(), ReqType(), NULL, NULL);
    }
    m_client->SetDownloadCallback(NULL);
    m_running.exchange(false);
    _OnResult(code, *path ? SStringA() : body);
    Release();
    return 1;
  }

  BOOL OnProg(DownloadState state, unsigned long first, unsigned long second) {
    // Script values live on the script thread only.
    if (!m_attached || GetCurrentThreadId() != m_scriptThread) return TRUE;
    if (!onProg.IsFunction()) return TRUE;
    Value fn = onProg, self = cbHandler;
    JSContext* ctx = fn.context();
    Value argv[4] = {Value(ctx, JS_NewInt32(ctx, m_opaque.load())), Value(ctx, JS_NewInt32(ctx, (int)state)),
                     Value(ctx, JS_NewBigUint64(ctx, first)), Value(ctx, JS_NewBigUint64(ctx, second))};
    Value r;
    if (!Call(fn, self, 4, argv, &r)) return FALSE;
    return JS_ToBool(ctx, r.get()) > 0 ? TRUE : FALSE;
  }

  // Calls a callback with `this` = cbHandler; an exception is written out. False when it threw.
  static bool Call(const Value& fn, const Value& self, int argc, Value* argv, Value* result = NULL) {
    Context* c = Context::From(fn.context());
    if (!c) return false;
    Value r = c->Call(self, fn, argc, argv);
    if (r.IsException()) return false;
    if (result) *result = std::move(r);
    return true;
  }

  // Keeps the script object alive until the outcome arrives.
  void Pin() {
    Context* c = Context::From(jsThis.context());
    if (m_pinned || !c) return;
    c->KeepAlive(jsThis);
    m_pinned = true;
  }

  void Unpin() {
    Context* c = Context::From(jsThis.context());
    if (!m_pinned || !c) return;
    m_pinned = false;
    c->LetGo(jsThis);
  }

  template <class R>
  void Post(const R& runnable) {
    std::lock_guard<std::mutex> guard(m_gate);
    if (m_attached && m_loop) m_loop->PostTask(&runnable);
  }

  IHttpClient* m_client;
  std::string m_url;
  std::string m_method;
  std::map<std::string, std::string> m_headers;  // byte-wise key order
  IMessageLoop* m_loop = NULL;
  std::atomic<bool> m_async{false};
  std::atomic<bool> m_cancel{false};
  int m_timeouts[3] = {1000, 1000, 1000};
  std::atomic<int> m_opaque{0};
  JSRuntime* m_rt;
  HANDLE m_endEvent;
  std::atomic<bool> m_running{false};
  DWORD m_scriptThread = 0;
  // Script thread only.
  bool m_outstanding = false;  // a worker run that Cancel has not waited for
  bool m_undelivered = false;  // a worker run whose outcome has not run yet
  std::mutex m_gate;           // posting vs. detaching
  bool m_attached = true;      // the script object still exists
  bool m_pinned = false;       // the context keeps the script object alive
  // The last progress report of the current run (thread of the transfer).
  struct Progress {
    DownloadState state;
    unsigned long first, second;
  } m_last = {DS_CONNECT, 0, 0};
  bool m_haveLast = false;
  BOOL m_lastAnswer = TRUE;
};

namespace qjsbind {
// Interface objects are counted: an owned one gives back its reference.
template <>
struct Deleter<IHttpClient> {
  static void destroy(IHttpClient* p) { p->Release(); }
};
template <>
struct Deleter<HttpRequest> {
  static void destroy(HttpRequest* p) { p->DetachScript(); }
};
}  // namespace qjsbind

namespace {

HttpRequest* NewHttpRequest(ArgList& args) {
  // A non-string argument counts as an empty text.
  std::string url, method;
  ConvUtf8(args.context(), args[0].get(), url);
  ConvUtf8(args.context(), args[1].get(), method);
  return new HttpRequest(args.context(), url.c_str(), method.c_str());
}

// Accepts an HttpRequest (whose native object is a progress callback), or 0 for none.
void IHttpClient_SetDownloadCallback(IHttpClient* client, const OrNone<HttpRequest>& request) {
  client->SetDownloadCallback(request.get());
}

}  // namespace

void Exp_IHttpClient(Module* module) {
  JsClass<IHttpClient> k(module, "IHttpClient");
  k.NewClass(JsClass<IObjRef>::class_id_);
  k.AddFunc("SetDownloadCallback", &IHttpClient_SetDownloadCallback)
      .AddFunc("DownloadFile", &IHttpClient::DownloadFile)
      .AddFunc("GetErrorCode", &IHttpClient::GetErrorCode)
      .AddFunc("Request", &IHttpClient::Request)
      .AddFunc("GetHttpCode", &IHttpClient::GetHttpCode);
}

void Exp_HttpRequest(Module* module) {
  JsClass<HttpRequest> k(module, "HttpRequest");
  k.NewClass<&HttpRequest::Mark>(JsClass<IObjRef>::class_id_);
  k.AddFunc("SetHeader", &HttpRequest::SetHeader)
      .AddFunc("SetTimeout", &HttpRequest::SetTimeout)
      .AddFunc("Execute", &HttpRequest::Execute)
      .AddFunc("DownloadFile", &HttpRequest::DownloadFile)
      .AddFunc("SetOpaque", &HttpRequest::SetOpaque)
      .AddFunc("Cancel", &HttpRequest::Cancel)
      .AddGetSet("cbHandler", &HttpRequest::cbHandler)
      .AddGetSet("onResp", &HttpRequest::onResp)
      .AddGetSet("onError", &HttpRequest::onError)
      .AddGetSet("onProg", &HttpRequest::onProg);
  k.AddCtor<&NewHttpRequest>(1);  // records its script object, for keeping it while a run reports
}

void ExpFn_CreateHttpClient(Module* module) { ExportFunc(module, "CreateHttpClient", &CreateHttpClient); }
