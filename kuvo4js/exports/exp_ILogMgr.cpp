// Script classes ILogMgr and JsLogFileBuilder, and the module function CreateLogMgr.
//
// JsLogFileBuilder lets a script name the log files: the log manager calls buildOutputFile, which
// asks the script callback onBuildOutputFile. Script values are used on the script thread only;
// called from any other thread the builder answers FALSE without touching them.
//
// Lifetime: the script object holds one reference, the log manager another. The finalizer gives up
// the script's side only (callbacks freed, own script object forgotten) and releases its
// reference; a builder whose script object is gone answers FALSE.
#include <kuvo4/kuvo4.h>

#include <atomic>
#include <string>

#include "exports.h"
#include "kuvo4js.h"
#include "qjsbind.h"

using namespace qjsbind;
using namespace KUVO;

void Exp_ILogMgr(Module* module);
void ExpFn_CreateLogMgr(Module* module);

// A new log manager of the log component (one reference for the caller); NULL when the component
// is missing or makes nothing.
ILogMgr* CreateLogMgr() {
  IObjRef* obj = NULL;
  BOOL ok = g_comMgr.CreateInstance(COM_LOG4Z, "libscrivo", &obj);
  if (!ok && obj) {
    obj->Release();
    obj = NULL;
  }
  return static_cast<ILogMgr*>(obj);
}

class JsLogFileBuilder : public TObjRefImpl<IOutputFileBuilder>, public JsThisOwner {
 public:
  explicit JsLogFileBuilder(JSContext* ctx) : m_rt(JS_GetRuntime(ctx)) {
    Context* c = Context::From(ctx);
    m_scriptThread = c ? c->creator_thread() : GetCurrentThreadId();
  }

  ~JsLogFileBuilder() override {
    // Normally DetachScript has emptied these already.
    Free(onBuildOutputFile);
    Free(cbHandler);
    jsThis.release();
  }

  BOOL buildOutputFile(char* pszFileName, int nLen, const char* pszLogName, unsigned long pid,
                       int nFileIndex) const override {
    if (!m_attached.load() || GetCurrentThreadId() != m_scriptThread) return FALSE;
    if (!onBuildOutputFile.IsFunction() || !pszFileName || nLen <= 0) return FALSE;
    Context* c = Context::From(onBuildOutputFile.context());
    if (!c) return FALSE;
    JSContext* ctx = c->context();
    auto* self = const_cast<JsLogFileBuilder*>(this);
    self->AddRef();  // the callback may drop the script object
    // Copies: the callback may replace either property while it runs.
    Value fn = onBuildOutputFile;
    Value thisObj = *GetJsThis();
    Value argv[3] = {Value(ctx, JS_NewString(ctx, pszLogName ? pszLogName : "")), Value(ctx, JS_NewBigUint64(ctx, pid)),
                     Value(ctx, JS_NewInt32(ctx, nFileIndex))};
    Value r = c->Call(thisObj, fn, 3, argv);  // an exception is written out there
    BOOL done = FALSE;
    std::string name;
    if (!r.IsException() && r.IsString() && ConvUtf8(ctx, r.get(), name) && name.size() < (size_t)nLen) {
      memcpy(pszFileName, name.c_str(), name.size() + 1);
      done = TRUE;
    }
    self->Release();
    return done;
  }

  const Value* GetJsThis() const override { return cbHandler.IsObject() ? &cbHandler : &jsThis; }

  void Mark(JS_MarkFunc* mark) {
    MarkValue(cbHandler, mark);
    MarkValue(onBuildOutputFile, mark);
  }

  // The finalizer's part: give up everything that belongs to the script, then its reference.
  void DetachScript() {
    m_attached.store(false);
    Free(onBuildOutputFile);
    Free(cbHandler);
    jsThis.release();
    Release();
  }

  Value cbHandler;
  Value onBuildOutputFile;

 private:
  // Frees through the runtime, which outlives every context.
  void Free(Value& v) {
    bool held = v.context() != NULL;
    JSValue raw = v.release();
    if (held && m_rt) JS_FreeValueRT(m_rt, raw);
  }

  JSRuntime* m_rt;
  DWORD m_scriptThread;
  std::atomic<bool> m_attached{true};
};

namespace qjsbind {
// Interface objects are counted: an owned one gives back its reference.
template <>
struct Deleter<ILogMgr> {
  static void destroy(ILogMgr* p) { p->Release(); }
};
template <>
struct Deleter<JsLogFileBuilder> {
  static void destroy(JsLogFileBuilder* p) { p->DetachScript(); }
};
}  // namespace qjsbind

namespace {

JsLogFileBuilder* NewLogFileBuilder(ArgList& args) { return new JsLogFileBuilder(args.context()); }

// Takes a JsLogFileBuilder, or 0 to remove the builder. Anything else would be called later as a
// builder, so it is refused.
void ILogMgr_setOutputFileBuilder(ILogMgr* mgr, const OrNone<JsLogFileBuilder>& builder) {
  mgr->setOutputFileBuilder(builder.get());
}

}  // namespace

void Exp_ILogMgr(Module* module) {
  {
    JsClass<ILogMgr> k(module, "ILogMgr");
    k.NewClass(JsClass<IObjRef>::class_id_);
    k.AddFunc("config", &ILogMgr::config)
        .AddFunc("configFromString", &ILogMgr::configFromString)
        .AddFunc("start", &ILogMgr::start)
        .AddFunc("stop", &ILogMgr::stop)
        .AddFunc("isLoggerEnable", &ILogMgr::isLoggerEnable)
        .AddFunc("enableLogger", &ILogMgr::enableLogger)
        .AddFunc("setLoggerName", &ILogMgr::setLoggerName)
        .AddFunc("setLoggerPath", &ILogMgr::setLoggerPath)
        .AddFunc("setLoggerLevel", &ILogMgr::setLoggerLevel)
        .AddFunc("setLoggerFileLine", &ILogMgr::setLoggerFileLine)
        .AddFunc("setLoggerDisplay", &ILogMgr::setLoggerDisplay)
        .AddFunc("setLoggerOutFile", &ILogMgr::setLoggerOutFile)
        .AddFunc("setLoggerLimitsize", &ILogMgr::setLoggerLimitsize)
        .AddFunc("setOutputFileBuilder", &ILogMgr_setOutputFileBuilder);
  }
  {
    JsClass<JsLogFileBuilder> k(module, "JsLogFileBuilder");
    k.NewClass<&JsLogFileBuilder::Mark>(JsClass<IObjRef>::class_id_);
    k.AddGetSet("cbHandler", &JsLogFileBuilder::cbHandler)
        .AddGetSet("onBuildOutputFile", &JsLogFileBuilder::onBuildOutputFile);
    k.AddCtor<&NewLogFileBuilder>(1);
  }
}

void ExpFn_CreateLogMgr(Module* module) { ExportFunc(module, "CreateLogMgr", &CreateLogMgr); }
