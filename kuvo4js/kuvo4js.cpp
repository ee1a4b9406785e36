// The script factory, the script module and the registration of module "kuvo4".
#include "kuvo4js.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "exports/exports.h"
#include "host_loop.h"
#include "printer.h"
#include "qjsevents.h"
#include "quickjs-libc.h"

namespace KUVO {

namespace {

const char kIdentifier[] = "kuvo4.script.js";

void* HandleFromFd(int fd, int events) { return MarploHandleFromFd(fd, events); }
void ReleaseHandle(void* h) { CloseHandle(h); }

// The engine's descriptors become wait handles of the platform, so the message loop's wait covers
// them together with window input.
const qjsloop::HandleOps kHandleOps = {&HandleFromFd, &ReleaseHandle};

typedef void (*ExpFunc)(qjsbind::Module*);

struct ExpEntry {
  const char* name;
  ExpFunc fn;
};

// The fixed order of the registrations (families.def): every parent class before its children.
const ExpEntry* ExportTable(size_t* count) {
  static const ExpEntry table[] = {
#define KUVO_FAMILY(name) {#name, name},
#include "exports/families.def"
  };
  *count = sizeof(table) / sizeof(table[0]);
  return table;
}

// Room made at once for what registering "kuvo4" adds, so that the engine's tables are not grown
// and copied step by step: about a hundred classes of the families, the event classes (made at
// their first cast) and a few hundred exports. More may still follow; a class that does not come
// costs its empty entry, an export its untouched room.
const int kFamilyClasses = 112;
const int kEventClasses = 0
#define KUVO_EVENT(cls, id, name, fields) +1
#include <kuvo4/SEvents.def>
    ;
const size_t kExports = 360;

// Registering "kuvo4" makes thousands of objects that all stay (prototypes, methods,
// constructors): a collection in the middle of it walks them and frees nothing. Collections wait
// until the registration ends; the next one comes once the heap has grown past this size, after
// which the engine paces them by itself.
const size_t kGcThresholdAfterRegistration = 4 * 1024 * 1024;

class NoCollectionWhileRegistering {
 public:
  explicit NoCollectionWhileRegistering(JSContext* ctx) : m_rt(JS_GetRuntime(ctx)) {
    JS_SetGCThreshold(m_rt, SIZE_MAX);
  }
  ~NoCollectionWhileRegistering() { JS_SetGCThreshold(m_rt, kGcThresholdAfterRegistration); }
  NoCollectionWhileRegistering(const NoCollectionWhileRegistering&) = delete;
  NoCollectionWhileRegistering& operator=(const NoCollectionWhileRegistering&) = delete;

 private:
  JSRuntime* m_rt;
};

// The debug log callback points into this library: it must not outlive it.
struct UnloadGuard {
  ~UnloadGuard() {
    if (SLog::getLogCallback() == &DebugLogCallback) SLog::setLogCallback(NULL);
  }
} g_unloadGuard;

// The whole file behind `fd`, terminated, in a malloc'd buffer of `*size` bytes (NULL when it cannot
// be read). A regular file costs one fstat and, while it keeps its size, one read: asking for a byte
// more than the size shows the end without a second read. A device gives as much as its size says
// (none for most), so an endless one cannot fill memory; folders, pipes and sockets are refused.
char* ReadWholeFile(int fd, size_t* size) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 0) return NULL;
  const bool regular = S_ISREG(st.st_mode);
  if (!regular && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode)) return NULL;
  const size_t expected = static_cast<size_t>(st.st_size);
  size_t cap = regular ? expected + 1 : expected, got = 0;
  char* buf = static_cast<char*>(malloc(cap + 1));
  while (buf) {
    ssize_t n = read(fd, buf + got, cap - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got += static_cast<size_t>(n);
    if (n == 0 || got == (regular ? expected : cap)) {
      buf[got] = 0;
      *size = got;
      return buf;
    }
    if (got < cap) continue;
    char* bigger = static_cast<char*>(realloc(buf, cap * 2 + 1));  // the file grew meanwhile
    if (!bigger) break;
    buf = bigger;
    cap *= 2;
  }
  free(buf);
  return NULL;
}

}  // namespace

