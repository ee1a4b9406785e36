/*
 * Routes a native window's messages to a script function. The window calls QjsFunMsgHandler with
 * the proxy as its context; that hands off to OnMsg, which runs the function through
 * RunMsgCallback.
 */
#include "MsgHandlerProxy.h"

BOOL QjsFunMsgHandler(tagMSG* pMsg, LRESULT* pResult, void* proxy) {
  // A missing message, result slot or proxy leaves the message unhandled.
  if (!pMsg || !pResult || !proxy) return FALSE;
  return static_cast<MsgHandlerProxy*>(proxy)->OnMsg(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam, pResult);
}

BOOL MsgHandlerProxy::OnMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  AddRef();  // the window's last message may end the proxy
  BOOL handled = fn.IsObject() ? RunMsgCallback(*this, fn, hwnd, msg, wParam, lParam, result) : FALSE;
  // WM_NCDESTROY is the window's last message, so the proxy lets go of the window only after the
  // script has seen it.
  if (msg == WM_NCDESTROY) WindowGone(hwnd);
  Release();
  return handled;
}

bool MsgHandlerProxy::IsInstalledOn(KUVO::INativeWnd* w, MsgHandlerProxy* proxy) {
  KUVO::_MsgHandlerInfo* info = w->GetMsgHandler();
  // Installed means both this callback and this proxy as its context. Another proxy's hook does
  // not count.
  return info && info->fun == &QjsFunMsgHandler && info->ctx == proxy;
}

void MsgHandlerProxy::SetHook(KUVO::INativeWnd* w, MsgHandlerProxy* proxy) {
  if (proxy)
    w->SetMsgHandler(&QjsFunMsgHandler, proxy);
  else
    w->SetMsgHandler(nullptr, nullptr);
}
