// The framework's factory.
#pragma once
#include "IKuvoFactory.h"

namespace KUVO {

// Counts its references through TObjRefImpl, and each Create method overrides the matching member
// of IKuvoFactory.
class KUVO_EXPORT KuvoFactory : public TObjRefImpl<IKuvoFactory> {
 public:
  KuvoFactory();
  virtual ~KuvoFactory();

  // The application made here is an SApplication, and the first one made stays the process's
  // singleton until its last release.
  IApplication* CreateApp(IRenderFactory* pRendFac, HMODULE hInst, const char* pszHostClassName = "KUVOHOST",
                          BOOL bImeApp = FALSE) override;
  INativeWnd* CreateNativeWnd() override;
  IHostWnd* CreateHostWnd(const char* pszResID = NULL) override;
  IHostDialog* CreateHostDialog(const char* pszResID = NULL) override;
  // Strings made by this method and by CreateStringW are allocated by this library, so free them
  // with DestroyStringA or DestroyStringW.
  IStringA* CreateStringA(const char* pSrc) override;
  IStringW* CreateStringW(const wchar_t* pSrc) override;
  IXmlDoc* CreateXmlDoc() override;
  IResProvider* CreateResProvider(BUILTIN_RESTYPE resType) override;
  IEvtSlot* CreateFuncSlot(FunCallback fun, void* ctx) override;
  IMenu* CreateMenu(unsigned long hMenu = 0) override;
  IMenuEx* CreateMenuEx() override;
  ITimer* CreateTimer(IEvtSlot* evtSlot) override;
  IAnimatorGroup* CreateAnimatorGroup() override;

  // Strings from CreateStringA/W are plain SStringA/SStringW objects allocated by this library;
  // these free them (NULL is ignored).
  static void DestroyStringA(IStringA* str);
  static void DestroyStringW(IStringW* str);
};

}  // namespace KUVO
