// Script class IKuvoFactory and the module function CreateKuvoFactory.
//
// Every create operation hands its result to script as a non-owning wrapper: the one reference
// the factory made belongs to the script, which gives it back with Release (GivesRef). The
// factory itself lives as long as the process: script holds no reference on it.
#include <kuvo4/kuvo4.h>

#include "exports.h"

using namespace KUVO;

namespace {

// CreateResProvider(type): only the framework's own types reach it (a number outside the
// enumeration is no BUILTIN_RESTYPE); any other gives 0.
IResProvider* IKuvoFactory_CreateResProvider(IKuvoFactory* factory, int type) {
  if (type != RES_PE && type != RES_FILE) return nullptr;
  return factory->CreateResProvider(static_cast<BUILTIN_RESTYPE>(type));
}

}  // namespace

void ExpFn_CreateKuvoFactory(qjsbind::Module* module) {
  qjsbind::ExportFunc(module, "CreateKuvoFactory", &::CreateKuvoFactory);
}

void Exp_IKuvoFactory(qjsbind::Module* module) {
  qjsbind::JsClass<IKuvoFactory> cls(module, "IKuvoFactory");
  cls.NewClass(qjsbind::JsClass<IObjRef>::Id());
  using qjsbind::GivesRef;
  cls.AddFunc("CreateApp", &IKuvoFactory::CreateApp, GivesRef())
      .AddFunc("CreateNativeWnd", &IKuvoFactory::CreateNativeWnd, GivesRef())
      .AddFunc("CreateHostWnd", &IKuvoFactory::CreateHostWnd, GivesRef())
      .AddFunc("CreateHostDialog", &IKuvoFactory::CreateHostDialog, GivesRef())
      .AddFunc("CreateStringA", &IKuvoFactory::CreateStringA)  // strings are not counted
      .AddFunc("CreateStringW", &IKuvoFactory::CreateStringW)
      .AddFunc("CreateXmlDoc", &IKuvoFactory::CreateXmlDoc, GivesRef())
      .AddFunc("CreateResProvider", &IKuvoFactory_CreateResProvider, GivesRef())
      .AddFunc("CreateFuncSlot", &IKuvoFactory::CreateFuncSlot, GivesRef())
      .AddFunc("CreateMenu", &IKuvoFactory::CreateMenu, GivesRef())
      .AddFunc("CreateMenuEx", &IKuvoFactory::CreateMenuEx, GivesRef())
      .AddFunc("CreateTimer", &IKuvoFactory::CreateTimer, GivesRef())
      .AddFunc("CreateAnimatorGroup", &IKuvoFactory::CreateAnimatorGroup, GivesRef());
}
