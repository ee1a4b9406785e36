// The framework's native window (headless: no drawing) and the proxy template that joins a
// native-window interface to it.
#pragma once
#include <string>

#include "INativeWnd.h"

namespace KUVO {

// The native window behind every window interface. Messages go first to the handler set by
// SetMsgHandler, then to ProcessWindowMessage, then to the previous procedure of a subclassed
// window or the default procedure. Drawing operations (DCs, carets, regions, layered windows,
// invalidation) do nothing headless and answer FALSE/0/NULL. Its first field is the reference
// count (TObjRefImpl), which starts at 1; every message dispatch holds a reference while it runs,
// so a handler that ends the window (and with it the last outside reference) is never left
// running on a freed object.
class KUVO_EXPORT SNativeWnd : public TObjRefImpl<INativeWnd> {
 public:
  SNativeWnd();
  virtual ~SNativeWnd();

  // The count. The Release that gives back the last reference marks the object as ending before
  // it ends it: the messages its destructors cause are dispatched without a reference to hold.
  long AddRef() override;
  long Release() override;

  HWND CreateNative(const char* lpWindowName, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                    HWND hWndParent, int nID, void* lpParam) override;
  HWND GetHwnd() override;
  BOOL SubclassWindow(HWND hWnd) override;
  HWND UnsubclassWindow(BOOL bForce = FALSE) override;
  const tagMSG* GetCurrentMessage() const override;
  int GetDlgCtrlID() const override;
  UINT GetStyle() const override;
  UINT GetExStyle() const override;
  // GWLP_ID reads and sets the control id, with or without a window.
  LONG_PTR GetWindowLongPtrA(int nIndex) const override;
  LONG_PTR SetWindowLongPtrA(int nIndex, LONG_PTR dwNewLong) override;
  HWND GetParent() override;
  HWND SetParent(HWND hWndNewParent) override;
  BOOL IsWindowEnabled() const override;
  BOOL ModifyStyle(UINT dwRemove, UINT dwAdd, UINT nFlags = 0) override;
  BOOL ModifyStyleEx(UINT dwRemove, UINT dwAdd, UINT nFlags = 0) override;
  BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) override;
  BOOL CenterWindow(HWND hWndCenter = NULL) override;
  BOOL DestroyWindow() override;
  BOOL IsWindow() const override;
  BOOL Invalidate(BOOL bErase = TRUE) override;
  BOOL InvalidateRect(const tagRECT* lpRect, BOOL bErase = TRUE) override;
  BOOL GetWindowRect(tagRECT* lpRect) const override;
  BOOL GetClientRect(tagRECT* lpRect) const override;
  BOOL ClientToScreen(tagPOINT* lpPoint) const override;
  BOOL ClientToScreen2(tagRECT* lpRect) const override;
  BOOL ScreenToClient(tagPOINT* lpPoint) const override;
  BOOL ScreenToClient2(tagRECT* lpRect) const override;
  int MapWindowPoints(HWND hWndTo, tagPOINT* lpPoint, UINT nCount) const override;
  int MapWindowRect(HWND hWndTo, tagRECT* lpRect) const override;
  unsigned long SetTimer(unsigned long nIDEvent, UINT nElapse, FunNativeTimer lpfnTimer = NULL) override;
  BOOL KillTimer(unsigned long nIDEvent) override;
  _SDC* GetDC() override;
  _SDC* GetWindowDC() override;
  int ReleaseDC(_SDC* hDC) override;
  BOOL CreateCaret(_Handle* pBmp, int nWidth, int nHeight) override;
  BOOL HideCaret() override;
  BOOL ShowCaret() override;
  HWND GetCapture() override;
  HWND SetCapture() override;
  BOOL ReleaseCapture() override;
  HWND SetFocus() override;
  LRESULT SendMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;
  BOOL PostMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;
  BOOL SendNotifyMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override;
  BOOL SetWindowTextA(const char* lpszString) override;
  int GetWindowTextA(char* lpszStringBuf, int nMaxCount) const override;
  BOOL IsIconic() const override;
  BOOL IsZoomed() const override;
  BOOL IsWindowVisible() const override;
  BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) override;
  BOOL MoveWindow2(const tagRECT* lpRect, BOOL bRepaint = TRUE) override;
  BOOL ShowWindow(int nCmdShow) override;
  int SetWindowRgn(_Handle* hRgn, BOOL bRedraw = TRUE) override;
  BOOL SetLayeredWindowAttributes(UINT crKey, BYTE bAlpha, UINT dwFlags) override;
  BOOL UpdateLayeredWindow(_SDC* hdcDst, tagPOINT* pptDst, tagSIZE* psize, _SDC* hdcSrc, tagPOINT* pptSrc, UINT crKey,
                           _BLENDFUNCTION* pblend, UINT dwFlags) override;
  void SetMsgHandler(FunMsgHandler fun, void* ctx) override;
  _MsgHandlerInfo* GetMsgHandler() override;

  // The identifier operations (the control id) that the proxies override.
  virtual int GetID() const;
  virtual LONG_PTR SetID(int nID);

  // The message map of a derived window; TRUE when it handled the message (result in lResult).
  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID);
  // The window's last message (WM_NCDESTROY) has been handled; the object may give up its last
  // reference here (each dispatch holds one of its own until it returns, so none is cut short).
  virtual void OnFinalMessage(HWND hWnd);

  // Hands WM_NOTIFY and WM_COMMAND from a child native window back to that window as
  // OCM__BASE + msg; bHandled FALSE (result 0) for anything else or a window that is not there.
  LRESULT ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

  // Entry of the shared window procedure.
  static LRESULT Dispatch(void* self, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

 protected:
  LRESULT OnWndMsg(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

  HWND m_hWnd;
  WNDPROC m_prevProc;  // the procedure a subclassed window had
  int m_nID;
  HWND m_hParent;
  std::string m_text;
  tagMSG m_curMsg;
  const tagMSG* m_pCurMsg;
  _MsgHandlerInfo m_msgHandler;
  bool m_ending;  // the last reference is gone: the object is being destroyed
};

// The messages that ReflectNotifications sends back to the child: OCM__BASE + the original.
constexpr UINT OCM__BASE = WM_USER + 0x1C00;

// The count and the operations of INativeWnd, each calling the same-named member of the SNativeWnd
// part, except DestroyWindow and ShowWindow, which each proxy routes itself (host windows have
// their own). The count is the SNativeWnd part's, one per object whichever view is used.
#define KUVO_NATIVE_WND_FORWARDERS()                                                                                   \
  long AddRef() override { return SNativeWnd::AddRef(); }                                                              \
  long Release() override { return SNativeWnd::Release(); }                                                            \
  void OnFinalRelease() override { delete static_cast<SNativeWnd*>(this); }                                            \
  HWND CreateNative(const char* lpWindowName, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,     \
                    HWND hWndParent, int nID, void* lpParam) override {                                                \
    return SNativeWnd::CreateNative(lpWindowName, dwStyle, dwExStyle, x, y, nWidth, nHeight, hWndParent, nID,          \
                                    lpParam);                                                                          \
  }                                                                                                                    \
  HWND GetHwnd() override { return SNativeWnd::GetHwnd(); }                                                            \
  BOOL SubclassWindow(HWND hWnd) override { return SNativeWnd::SubclassWindow(hWnd); }                                 \
  HWND UnsubclassWindow(BOOL bForce = FALSE) override { return SNativeWnd::UnsubclassWindow(bForce); }                 \
  const tagMSG* GetCurrentMessage() const override { return SNativeWnd::GetCurrentMessage(); }                         \
  int GetDlgCtrlID() const override { return SNativeWnd::GetDlgCtrlID(); }                                             \
  UINT GetStyle() const override { return SNativeWnd::GetStyle(); }                                                    \
  UINT GetExStyle() const override { return SNativeWnd::GetExStyle(); }                                                \
  LONG_PTR GetWindowLongPtrA(int nIndex) const override { return SNativeWnd::GetWindowLongPtrA(nIndex); }              \
  LONG_PTR SetWindowLongPtrA(int nIndex, LONG_PTR dwNewLong) override {                                                \
    return SNativeWnd::SetWindowLongPtrA(nIndex, dwNewLong);                                                           \
  }                                                                                                                    \
  HWND GetParent() override { return SNativeWnd::GetParent(); }                                                        \
  HWND SetParent(HWND hWndNewParent) override { return SNativeWnd::SetParent(hWndNewParent); }                         \
  BOOL IsWindowEnabled() const override { return SNativeWnd::IsWindowEnabled(); }                                      \
  BOOL ModifyStyle(UINT dwRemove, UINT dwAdd, UINT nFlags = 0) override {                                              \
    return SNativeWnd::ModifyStyle(dwRemove, dwAdd, nFlags);                                                           \
  }                                                                                                                    \
  BOOL ModifyStyleEx(UINT dwRemove, UINT dwAdd, UINT nFlags = 0) override {                                            \
    return SNativeWnd::ModifyStyleEx(dwRemove, dwAdd, nFlags);                                                         \
  }                                                                                                                    \
  BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) override {                        \
    return SNativeWnd::SetWindowPos(hWndInsertAfter, x, y, cx, cy, nFlags);                                            \
  }                                                                                                                    \
  BOOL CenterWindow(HWND hWndCenter = NULL) override { return SNativeWnd::CenterWindow(hWndCenter); }                  \
  BOOL IsWindow() const override { return SNativeWnd::IsWindow(); }                                                    \
  BOOL Invalidate(BOOL bErase = TRUE) override { return SNativeWnd::Invalidate(bErase); }                              \
  BOOL InvalidateRect(const tagRECT* lpRect, BOOL bErase = TRUE) override {                                            \
    return SNativeWnd::InvalidateRect(lpRect, bErase);                                                                 \
  }                                                                                                                    \
  BOOL GetWindowRect(tagRECT* lpRect) const override { return SNativeWnd::GetWindowRect(lpRect); }                     \
  BOOL GetClientRect(tagRECT* lpRect) const override { return SNativeWnd::GetClientRect(lpRect); }                     \
  BOOL ClientToScreen(tagPOINT* lpPoint) const override { return SNativeWnd::ClientToScreen(lpPoint); }                \
  BOOL ClientToScreen2(tagRECT* lpRect) const override { return SNativeWnd::ClientToScreen2(lpRect); }                 \
  BOOL ScreenToClient(tagPOINT* lpPoint) const override { return SNativeWnd::ScreenToClient(lpPoint); }                \
  BOOL ScreenToClient2(tagRECT* lpRect) const override { return SNativeWnd::ScreenToClient2(lpRect); }                 \
  int MapWindowPoints(HWND hWndTo, tagPOINT* lpPoint, UINT nCount) const override {                                    \
    return SNativeWnd::MapWindowPoints(hWndTo, lpPoint, nCount);                                                       \
  }                                                                                                                    \
  int MapWindowRect(HWND hWndTo, tagRECT* lpRect) const override { return SNativeWnd::MapWindowRect(hWndTo, lpRect); } \
  unsigned long SetTimer(unsigned long nIDEvent, UINT nElapse, FunNativeTimer lpfnTimer = NULL) override {             \
    return SNativeWnd::SetTimer(nIDEvent, nElapse, lpfnTimer);                                                         \
  }                                                                                                                    \
  BOOL KillTimer(unsigned long nIDEvent) override { return SNativeWnd::KillTimer(nIDEvent); }                          \
  _SDC* GetDC() override { return SNativeWnd::GetDC(); }                                                               \
  _SDC* GetWindowDC() override { return SNativeWnd::GetWindowDC(); }                                                   \
  int ReleaseDC(_SDC* hDC) override { return SNativeWnd::ReleaseDC(hDC); }                                             \
  BOOL CreateCaret(_Handle* pBmp, int nWidth, int nHeight) override {                                                  \
    return SNativeWnd::CreateCaret(pBmp, nWidth, nHeight);                                                             \
  }                                                                                                                    \
  BOOL HideCaret() override { return SNativeWnd::HideCaret(); }                                                        \
  BOOL ShowCaret() override { return SNativeWnd::ShowCaret(); }                                                        \
  HWND GetCapture() override { return SNativeWnd::GetCapture(); }                                                      \
  HWND SetCapture() override { return SNativeWnd::SetCapture(); }                                                      \
  BOOL ReleaseCapture() override { return SNativeWnd::ReleaseCapture(); }                                              \
  HWND SetFocus() override { return SNativeWnd::SetFocus(); }                                                          \
  LRESULT SendMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override {                                  \
    return SNativeWnd::SendMessageA(message, wParam, lParam);                                                          \
  }                                                                                                                    \
  BOOL PostMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override {                                     \
    return SNativeWnd::PostMessageA(message, wParam, lParam);                                                          \
  }                                                                                                                    \
  BOOL SendNotifyMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) override {                               \
    return SNativeWnd::SendNotifyMessageA(message, wParam, lParam);                                                    \
  }                                                                                                                    \
  BOOL SetWindowTextA(const char* lpszString) override { return SNativeWnd::SetWindowTextA(lpszString); }              \
  int GetWindowTextA(char* lpszStringBuf, int nMaxCount) const override {                                              \
    return SNativeWnd::GetWindowTextA(lpszStringBuf, nMaxCount);                                                       \
  }                                                                                                                    \
  BOOL IsIconic() const override { return SNativeWnd::IsIconic(); }                                                    \
  BOOL IsZoomed() const override { return SNativeWnd::IsZoomed(); }                                                    \
  BOOL IsWindowVisible() const override { return SNativeWnd::IsWindowVisible(); }                                      \
  BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) override {                              \
    return SNativeWnd::MoveWindow(x, y, nWidth, nHeight, bRepaint);                                                    \
  }                                                                                                                    \
  BOOL MoveWindow2(const tagRECT* lpRect, BOOL bRepaint = TRUE) override {                                             \
    return SNativeWnd::MoveWindow2(lpRect, bRepaint);                                                                  \
  }                                                                                                                    \
  int SetWindowRgn(_Handle* hRgn, BOOL bRedraw = TRUE) override { return SNativeWnd::SetWindowRgn(hRgn, bRedraw); }    \
  BOOL SetLayeredWindowAttributes(UINT crKey, BYTE bAlpha, UINT dwFlags) override {                                    \
    return SNativeWnd::SetLayeredWindowAttributes(crKey, bAlpha, dwFlags);                                             \
  }                                                                                                                    \
  BOOL UpdateLayeredWindow(_SDC* hdcDst, tagPOINT* pptDst, tagSIZE* psize, _SDC* hdcSrc, tagPOINT* pptSrc, UINT crKey, \
                           _BLENDFUNCTION* pblend, UINT dwFlags) override {                                            \
    return SNativeWnd::UpdateLayeredWindow(hdcDst, pptDst, psize, hdcSrc, pptSrc, crKey, pblend, dwFlags);             \
  }                                                                                                                    \
  void SetMsgHandler(FunMsgHandler fun, void* ctx) override { SNativeWnd::SetMsgHandler(fun, ctx); }                   \
  _MsgHandlerInfo* GetMsgHandler() override { return SNativeWnd::GetMsgHandler(); }                                    \
  static_assert(true, "")

// Joins interface T (derived from INativeWnd) to SNativeWnd: T comes first in the object, and
// every operation of INativeWnd calls the same-named member of the SNativeWnd part.
template <class T>
class TNativeWndProxy : public T, public SNativeWnd {
 public:
  KUVO_NATIVE_WND_FORWARDERS();
  BOOL DestroyWindow() override { return SNativeWnd::DestroyWindow(); }
  BOOL ShowWindow(int nCmdShow) override { return SNativeWnd::ShowWindow(nCmdShow); }

  int GetID() const override { return this->GetDlgCtrlID(); }
  LONG_PTR SetID(int nID) override { return this->SetWindowLongPtrA(GWLP_ID, (LONG_PTR)nID); }

  virtual ~TNativeWndProxy() {}
};

}  // namespace KUVO
