// Script classes MsgHandlerProxy (natives/MsgHandlerProxy.h) and MsgHandle, the handled flag of
// one message callback.
#include "../natives/MsgHandlerProxy.h"
#include "exports.h"

using namespace qjsbind;

namespace {
MsgHandlerProxy* NewMsgHandlerProxy(Context* context) { return new MsgHandlerProxy(context->context()); }
}  // namespace

void Exp_MsgHandlerProxy(Module* module) {
  JsClass<MsgHandlerProxy> k(module, "MsgHandlerProxy");
  k.NewClass(0);
  k.AddFunc("InstallHook", &MsgHandlerProxy::InstallHook).AddFunc("UninstallHook", &MsgHandlerProxy::UninstallHook);
  k.AddCtor<&NewMsgHandlerProxy>(0);

  JsClass<MsgHandle> h(module, "MsgHandle");
  h.NewClass(0);
  h.AddGetSet("msgHandled", &MsgHandle::msgHandled);
}