SComMgr2 g_comMgr;

ITaskLoop* TaskLoopCreator() {
  IObjRef* obj = NULL;
  SStringA path = g_comMgr.GetDllPath();
  path += "libjobwheel";
  g_comMgr.Loader(COM_TASKLOOP).CreateInstance(path.c_str(), &obj, "SCreateInstance");
  return static_cast<ITaskLoop*>(obj);
}

bool FlushPendingException(qjsbind::Context* context) {
  JSContext* ctx = context ? context->context() : NULL;
  if (!ctx) return false;
  JSValue e = JS_GetException(ctx);
  if (JS_IsNull(e)) return false;
  std::string text = qjsbind::JsValueToText(ctx, e);
  JS_FreeValue(ctx, e);
  context->Print(text.c_str(), static_cast<int>(text.size()));
  return true;
}

BOOL ExportKuvo(qjsbind::Context* context) {
  if (!context || !context->context()) return FALSE;
  NoCollectionWhileRegistering noCollection(context->context());
  qjsbind::Module* module = context->NewModule("kuvo4");
  if (!module) return FALSE;
  JS_ReserveClasses(JS_GetRuntime(context->context()), kFamilyClasses + kEventClasses);
  module->Reserve(kExports);
  size_t count = 0;
  const ExpEntry* table = ExportTable(&count);
  for (size_t i = 0; i < count; i++) {
    try {
      table[i].fn(module);
    } catch (const std::exception& e) {
      SLOG("kuvo4js", LOG_LEVEL_ERROR) << table[i].name << " failed: " << e.what();
    } catch (...) {
      SLOG("kuvo4js", LOG_LEVEL_ERROR) << table[i].name << " failed";
    }
    FlushPendingException(context);
  }
  return TRUE;
}

// ---- SScriptFactory ---------------------------------------------------------------------------

SScriptFactory::SScriptFactory() : m_runtime(new qjsbind::Runtime()) {
  JSRuntime* rt = m_runtime->get();
  qjsloop::SetHandleOps(&kHandleOps);
  if (!rt) return;
  JS_SetModuleLoaderFunc(rt, NULL, js_module_loader, NULL);
  JS_SetModuleUnloaderFunc(rt, js_module_unloader, NULL);
  js_std_init_handlers(rt);
  qjsloop::HostLoop::Attach(rt);
  JS_SetHostPromiseRejectionTracker(rt, &qjsbind::Runtime::PromiseRejectionTracker, NULL);
}

SScriptFactory::~SScriptFactory() {
  qjsloop::SetPrinter(NULL);
  if (m_runtime) {
    if (m_runtime->get()) js_std_free_handlers(m_runtime->get());
    delete m_runtime;
    m_runtime = NULL;
  }
}

HRESULT SScriptFactory::CreateScriptModule(IScriptModule** ppScriptModule) {
  if (!ppScriptModule) return E_INVALIDARG;
  *ppScriptModule = new Kuvo4Js(m_runtime, this);
  return S_OK;
}

// ---- Kuvo4Js ------------------------------------------------------------------------------------

Kuvo4Js::Kuvo4Js(qjsbind::Runtime* runtime, IScriptFactory* factory)
    : m_factory(factory), m_context(new qjsbind::Context(runtime)), m_msgLoop(NULL) {
  if (m_factory) m_factory->AddRef();
  m_context->SetPrinter(&kuvo4js_printer);
  qjsloop::SetPrinter(&kuvo4js_printer);
  if (m_context->context()) ExportKuvo(m_context);
}

Kuvo4Js::~Kuvo4Js() {
  if (m_msgLoop) {
    m_msgLoop->Detach();
    m_msgLoop->Release();
    m_msgLoop = NULL;
  }
  delete m_context;
  if (m_factory) m_factory->Release();
}

void* Kuvo4Js::GetScriptEngine() { return m_context; }

const char* Kuvo4Js::getIdentifierString() const { return kIdentifier; }

void* Kuvo4Js::getIdleHandler() { return NULL; }

