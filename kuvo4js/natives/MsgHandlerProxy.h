// MsgHandlerProxy: a script function installed as the message hook of any native window.
#pragma once

#include "HookProxy.h"
#include "MsgHandle.h"

class MsgHandlerProxy final : public HookProxy<MsgHandlerProxy, KUVO::INativeWnd> {
 public:
  // A hooked window, kept by a reference until the hook comes off it or it ends: a native window
  // has no handle of its own before it is made, nor after it ends.
  class Kept {
   public:
    explicit Kept(KUVO::INativeWnd* w) : w_(w) {}
    KUVO::INativeWnd* Get() const { return w_.get(); }
    bool Is(const KUVO::INativeWnd* w) const { return w_.get() == w; }

   private:
    KUVO::SAutoRefPtr<KUVO::INativeWnd> w_;
  };

  explicit MsgHandlerProxy(JSContext* ctx) : HookProxy(ctx) {}

  // TRUE when the script handled the message (its result in `*result`).
  BOOL OnMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  static bool IsInstalledOn(KUVO::INativeWnd* w, MsgHandlerProxy* proxy);
  static void SetHook(KUVO::INativeWnd* w, MsgHandlerProxy* proxy);
};

// The window's message-handler callback; `proxy` is the MsgHandlerProxy.
BOOL QjsFunMsgHandler(tagMSG* pMsg, LRESULT* pResult, void* proxy);
