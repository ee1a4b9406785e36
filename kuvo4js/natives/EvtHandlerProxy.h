// EvtHandlerProxy: a script function installed as the event hook of a host window.
#pragma once

#include "HookProxy.h"

class EvtHandlerProxy final : public HookProxy<EvtHandlerProxy, KUVO::IHostWnd> {
 public:
  explicit EvtHandlerProxy(JSContext* ctx) : HookProxy(ctx) {}

  // TRUE only when the script answered the boolean true.
  BOOL OnEvent(KUVO::IEvtArgs* evt);

  static bool IsInstalledOn(KUVO::IHostWnd* w, EvtHandlerProxy* proxy);
  static void SetHook(KUVO::IHostWnd* w, EvtHandlerProxy* proxy);
};

// The host window's event-handler callback; `proxy` is the EvtHandlerProxy.
BOOL QjsEvtHandler(KUVO::IEvtArgs* evt, void* proxy);
