// The framework factory: makes applications, windows, strings, documents, providers, slots,
// menus, timers and animator groups. Every create hands one reference to the caller (strings are
// not counted: free them with DestroyStringA/W); NULL on failure.
#pragma once
#include "IAnimatorGroup.h"
#include "IApplication.h"
#include "IHostWnd.h"
#include "IMenu.h"
#include "ITimer.h"

namespace KUVO {

struct IKuvoFactory : public IObjRef {
  virtual IApplication* CreateApp(IRenderFactory* pRendFac, HMODULE hInst, const char* pszHostClassName = "KUVOHOST",
                                  BOOL bImeApp = FALSE) = 0;
  virtual INativeWnd* CreateNativeWnd() = 0;
  virtual IHostWnd* CreateHostWnd(const char* pszResID = NULL) = 0;
  virtual IHostDialog* CreateHostDialog(const char* pszResID = NULL) = 0;
  virtual IStringA* CreateStringA(const char* pSrc) = 0;
  virtual IStringW* CreateStringW(const wchar_t* pSrc) = 0;
  virtual IXmlDoc* CreateXmlDoc() = 0;
  // RES_FILE: a folder provider. RES_PE: a provider over a module's resources, which are a zip
  // archive appended to the module's file (Init(path, 1), or Init(module handle, 0)).
  virtual IResProvider* CreateResProvider(BUILTIN_RESTYPE resType) = 0;
  virtual IEvtSlot* CreateFuncSlot(FunCallback fun, void* ctx) = 0;
  virtual IMenu* CreateMenu(unsigned long hMenu = 0) = 0;
  virtual IMenuEx* CreateMenuEx() = 0;
  virtual ITimer* CreateTimer(IEvtSlot* evtSlot) = 0;
  virtual IAnimatorGroup* CreateAnimatorGroup() = 0;
};

}  // namespace KUVO

// The process's framework factory (a static object: not to be released by callers; its
// reference-counting operations are harmless).
extern "C" KUVO_EXPORT KUVO::IKuvoFactory* CreateKuvoFactory();
