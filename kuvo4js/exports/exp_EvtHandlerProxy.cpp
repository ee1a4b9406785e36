// Script class EvtHandlerProxy (natives/EvtHandlerProxy.h).
#include "../natives/EvtHandlerProxy.h"
#include "exports.h"

using namespace qjsbind;

namespace {
// The Context* parameter supplies the calling script's engine context, and the proxy is built on
// that context.
EvtHandlerProxy* NewEvtHandlerProxy(Context* context) { return new EvtHandlerProxy(context->context()); }
}  // namespace

void Exp_EvtHandlerProxy(Module* module) {
  JsClass<EvtHandlerProxy> k(module, "EvtHandlerProxy");
  k.NewClass(0);
  k.AddFunc("InstallHook", &EvtHandlerProxy::InstallHook).AddFunc("UninstallHook", &EvtHandlerProxy::UninstallHook);
  // Scripts create proxies with new EvtHandlerProxy(), then call InstallHook and UninstallHook on
  // them.
  k.AddCtor<&NewEvtHandlerProxy>(0);
}
