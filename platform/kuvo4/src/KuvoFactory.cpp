/*
 * Makes the framework's objects behind its interfaces. Each Create call returns a new object of
 * the matching class, with two exceptions: CreateApp refuses a second application, and
 * CreateResProvider picks a provider by resource type. Strings made here are freed through
 * DestroyStringA and DestroyStringW. CreateKuvoFactory hands out one factory shared by the whole
 * process.
 */
#include "kuvo4/KuvoFactory.h"

#include "internal.h"
#include "kuvo4/SAnimatorGroup.h"
#include "kuvo4/SApplication.h"
#include "kuvo4/SFunctionSlot.h"
#include "kuvo4/SHostDialog.h"
#include "kuvo4/SMenu.h"
#include "kuvo4/SMenuEx.h"

namespace KUVO {

KuvoFactory::KuvoFactory() {}
KuvoFactory::~KuvoFactory() {}

IApplication* KuvoFactory::CreateApp(IRenderFactory* pRendFac, HMODULE hInst, const char* pszHostClassName,
                                     BOOL bImeApp) {
  // One application per process.
  if (SApplication::getSingletonPtr()) {
    SLOGW("kuvo4") << "CreateApp: an application exists already";
    return nullptr;
  }
  return new SApplication(pRendFac, hInst, pszHostClassName, bImeApp);
}

INativeWnd* KuvoFactory::CreateNativeWnd() { return new SNativeWnd(); }
IHostWnd* KuvoFactory::CreateHostWnd(const char* pszResID) { return new SHostWnd(pszResID); }
IHostDialog* KuvoFactory::CreateHostDialog(const char* pszResID) { return new SHostDialog(pszResID); }
IMenu* KuvoFactory::CreateMenu(unsigned long hMenu) { return new SMenu(hMenu); }
IMenuEx* KuvoFactory::CreateMenuEx() { return new SMenuEx(); }
IAnimatorGroup* KuvoFactory::CreateAnimatorGroup() { return new SAnimatorGroup(0); }

// A NULL source gives an empty string rather than a null object. The same holds for CreateStringW.
IStringA* KuvoFactory::CreateStringA(const char* pSrc) { return new SStringA(pSrc ? pSrc : ""); }
IStringW* KuvoFactory::CreateStringW(const wchar_t* pSrc) { return new SStringW(pSrc ? pSrc : L""); }

// The strings made above are exactly SStringA/SStringW, so deleting them as such is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
void KuvoFactory::DestroyStringA(IStringA* str) { delete static_cast<SStringA*>(str); }
void KuvoFactory::DestroyStringW(IStringW* str) { delete static_cast<SStringW*>(str); }
#pragma GCC diagnostic pop

IXmlDoc* KuvoFactory::CreateXmlDoc() { return new SXmlDoc(); }

IResProvider* KuvoFactory::CreateResProvider(BUILTIN_RESTYPE resType) {
  // Any value outside the two enumerators (a cast int, say) matches no case and falls through to
  // nullptr.
  switch (resType) {
    case RES_FILE:
      return internal::NewFolderProvider();
    case RES_PE:
      return internal::NewModuleProvider();
  }
  return nullptr;
}

IEvtSlot* KuvoFactory::CreateFuncSlot(FunCallback fun, void* ctx) { return new SFunctionSlot(fun, ctx); }

ITimer* KuvoFactory::CreateTimer(IEvtSlot* evtSlot) { return internal::NewTimer(evtSlot); }

namespace {
// The factory handed out by CreateKuvoFactory lives as long as the process: a caller's extra
// Release can never free it.
class SProcessKuvoFactory : public KuvoFactory {
 public:
  void OnFinalRelease() override {}
};
}  // namespace

}  // namespace KUVO

KUVO::IKuvoFactory* CreateKuvoFactory() {
  // A function-local static is set up once, even with concurrent first calls. It is never deleted,
  // so every call returns the same object.
  static KUVO::SProcessKuvoFactory* factory = new KUVO::SProcessKuvoFactory();
  return factory;
}
