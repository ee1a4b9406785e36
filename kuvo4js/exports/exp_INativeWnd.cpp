// Script class INativeWnd: the framework's native windows, in the interface's order. Parent of
// the host-window classes, which reach these methods through their prototype chain.
#include <kuvo4/kuvo4.h>

#include "exports.h"
#include "qjsmessage.h"

using namespace KUVO;
using qjsbind::ByteView;
using qjsbind::WindowMessage;

namespace {

// The window procedure is only ever set back to one that the system handed out: a number from
// script never becomes code that a window runs.
LONG_PTR INativeWnd_GetWindowLongPtr(INativeWnd* w, int index) {
  LONG_PTR v = w->GetWindowLongPtrA(index);
  if (index == GWLP_WNDPROC && v) qjsbind::RegisterFuncAddress(reinterpret_cast<const void*>(v), typeid(WNDPROC));
  return v;
}

LONG_PTR INativeWnd_SetWindowLongPtr(INativeWnd* w, int index, LONG_PTR value) {
  if (index == GWLP_WNDPROC && !qjsbind::IsKnownFuncAddress(reinterpret_cast<const void*>(value), typeid(WNDPROC))) {
    qjsbind::RefuseArg(1, "a window procedure handed out by the system");
    return 0;
  }
  return w->SetWindowLongPtrA(index, value);
}

LRESULT INativeWnd_SendMessage(INativeWnd* w, const WindowMessage& m) {
  return w->SendMessageA(m.msg, m.wParam, m.lParam);
}
BOOL INativeWnd_PostMessage(INativeWnd* w, const WindowMessage& m) {
  return w->PostMessageA(m.msg, m.wParam, m.lParam);
}
BOOL INativeWnd_SendNotifyMessage(INativeWnd* w, const WindowMessage& m) {
  return w->SendNotifyMessageA(m.msg, m.wParam, m.lParam);
}

// A script passes one point (a CPoint or POINT object), so one point is mapped whatever the count
// says: a larger count maps that point alone, and 0 maps none and only answers the offsets.
int INativeWnd_MapWindowPoints(INativeWnd* w, HWND to, tagPOINT* point, UINT count) {
  return w->MapWindowPoints(to, point, count > 0 ? 1 : 0);
}

// The text goes into an ArrayBuffer or typed array of the script, at most its size.
int INativeWnd_GetWindowText(INativeWnd* w, const ByteView& buf, int maxCount) {
  int n = static_cast<int>(buf.Clamp(maxCount));
  if (!buf.data() || n <= 0) return 0;
  return w->GetWindowTextA(reinterpret_cast<char*>(buf.data()), n);
}

}  // namespace

void Exp_INativeWnd(qjsbind::Module* module) {
  qjsbind::JsClass<INativeWnd> k(module, "INativeWnd");
  k.NewClass(qjsbind::JsClass<IObjRef>::Id());
  k.AddFunc("CreateNative", &INativeWnd::CreateNative)
      .AddFunc("GetHwnd", &INativeWnd::GetHwnd)
      .AddFunc("SubclassWindow", &INativeWnd::SubclassWindow)
      .AddFunc("UnsubclassWindow", &INativeWnd::UnsubclassWindow)
      .AddFunc("GetCurrentMessage", &INativeWnd::GetCurrentMessage)
      .AddFunc("GetDlgCtrlID", &INativeWnd::GetDlgCtrlID)
      .AddFunc("GetStyle", &INativeWnd::GetStyle)
      .AddFunc("GetExStyle", &INativeWnd::GetExStyle)
      .AddFunc("GetWindowLongPtr", &INativeWnd_GetWindowLongPtr)
      .AddFunc("SetWindowLongPtr", &INativeWnd_SetWindowLongPtr)
      .AddFunc("GetParent", &INativeWnd::GetParent)
      .AddFunc("SetParent", &INativeWnd::SetParent)
      .AddFunc("IsWindowEnabled", &INativeWnd::IsWindowEnabled)
      .AddFunc("ModifyStyle", &INativeWnd::ModifyStyle)
      .AddFunc("ModifyStyleEx", &INativeWnd::ModifyStyleEx)
      .AddFunc("SetWindowPos", &INativeWnd::SetWindowPos)
      .AddFunc("CenterWindow", &INativeWnd::CenterWindow)
      .AddFunc("DestroyWindow", &INativeWnd::DestroyWindow)
      .AddFunc("IsWindow", &INativeWnd::IsWindow)
      .AddFunc("Invalidate", &INativeWnd::Invalidate)
      .AddFunc("InvalidateRect", &INativeWnd::InvalidateRect)
      .AddFunc("GetWindowRect", &INativeWnd::GetWindowRect)
      .AddFunc("GetClientRect", &INativeWnd::GetClientRect)
      .AddFunc("ClientToScreen", &INativeWnd::ClientToScreen)
      .AddFunc("ClientToScreen2", &INativeWnd::ClientToScreen2)
      .AddFunc("ScreenToClient", &INativeWnd::ScreenToClient)
      .AddFunc("ScreenToClient2", &INativeWnd::ScreenToClient2)
      .AddFunc("MapWindowPoints", &INativeWnd_MapWindowPoints)
      .AddFunc("MapWindowRect", &INativeWnd::MapWindowRect)
      .AddFunc("SetTimer", &INativeWnd::SetTimer)
      .AddFunc("KillTimer", &INativeWnd::KillTimer)
      .AddFunc("GetDC", &INativeWnd::GetDC)
      .AddFunc("GetWindowDC", &INativeWnd::GetWindowDC)
      .AddFunc("ReleaseDC", &INativeWnd::ReleaseDC)
      .AddFunc("CreateCaret", &INativeWnd::CreateCaret)
      .AddFunc("HideCaret", &INativeWnd::HideCaret)
      .AddFunc("ShowCaret", &INativeWnd::ShowCaret)
      .AddFunc("GetCapture", &INativeWnd::GetCapture)
      .AddFunc("SetCapture", &INativeWnd::SetCapture)
      .AddFunc("ReleaseCapture", &INativeWnd::ReleaseCapture)
      .AddFunc("SetFocus", &INativeWnd::SetFocus)
      .AddFunc("SendMessage", &INativeWnd_SendMessage)
      .AddFunc("PostMessage", &INativeWnd_PostMessage)
      .AddFunc("SendNotifyMessage", &INativeWnd_SendNotifyMessage)
      .AddFunc("SetWindowText", &INativeWnd::SetWindowTextA)
      .AddFunc("GetWindowText", &INativeWnd_GetWindowText)
      .AddFunc("IsIconic", &INativeWnd::IsIconic)
      .AddFunc("IsZoomed", &INativeWnd::IsZoomed)
      .AddFunc("IsWindowVisible", &INativeWnd::IsWindowVisible)
      .AddFunc("MoveWindow", &INativeWnd::MoveWindow)
      .AddFunc("MoveWindow2", &INativeWnd::MoveWindow2)
      .AddFunc("ShowWindow", &INativeWnd::ShowWindow)
      .AddFunc("SetWindowRgn", &INativeWnd::SetWindowRgn)
      .AddFunc("SetLayeredWindowAttributes", &INativeWnd::SetLayeredWindowAttributes)
      .AddFunc("UpdateLayeredWindow", &INativeWnd::UpdateLayeredWindow)
      .AddFunc("SetMsgHandler", &INativeWnd::SetMsgHandler)
      .AddFunc("GetMsgHandler", &INativeWnd::GetMsgHandler);
}
