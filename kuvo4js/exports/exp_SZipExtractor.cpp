// SZipExtractor: unpacks a whole zip or 7z archive into a folder on the application's worker task
// loop and reports begin, each file and the end through `onMsg` on the thread that started it.
//
// Threads: the worker reports plain numbers through runnables posted to the starting thread's
// message loop; script values are only touched there.
//
// Lifetime: the script object holds one reference, a queued or running extraction another. The
// finalizer frees the callbacks, drops pending reports, stops further ones and releases its
// reference; the last holder deletes the extractor, so collecting it never waits for the work.
#include <errno.h>
#include <kuvo4/kuvo4.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>

#include "exports.h"
#include "kuvo4js.h"
#include "qjsbind.h"

using namespace qjsbind;
using namespace KUVO;

void Exp_SZipExtractor(Module* module);

namespace {

// Opens an archive through the zip (type 0) or 7z (any other type) provider component.
IResProvider* OpenArchiveProvider(int type, const char* path, const char* password) {
  if (!path) return NULL;
  IObjRef* obj = NULL;
  BOOL ok = type == 0 ? g_comMgr.CreateInstance(COM_ZIPRESPROVIDER, "libarkfeed-zip", &obj)
                      : g_comMgr.CreateInstance(COM_7ZIPRESPROVIDER, "libarkfeed-7zip", &obj);
  if (!ok || !obj) {
    if (obj) obj->Release();
    return NULL;
  }
  IResProvider* provider = static_cast<IResProvider*>(obj);
  SStringA sysPath = SStrCpCvt::CvtA2A(SStringA(path), CP_UTF8, CP_ACP);
  ArchiveProviderParams params = {};
  params.type = 0;
  params.renderFactory = NULL;
  params.path = sysPath.c_str();
  params.password = password;
  if (!provider->Init((WPARAM)&params, 0)) {
    provider->Release();
    return NULL;
  }
  return provider;
}

// An entry name that stays inside the target folder: relative, without ".." components.
bool IsContainedPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // drive-qualified name
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool MakeFolders(const std::string& dir) {
  std::string cur;
  size_t pos = 0;
  while (pos <= dir.size()) {
    size_t end = dir.find('/', pos);
    if (end == std::string::npos) end = dir.size();
    cur.append(dir, pos, end - pos);
    if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    cur += '/';
    pos = end + 1;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void FreeScriptValue(JSRuntime* rt, Value& v) {
  JSContext* ctx = v.context();
  JSValue raw = v.release();
  if (ctx && rt) JS_FreeValueRT(rt, raw);
}

}  // namespace

class SZipExtractor {
 public:
  enum State { State_Begin = 0, State_Progress = 1, State_End = 2 };

  // The stored argument of the worker task: the folder, and a reference on the extractor held by
  // each copy of the task, so a task that the loop drops without running it gives it back.
  struct TaskArg {
    TaskArg(SZipExtractor* z, const char* d) : self(z), dest(d) { self->AddRef(); }
    TaskArg(const TaskArg& o) : self(o.self), dest(o.dest) { self->AddRef(); }
    TaskArg& operator=(const TaskArg&) = delete;
    ~TaskArg() { self->Release(); }
    operator const SStringA&() const { return dest; }
    SZipExtractor* self;
    SStringA dest;
  };

  explicit SZipExtractor(JSContext* ctx) : m_rt(JS_GetRuntime(ctx)) {}

  int Open(int type, const char* path, const char* password) {
    if (m_provider) return 0;  // the first archive stays
    m_provider = OpenArchiveProvider(type, path, password);
    return m_provider ? 1 : 0;
  }

  void ExtractTo(const char* dest) {
    // One extraction at a time: a second one would race the first over the same reports.
    if (m_running.load()) throw std::runtime_error("an extraction is already running");
    SApplication* app = SApplication::getSingletonPtr();
    IMessageLoop* loop = app ? app->GetMsgLoop(GetCurrentThreadId()) : NULL;
    if (loop) loop->AddRef();
    {
      std::lock_guard<std::mutex> guard(m_gate);
      if (m_loop) {
        // Reports queued for another thread's loop could never reach this script.
        if (m_loop != loop) m_loop->RemoveTasksForObject(this);
        m_loop->Release();
      }
      m_loop = loop;
    }
    ITaskLoop* tasks = app ? app->GetTaskLoop(0) : NULL;
    // Refused at once, with an end report and nothing extracted: no worker, no archive, no loop
    // to report to, or no target folder (an empty one would put the files below the root).
    if (!tasks || !m_provider || !m_loop || !dest || !*dest) {
      _OnExtractCallback(State_End, 0, 0);
      return;
    }
    m_running.store(true);
    SFunctor1<SZipExtractor, void (SZipExtractor::*)(const SStringA&), TaskArg> task(this, &SZipExtractor::_ExtractTo,
                                                                                     TaskArg(this, dest));
    long id = tasks->postTask(&task, FALSE, 0);
    if (id == -1) {
      m_running.store(false);
      _OnExtractCallback(State_End, 0, 0);
    }
  }

  // The worker task.
  void _ExtractTo(const SStringA& dest) {
    int count = 0;
    m_provider->EnumFile(&EnumFileCountCB, &count);
    PostReport(State_Begin, count, 0);
    ExtractContext ec;
    ec.self = this;
    ec.dest = dest.c_str();
    ec.total = count;
    if (!MakeFolders(ec.dest)) {
      ec.allWritten = false;
    } else {
      m_provider->EnumFile(&EnumFileExtractCB, &ec);
    }
    // Ended before the end report is posted: its callback may start the next extraction at once.
    m_running.store(false);
    // 1 only when every entry was written.
    PostReport(State_End, ec.index > 0 && ec.allWritten ? 1 : 0, 0);
  }

  // On the starting thread.
  void _OnExtractCallback(int state, int a, int b) {
    if (!m_attached || !onMsg.IsFunction()) return;
    AddRef();
    Value fn = onMsg, self = cbHandler;
    JSContext* ctx = fn.context();
    Context* c = Context::From(ctx);
    // Script values live on their context's thread only.
    if (c && c->creator_thread() == GetCurrentThreadId()) {
      Value argv[3] = {Value(ctx, JS_NewInt32(ctx, state)), Value(ctx, JS_NewInt32(ctx, a)),
                       Value(ctx, JS_NewInt32(ctx, b))};
      c->Call(self, fn, 3, argv);  // an exception is written out; the extraction goes on
    }
    Release();
  }

  void Mark(JS_MarkFunc* mark) {
    MarkValue(cbHandler, mark);
    MarkValue(onMsg, mark);
  }

  void DetachScript() {
    {
      std::lock_guard<std::mutex> guard(m_gate);
      m_attached = false;
      if (m_loop) m_loop->RemoveTasksForObject(this);
    }
    FreeScriptValue(m_rt, onMsg);
    FreeScriptValue(m_rt, cbHandler);
    Release();
  }

  Value cbHandler;
  Value onMsg;

 private:
  struct ExtractContext {
    SZipExtractor* self;
    std::string dest;
    int index = 0;
    int total = 0;
    int result = 0;
    bool allWritten = true;
  };

  ~SZipExtractor() {
    if (m_loop) {
      m_loop->RemoveTasksForObject(this);
      m_loop->Release();
    }
    if (m_provider) m_provider->Release();
  }

  void AddRef() { m_refs.fetch_add(1); }
  void Release() {
    if (m_refs.fetch_sub(1) == 1) delete this;
  }

  void PostReport(int state, int a, int b) {
    std::lock_guard<std::mutex> guard(m_gate);
    if (!m_attached || !m_loop) return;
    SFunctor3<SZipExtractor, void (SZipExtractor::*)(int, int, int), int, int, int> report(
        this, &SZipExtractor::_OnExtractCallback, state, a, b);
    m_loop->PostTask(&report);
  }

  static BOOL EnumFileCountCB(const char*, void* user) {
    ++*static_cast<int*>(user);
    return TRUE;
  }

  static BOOL EnumFileExtractCB(const char* name, void* user) {
    ExtractContext* ec = static_cast<ExtractContext*>(user);
    SZipExtractor* self = ec->self;
    ec->index++;
    int result = 0;
    std::string path = name ? name : "";
    for (char& ch : path)
      if (ch == '\\') ch = '/';
    if (IsContainedPath(path)) {
      size_t slash = path.rfind('/');
      if (slash != std::string::npos && !MkPath(path.substr(0, slash).c_str(), ec->dest.c_str())) {
        ec->result = 0;
        ec->allWritten = false;
        return FALSE;
      }
      result = self->WriteEntry(name, ec->dest + "/" + path);
    }
    if (!result) ec->allWritten = false;
    self->PostReport(State_Progress, ec->index, ec->total);
    ec->result = result;
    return result;
  }

  int WriteEntry(const char* name, const std::string& utf8Path) {
    unsigned long size = m_provider->GetRawBufferSize(NULL, name);
    SStringA file = SStrCpCvt::CvtA2A(SStringA(utf8Path.c_str()), CP_UTF8, CP_ACP);
    FILE* f = fopen(file.c_str(), "wb");
    if (!f) return 0;
    int result = 0;
    void* buf = malloc(size ? size : 1);
    if (buf) {
      if (m_provider->GetRawBuffer(NULL, name, buf, size)) result = fwrite(buf, 1, size, f) == size ? 1 : 0;
      free(buf);
    }
    if (fclose(f) != 0) result = 0;
    return result;
  }

  std::atomic<int> m_refs{1};
  IResProvider* m_provider = NULL;
  IMessageLoop* m_loop = NULL;
  JSRuntime* m_rt;
  std::atomic<bool> m_running{false};
  std::mutex m_gate;       // posting vs. detaching and loop changes
  bool m_attached = true;  // the script object still exists
};

namespace qjsbind {
template <>
struct Deleter<SZipExtractor> {
  static void destroy(SZipExtractor* p) { p->DetachScript(); }
};
}  // namespace qjsbind

namespace {

SZipExtractor* NewZipExtractor(ArgList& args) { return new SZipExtractor(args.context()); }

}  // namespace

void Exp_SZipExtractor(Module* module) {
  JsClass<SZipExtractor> k(module, "SZipExtractor");
  k.NewClass<&SZipExtractor::Mark>(0);
  k.AddFunc("Open", &SZipExtractor::Open)
      .AddFunc("ExtractTo", &SZipExtractor::ExtractTo)
      .AddGetSet("cbHandler", &SZipExtractor::cbHandler)
      .AddGetSet("onMsg", &SZipExtractor::onMsg);
  k.AddCtor<&NewZipExtractor>(0);
}
