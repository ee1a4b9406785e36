// MsgHandlerProxy: a script function installed as the message hook of any native window.
#pragma once

#include "HookProxy.h"
#include "MsgHandle.h"

class MsgHandlerProxy final : public HookProxy<MsgHandlerProxy, KUVO::INativeWnd> {
 public:
  explicit MsgHandlerProxy(JSContext* ctx) : HookProxy(ctx) {}

  // TRUE when the script handled the message (its result in `*result`).
  BOOL OnMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

  static bool IsInstalledOn(KUVO::INativeWnd* w, MsgHandlerProxy* proxy);
  static void SetHook(KUVO::INativeWnd* w, MsgHandlerProxy* proxy);
};

// The window's message-handler callback; `proxy` is the MsgHandlerProxy.
BOOL QjsFunMsgHandler(tagMSG* pMsg, LRESULT* pResult, void* proxy);
