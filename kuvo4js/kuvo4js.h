// The script component: the script factory (owner of the engine runtime), the script module
// (owner of one engine context with module "kuvo4"), the message loop that serves the engine
// inside the framework's loop, and the component manager of the library.
#pragma once

#include <kuvo4/kuvo4.h>

#include "SComMgr.h"
#include "qjsbind.h"

#define KUVO4JS_API __attribute__((visibility("default")))

namespace qjsloop {
class HostLoop;
}  // namespace qjsloop

namespace KUVO {

class QjsMsgLoop;

class KUVO4JS_API SScriptFactory : public TObjRefImpl<IScriptFactory> {
 public:
  SScriptFactory();
  ~SScriptFactory() override;

  HRESULT CreateScriptModule(IScriptModule** ppScriptModule) override;

  qjsbind::Runtime* GetRuntime() const { return m_runtime; }

 private:
  qjsbind::Runtime* m_runtime;
};

class KUVO4JS_API Kuvo4Js : public TObjRefImpl<IScriptModule> {
 public:
  // `factory`, the owner of the runtime, is held as long as the module: a script cannot end the
  // runtime it runs on (the application's SetScriptFactory(0)).
  explicit Kuvo4Js(qjsbind::Runtime* runtime, IScriptFactory* factory = NULL);
  ~Kuvo4Js() override;

  void* GetScriptEngine() override;
  const char* getIdentifierString() const override;
  BOOL executeScriptFile(const char* pszScriptFileName) override;
  BOOL executeScriptBuffer(const char* buff, unsigned long sz) override;
  BOOL executeScriptedEventHandler(const char* pszHandlerName, IEvtArgs* pEvt) override;
  int executeMain(void* hInst, const char* pszWorkDir, const char* pszArgs) override;
  void* getIdleHandler() override;

 private:
  IScriptFactory* m_factory;
  qjsbind::Context* m_context;
  // The loop made by executeMain; kept so it can be cut off from the context when the module goes
  // while the application still holds the loop.
  QjsMsgLoop* m_msgLoop;
};

// The framework's message loop with one change: its wait also serves the engine (timers, promise
// jobs, watched descriptors, worker messages).
class KUVO4JS_API QjsMsgLoop : public SMessageLoop {
 public:
  explicit QjsMsgLoop(qjsbind::Context* context, IMessageLoop* pParentLoop = NULL);

  BOOL WaitMsg() override;

  // Cuts the loop off from its script context; afterwards it waits for window input only.
  void Detach() { m_context = NULL; }

 private:
  qjsbind::Context* m_context;
  qjsloop::HostLoop* m_loop;  // the engine's loop of the context's runtime
};

// Fills module "kuvo4" of the context with every registered class, function and constant.
KUVO4JS_API BOOL ExportKuvo(qjsbind::Context* context);

// The component manager of the library (loaders of the components that scripts create).
KUVO4JS_API extern SComMgr2 g_comMgr;

// Creator of the application's worker task loop ("libjobwheel", loader 7); NULL when missing.
KUVO4JS_API ITaskLoop* TaskLoopCreator();

// A new object of the run-time component of loader `slot` (library `name` in the loaders' folder)
// with one reference for the caller; NULL when the component is missing or reports failure.
template <class I>
I* NewComponentObject(int slot, const char* name) {
  IObjRef* obj = NULL;
  if (!g_comMgr.CreateInstance(slot, name, &obj) && obj) {
    obj->Release();  // an entry that reports failure hands out nothing, even if it stored an object
    obj = NULL;
  }
  return static_cast<I*>(obj);
}

}  // namespace KUVO

extern "C" {
KUVO4JS_API BOOL SCreateInstance(IObjRef** ppObj);
KUVO4JS_API BOOL Kuvo4Js_SCreateInstance(IObjRef** ppObj);
// The one sink of script output and script error texts: framework log records, tag "qjs".
KUVO4JS_API void kuvo4js_printer(const char* text, int length);
}
