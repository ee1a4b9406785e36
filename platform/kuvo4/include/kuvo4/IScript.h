// The script component as the framework sees it.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

struct IScriptModule : public IObjRef {
  virtual void* GetScriptEngine() = 0;
  virtual const char* getIdentifierString() const = 0;
  virtual BOOL executeScriptFile(const char* pszScriptFileName) = 0;
  virtual BOOL executeScriptBuffer(const char* buff, unsigned long sz) = 0;
  // Calls the global script function `pszHandlerName` with the event.
  virtual BOOL executeScriptedEventHandler(const char* pszHandlerName, IEvtArgs* pEvt) = 0;
  virtual int executeMain(void* hInst, const char* pszWorkDir, const char* pszArgs) = 0;
  virtual void* getIdleHandler() = 0;
};

struct IScriptFactory : public IObjRef {
  virtual HRESULT CreateScriptModule(IScriptModule** ppScriptModule) = 0;
};

}  // namespace KUVO
