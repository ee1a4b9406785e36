// Script class JsAttrStorageFactory: attribute storage provided by script (natives/JsAttrStorage.h).
#include "appnatives.h"
#include "exports.h"

namespace {

JsAttrStorageFactory* NewAttrStorageFactory(qjsbind::Context* context) {
  return new JsAttrStorageFactory(context->context());
}

}  // namespace

void Exp_IAttrStorage(qjsbind::Module* module) {
  qjsbind::JsClass<JsAttrStorageFactory> cls(module, "JsAttrStorageFactory");
  cls.NewClass(qjsbind::JsClass<IObjRef>::Id());
  cls.ServesAs<KUVO::IAttrStorageFactory>();  // the application's SetAttrStorageFactory takes it
  cls.AddSet("cbHandler", &JsAttrStorageFactory::cbHandler)
      .AddSet("onNeedStorage", &JsAttrStorageFactory::onNeedStorage)
      .AddCtor<&NewAttrStorageFactory>(0);
}