BOOL Kuvo4Js::executeScriptFile(const char* pszScriptFileName) {
  JSContext* ctx = m_context->context();
  if (!ctx || !pszScriptFileName) return FALSE;
  SStringW path = SStrCpCvt::CvtA2W(SStringA(pszScriptFileName), CP_UTF8);
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return FALSE;
  size_t got = 0;
  char* buf = ReadWholeFile(fileno(f), &got);
  fclose(f);
  if (!buf) return FALSE;

  if (path.EndsWith(L"bjs", FALSE)) {
    // Byte code goes through the binding's loader: a broken file is a failed start, never an exit
    // from inside the engine.
    bool ok = m_context->LoadByteCode(reinterpret_cast<const unsigned char*>(buf), got);
    free(buf);
    FlushPendingException(m_context);
    return ok ? TRUE : FALSE;
  }

  size_t len = got > 0 ? got : strlen(buf);
  JSValue r = JS_Eval(ctx, buf, len, pszScriptFileName, JS_EVAL_TYPE_MODULE);
  free(buf);
  if (JS_IsException(r)) {
    m_context->DumpError();
    return FALSE;
  }
  JS_FreeValue(ctx, r);
  return TRUE;
}

BOOL Kuvo4Js::executeScriptBuffer(const char* buff, unsigned long sz) {
  JSContext* ctx = m_context->context();
  if (!ctx || !buff) return FALSE;
  int32_t len = static_cast<int32_t>(sz);
  // The parser needs a terminated text, which the caller's buffer need not be.
  std::string text = len < 1 ? std::string(buff) : std::string(buff, static_cast<size_t>(len));
  JSValue r = JS_Eval(ctx, text.c_str(), text.size(), "<eval>", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_STRICT);
  if (JS_IsException(r)) {
    // Nothing may stay pending in the context: the next caller would inherit it.
    m_context->DumpError();
    return FALSE;
  }
  JS_FreeValue(ctx, r);
  return TRUE;
}

BOOL Kuvo4Js::executeScriptedEventHandler(const char* pszHandlerName, IEvtArgs* pEvt) {
  JSContext* ctx = m_context->context();
  // Not while the collector finalizes a script object (a window ended by it raises events).
  if (!ctx || qjsbind::FinalizingScope::Active()) return FALSE;
  const char* name = pszHandlerName ? pszHandlerName : "";
  qjsbind::Value global(ctx, JS_GetGlobalObject(ctx));
  JSAtom atom = JS_NewAtom(ctx, name);
  int has = JS_HasProperty(ctx, global.get(), atom);
  JS_FreeAtom(ctx, atom);
  if (has < 0) FlushPendingException(m_context);
  if (has <= 0) {
    SLOG("qjs_log", LOG_LEVEL_ERROR) << "global this has no object named as " << name;
    return FALSE;
  }
  qjsbind::Value func = global.GetProperty(name);
  if (func.IsException()) FlushPendingException(m_context);
  if (!func.IsFunction()) {
    SLOG("qjs_log", LOG_LEVEL_ERROR) << name << " is not function in global this";
    return FALSE;
  }
  // The event is lent to the handler for the length of the call: an IEvtArgs object once that
  // class is registered, its address before, and 0 for none.
  qjsbind::EventDelivery delivery(m_context->context(), pEvt);
  qjsbind::Value arg = qjsbind::NewValue<IEvtArgs>(*m_context, pEvt);
  if (arg.IsException()) {
    m_context->DumpError();
    return FALSE;
  }
  qjsbind::Value r = m_context->Call(global, func, 1, &arg);
  return r.IsException() ? FALSE : TRUE;
}

