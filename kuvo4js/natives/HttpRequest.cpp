#include "HttpRequest.h"

#include "kuvo4js.h"

using namespace KUVO;

IHttpClient* CreateHttpClient() { return NewComponentObject<IHttpClient>(COM_HTTPCLIENT, "libfetchkit"); }

HttpRequest::HttpRequest(JSContext* ctx, const char* url, const char* method)
    : ScriptCallbacks(ctx, qjsbind::CallbackThis::kHandler, {&onResp, &onError, &onProg}),
      m_client(CreateHttpClient()),
      m_url(url ? url : ""),
      m_method(method ? method : "") {
  SApplication* app = SApplication::getSingletonPtr();
  m_loop = app ? app->GetMsgLoop(GetCurrentThreadId()) : NULL;
  if (m_loop) m_loop->AddRef();
}

HttpRequest::~HttpRequest() {
  // Only reached once the script side is gone and no worker task holds the request.
  if (m_endEvent) CloseHandle(m_endEvent);
  if (m_loop) {
    m_loop->RemoveTasksForObject(this);
    m_loop->Release();
  }
  if (m_client) m_client->Release();
}

void HttpRequest::SetHeader(const char* key, const char* value) { m_headers[key ? key : ""] = value ? value : ""; }

void HttpRequest::SetTimeout(int a, int b, int c) {
  m_timeouts[0] = a;
  m_timeouts[1] = b;
  m_timeouts[2] = c;
}

void HttpRequest::Cancel() {
  if (!m_outstanding) return;
  m_cancel.store(true);
  // The worker signals the end only while someone waits for it, so a run that nobody cancels
  // costs no event.
  if (!m_endEvent) m_endEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
  if (m_endEvent) {
    ResetEvent(m_endEvent);  // a signal left over from an earlier run
    m_cancelWaiting.store(true);
    while (m_running.load()) WaitForSingleObject(m_endEvent, INFINITE);
    m_cancelWaiting.store(false);
  } else {
    while (m_running.load()) Sleep(1);
  }
  m_outstanding = false;
}

BOOL HttpRequest::OnDownloadCallback(DownloadState state, unsigned long first, unsigned long second) {
  // A report that repeats the previous one (a stalled transfer) only asks whether to go on.
  bool repeated = m_haveLast && state == m_last.state && first == m_last.first && second == m_last.second;
  m_haveLast = true;
  m_last = {state, first, second};
  if (!m_async.load()) {
    if (!repeated) m_lastAnswer = OnProg(state, first, second);
    return m_lastAnswer;
  }
  if (m_cancel.load()) return FALSE;
  // Without a progress callback a report would only wake the script thread for nothing.
  if (repeated || !m_wantProgress.load()) return TRUE;
  Post(SFunctor3<HttpRequest, int (HttpRequest::*)(DownloadState, unsigned long, unsigned long), DownloadState,
                 unsigned long, unsigned long>(this, &HttpRequest::_OnDownloadCallback, state, first, second));
  return TRUE;
}

int HttpRequest::Transfer(const char* path, SStringA* body) {
  if (*path) return m_client->DownloadFile(m_url.c_str(), path);
  return m_client->Request(body, m_url.c_str(), ReqType(), NULL, NULL);
}

void HttpRequest::_OnExecute(const SStringA& path) {
  // The client counts the callback it holds: set here rather than when posting, so a task that
  // the loop drops unrun leaves no reference behind.
  m_client->SetDownloadCallback(this);
  SStringA body;
  int code = Transfer(path.c_str(), &body);
  m_client->SetDownloadCallback(NULL);
  // Ended before the outcome is posted: the outcome's callback may start the next run at once.
  m_running.exchange(false);
  if (m_cancelWaiting.load()) SetEvent(m_endEvent);
  if (!path.IsEmpty()) {
    static const char kEmpty[] = "";
    Post(SFunctor2<HttpRequest, void (HttpRequest::*)(int, const SStringA&), int, const char*>(
        this, &HttpRequest::_OnResult, code, kEmpty));
  } else {
    Post(SFunctor2<HttpRequest, void (HttpRequest::*)(int, const SStringA&), int, SStringA>(
        this, &HttpRequest::_OnResult, code, body));
  }
}

void HttpRequest::_OnResult(int code, const SStringA& body) {
  m_undelivered = false;
  if (!attached()) return;
  // The script object lives through the callback; the hold goes first, as the callback may start
  // the next run.
  qjsbind::Value keep = LetGoScriptObject();
  if (code) {
    int status = m_client->GetHttpCode();
    Invoke(onResp, m_opaque.load(), status, body);
  } else {
    Invoke(onError, m_opaque.load(), static_cast<int>(m_client->GetErrorCode()));
  }
}

int HttpRequest::_OnDownloadCallback(DownloadState state, unsigned long first, unsigned long second) {
  if (!attached()) return 0;
  OnProg(state, first, second);
  return 1;
}

BOOL HttpRequest::OnProg(DownloadState state, unsigned long first, unsigned long second) {
  qjsbind::Reply r = Invoke(onProg, m_opaque.load(), static_cast<int>(state), first, second);
  if (!r.called()) return TRUE;
  return r.Truthy() ? TRUE : FALSE;
}

int HttpRequest::Run(const char* path) {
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
    m_wantProgress.store(onProg.IsFunction());
    m_running.exchange(true);
    SFunctor1<HttpRequest, void (HttpRequest::*)(const SStringA&), TaskArg<SStringA>> task(
        this, &HttpRequest::_OnExecute, TaskArg<SStringA>(this, SStringA(path)));
    long id = tasks->postTask(&task, FALSE, 0);
    if (id == -1) {
      m_running.exchange(false);
      return 0;
    }
    m_outstanding = true;
    m_undelivered = true;
    KeepScriptObject();
    return 1;
  }

  m_async.store(false);
  m_running.exchange(true);
  AddRef();
  m_client->SetDownloadCallback(this);
  SStringA body;
  int code = Transfer(path, &body);
  m_client->SetDownloadCallback(NULL);
  m_running.exchange(false);
  _OnResult(code, *path ? SStringA() : body);
  Release();
  return 1;
}
