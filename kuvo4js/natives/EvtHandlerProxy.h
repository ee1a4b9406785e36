// EvtHandlerProxy: a script function installed as the event hook of a host window.
#pragma once

#include "HookProxy.h"

class EvtHandlerProxy final : public HookProxy<EvtHandlerProxy, KUVO::IHostWnd> {
 public:
  // A hooked host, kept by its container handle: it reads as NULL once the host has gone, and a
  // host that is no framework host (which has no handle) is not hooked. `w_` is the view of the
  // host the script named, looked at only while the handle finds the host.
  class Kept {
   public:
    explicit Kept(KUVO::IHostWnd* w);
    KUVO::IHostWnd* Get() const { return KUVO::SHostWnd::FromHandle(h_) ? w_ : nullptr; }
    bool Is(const KUVO::IHostWnd* w) const { return Get() && w_ == w; }

   private:
    KUVO::IHostWnd* w_;
    UINT h_;
  };

  explicit EvtHandlerProxy(JSContext* ctx) : HookProxy(ctx) {}

  // TRUE only when the script answered the boolean true.
  BOOL OnEvent(KUVO::IEvtArgs* evt);

  static bool IsInstalledOn(KUVO::IHostWnd* w, EvtHandlerProxy* proxy);
  static void SetHook(KUVO::IHostWnd* w, EvtHandlerProxy* proxy);
};

// The host window's event-handler callback; `proxy` is the EvtHandlerProxy.
BOOL QjsEvtHandler(KUVO::IEvtArgs* evt, void* proxy);
