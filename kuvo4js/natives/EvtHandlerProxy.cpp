/*
 * Adapts a script function to a host window's event hook. The window calls QjsEvtHandler with the
 * proxy as its user data, and the install checks compare both that callback and that proxy.
 */
#include "EvtHandlerProxy.h"

#include "qjsevents.h"

EvtHandlerProxy::Kept::Kept(KUVO::IHostWnd* w) : w_(w), h_(0) {
  // Only a framework host yields a container handle; any other host keeps 0, so Get reads NULL and
  // the host is never hooked.
  if (auto* host = dynamic_cast<KUVO::SHostWnd*>(w)) h_ = host->GetContainerHandle();
}

BOOL QjsEvtHandler(KUVO::IEvtArgs* evt, void* proxy) {
  return proxy ? static_cast<EvtHandlerProxy*>(proxy)->OnEvent(evt) : FALSE;
}

BOOL EvtHandlerProxy::OnEvent(KUVO::IEvtArgs* evt) {
  if (!fn.IsObject()) return FALSE;
  qjsbind::EventDelivery delivery(fn.context(), evt);  // the event object answers only while this runs
  qjsbind::Reply r = Invoke(fn, evt);
  return r.returned() && JS_IsBool(r.value().get()) && r.value().ToBool();
}

bool EvtHandlerProxy::IsInstalledOn(KUVO::IHostWnd* w, EvtHandlerProxy* proxy) {
  KUVO::_EventHandlerInfo* info = w->GetEventHandler();
  return info && info->fun == &QjsEvtHandler && info->ctx == proxy;
}

void EvtHandlerProxy::SetHook(KUVO::IHostWnd* w, EvtHandlerProxy* proxy) {
  if (proxy)
    w->SetEventHandler(&QjsEvtHandler, proxy);
  else
    w->SetEventHandler(nullptr, nullptr);
}