int Kuvo4Js::executeMain(void* hInst, const char* pszWorkDir, const char* pszArgs) {
  JSContext* ctx = m_context->context();
  if (!ctx) return -1;
  JSValue args[3] = {
      JS_NewBigUint64(ctx, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(hInst))),
      JS_NewString(ctx, pszWorkDir ? pszWorkDir : ""),
      JS_NewString(ctx, pszArgs ? pszArgs : ""),
  };
  SApplication* app = SApplication::getSingletonPtr();

  char flag[500];
  if (GetEnvironmentVariableA("QUICKJS_DEBUG_ADDRESS", flag, sizeof(flag)) != 0)
    SLog::setLogCallback(&DebugLogCallback);

  if (app) {
    QjsMsgLoop* loop = new QjsMsgLoop(m_context);
    app->AddMsgLoop(loop, TRUE);
    if (m_msgLoop) {
      m_msgLoop->Detach();
      m_msgLoop->Release();
    }
    m_msgLoop = loop;  // the creation reference: lets the module cut the loop off when it goes
    app->SetTaskLoopCreator(&TaskLoopCreator);
    app->CreateTaskLoop(1, 0, 1);
  }

  JSValue global = JS_GetGlobalObject(ctx);
  JSAtom atom = JS_NewAtom(ctx, "main");
  JSValue r = JS_Invoke(ctx, global, atom, 3, args);
  JS_FreeAtom(ctx, atom);
  JS_FreeValue(ctx, global);
  for (JSValue& a : args) JS_FreeValue(ctx, a);

  int code = 0;
  if (JS_IsException(r)) {
    m_context->DumpError();
    return -1;
  }
  if (JS_VALUE_GET_TAG(r) == JS_TAG_BIG_INT) {
    int64_t v = 0;
    if (JS_ToBigInt64(ctx, &v, r) == 0)
      code = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    else
      FlushPendingException(m_context);
  } else {
    int32_t v = 0;
    if (JS_ToInt32(ctx, &v, r) == 0)
      code = v;
    else
      FlushPendingException(m_context);  // a throwing valueOf: written, result 0
  }
  JS_FreeValue(ctx, r);
  return code;
}

// ---- QjsMsgLoop ---------------------------------------------------------------------------------

QjsMsgLoop::QjsMsgLoop(qjsbind::Context* context, IMessageLoop* pParentLoop)
    : SMessageLoop(pParentLoop),
      m_context(context),
      m_loop(context && context->context() ? qjsloop::HostLoop::Attach(JS_GetRuntime(context->context())) : NULL) {}

BOOL QjsMsgLoop::WaitMsg() {
  RunIdle();
  if (IsQuitting()) return FALSE;
  JSContext* ctx = m_context && m_loop ? m_context->context() : NULL;
  if (!ctx) {
    if (ReadyToBlock()) MsgWaitForMultipleObjects(0, NULL, FALSE, INFINITE, QS_ALLINPUT);
    return TRUE;
  }
  // The usual turn of a busy script: engine work is due and nothing but the engine's wake-up is
  // watched, so it is served with no wait list and no wait. The loop looked at the thread's queue
  // just before, and looks again after this turn.
  qjsloop::HostLoop* const loop = m_loop;
  if (loop->ServeDueWork(ctx)) return FALSE;
  enum { kMaxHandles = 63 };    // the platform's limit for a wait that also watches input
  HANDLE handles[kMaxHandles];  // the first n are filled in
  int timeoutMs = -1;
  int n = loop->PrepareWaitList(handles, kMaxHandles, &timeoutMs);
  if (timeoutMs == 0 && n <= 1) {
    // Due work as above, with a list made anew (the first turn, or the engine's handlers changed).
    loop->HandleWaitResult(ctx, qjsloop::kWaitTimedOut);
    return FALSE;
  }
  if (!ReadyToBlock()) return TRUE;  // tasks came meanwhile: the caller runs them
  DWORD r = MsgWaitForMultipleObjects(static_cast<DWORD>(n), handles, FALSE, static_cast<DWORD>(timeoutMs), QS_ALLINPUT);
  if (r == WAIT_TIMEOUT || r < static_cast<DWORD>(n)) {
    loop->HandleWaitResult(ctx, static_cast<int>(r));
    return FALSE;
  }
  return TRUE;
}

}  // namespace KUVO

// ---- component entries ------------------------------------------------------------------------

extern "C" BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new KUVO::SScriptFactory();
  return TRUE;
}

extern "C" BOOL Kuvo4Js_SCreateInstance(IObjRef** ppObj) { return SCreateInstance(ppObj); }

// The launcher's word that the process ends after the teardown it is about to do.
extern "C" __attribute__((visibility("default"))) void Kuvo4Js_ProcessEnds() { qjsbind::Runtime::ProcessEnds(); }
