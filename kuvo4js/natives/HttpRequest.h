// HttpRequest: a request that a script constructs with a URL and a method. It runs on the
// application's worker task loop (or synchronously without one) and reports its outcome and its
// progress to script callbacks on the thread that created it.
//
// Threads: script values are only touched on the creating thread. The worker carries plain data
// (result code, body text, progress figures) back through runnables posted to that thread's
// message loop.
//
// Lifetime: the script object holds one reference, a queued or running worker task another. While
// the outcome of a worker run is on its way, the request keeps its script object alive, so a
// request that nothing else refers to still reports. The finalizer gives up the script's side
// only; whichever side is last deletes the request, so it never waits for a transfer. The request
// keeps its HTTP client and the creating thread's message loop by a reference each, given back
// when it ends; the client holds the request (its progress callback) only while a transfer runs.
#pragma once

#include <kuvo4/kuvo4.h>

#include <atomic>
#include <map>
#include <string>

#include "qjsbind.h"

// A new client of the HTTP client component (one reference for the caller); NULL when the
// component is missing or makes nothing.
KUVO::IHttpClient* CreateHttpClient();

class HttpRequest : public KUVO::TObjRefImpl<KUVO::IHttpCallback>, public qjsbind::ScriptCallbacks<HttpRequest> {
 public:
  HttpRequest(JSContext* ctx, const char* url, const char* method);
  ~HttpRequest() override;

  void SetHeader(const char* key, const char* value);
  void SetTimeout(int a, int b, int c);
  int Execute() { return Run(""); }
  int DownloadFile(const char* path) { return Run(path ? path : ""); }
  void SetOpaque(int n) { m_opaque.store(n); }
  void Cancel();

  BOOL OnDownloadCallback(KUVO::DownloadState state, unsigned long first, unsigned long second) override;

  // The worker task.
  void _OnExecute(const KUVO::SStringA& path);
  // On the script thread: the outcome of a run, and a progress report of an asynchronous run.
  void _OnResult(int code, const KUVO::SStringA& body);
  int _OnDownloadCallback(KUVO::DownloadState state, unsigned long first, unsigned long second);

  // cbHandler is `this` of the callbacks, passed as it is.
  qjsbind::Value onResp;
  qjsbind::Value onError;
  qjsbind::Value onProg;

 private:
  KUVO::RequestType ReqType() const { return m_method == "get" ? KUVO::REQ_GET : KUVO::REQ_POST; }
  int Run(const char* path);
  int Transfer(const char* path, KUVO::SStringA* body);
  BOOL OnProg(KUVO::DownloadState state, unsigned long first, unsigned long second);
  template <class R>
  void Post(const R& runnable) {
    PostWhileAttached([&] {
      if (m_loop) m_loop->PostTask(&runnable);
    });
  }
  // The script object is gone (collected, or its runtime ended with the application): no outcome
  // can reach anyone, so a transfer still running stops instead of holding the worker, and the
  // application's end, until its time-out.
  void DropQueuedReports() override {
    m_cancel.store(true);
    if (m_loop) m_loop->RemoveTasksForObject(this);
  }

  KUVO::IHttpClient* m_client;
  std::string m_url;
  std::string m_method;
  std::map<std::string, std::string> m_headers;  // byte-wise key order
  KUVO::IMessageLoop* m_loop = NULL;
  std::atomic<bool> m_async{false};
  std::atomic<bool> m_cancel{false};
  int m_timeouts[3] = {1000, 1000, 1000};
  std::atomic<int> m_opaque{0};
  HANDLE m_endEvent = NULL;  // made by the first Cancel that has to wait
  std::atomic<bool> m_cancelWaiting{false};
  std::atomic<bool> m_wantProgress{false};  // the script had a progress callback when the run began
  std::atomic<bool> m_running{false};
  // Script thread only.
  bool m_outstanding = false;  // a worker run that Cancel has not waited for
  bool m_undelivered = false;  // a worker run whose outcome has not run yet
  // The last progress report of the current run (thread of the transfer).
  struct Progress {
    KUVO::DownloadState state;
    unsigned long first, second;
  } m_last = {KUVO::DS_CONNECT, 0, 0};
  bool m_haveLast = false;
  BOOL m_lastAnswer = TRUE;
};
