// Native windows: the window behind every host window, with its message hook. Slot orders are
// binary contracts: append only.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

// Types the window layer brings later; here they only cross as pointers.
struct _SDC;
struct _BLENDFUNCTION;

// The hook's shape: the message, a place for the result, and the `ctx` pointer that was stored
// next to the hook in _MsgHandlerInfo.
typedef BOOL (*FunMsgHandler)(tagMSG* pMsg, LRESULT* pResult, void* ctx);
// The optional callback of SetTimer; it takes a window handle, a message, the timer id and a time.
typedef void (*FunNativeTimer)(HWND hWnd, UINT msg, unsigned long id, DWORD time);

// A window's message hook: called for each message until reset to (NULL, NULL).
struct _MsgHandlerInfo {
  // Called with `ctx` as its third argument.
  FunMsgHandler fun;
  void* ctx;
};

// One native window behind a host. It is reference counted through IObjRef, and each call acts on
// the window that GetHwnd returns, not on a handle passed in.
struct INativeWnd : public IObjRef {
  virtual HWND CreateNative(const char* lpWindowName, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth,
                            int nHeight, HWND hWndParent, int nID, void* lpParam) = 0;
  virtual HWND GetHwnd() = 0;
  // Attaches this object to an existing window; UnsubclassWindow detaches it and hands back a
  // handle.
  virtual BOOL SubclassWindow(HWND hWnd) = 0;
  virtual HWND UnsubclassWindow(BOOL bForce = FALSE) = 0;
  virtual const tagMSG* GetCurrentMessage() const = 0;
  virtual int GetDlgCtrlID() const = 0;
  virtual UINT GetStyle() const = 0;
  virtual UINT GetExStyle() const = 0;
  virtual LONG_PTR GetWindowLongPtrA(int nIndex) const = 0;
  virtual LONG_PTR SetWindowLongPtrA(int nIndex, LONG_PTR dwNewLong) = 0;
  virtual HWND GetParent() = 0;
  virtual HWND SetParent(HWND hWndNewParent) = 0;
  virtual BOOL IsWindowEnabled() const = 0;
  virtual BOOL ModifyStyle(UINT dwRemove, UINT dwAdd, UINT nFlags = 0) = 0;
  virtual BOOL ModifyStyleEx(UINT dwRemove, UINT dwAdd, UINT nFlags = 0) = 0;
  virtual BOOL SetWindowPos(HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) = 0;
  virtual BOOL CenterWindow(HWND hWndCenter = NULL) = 0;
  virtual BOOL DestroyWindow() = 0;
  virtual BOOL IsWindow() const = 0;
  virtual BOOL Invalidate(BOOL bErase = TRUE) = 0;
  virtual BOOL InvalidateRect(const tagRECT* lpRect, BOOL bErase = TRUE) = 0;
  virtual BOOL GetWindowRect(tagRECT* lpRect) const = 0;
  virtual BOOL GetClientRect(tagRECT* lpRect) const = 0;
  virtual BOOL ClientToScreen(tagPOINT* lpPoint) const = 0;
  // The rectangle form of ClientToScreen; ScreenToClient2 is the same for ScreenToClient.
  virtual BOOL ClientToScreen2(tagRECT* lpRect) const = 0;
  virtual BOOL ScreenToClient(tagPOINT* lpPoint) const = 0;
  virtual BOOL ScreenToClient2(tagRECT* lpRect) const = 0;
  virtual int MapWindowPoints(HWND hWndTo, tagPOINT* lpPoint, UINT nCount) const = 0;
  // The rectangle form of MapWindowPoints.
  virtual int MapWindowRect(HWND hWndTo, tagRECT* lpRect) const = 0;
  // With a NULL `lpfnTimer`, no FunNativeTimer is given for this id.
  virtual unsigned long SetTimer(unsigned long nIDEvent, UINT nElapse, FunNativeTimer lpfnTimer = NULL) = 0;
  virtual BOOL KillTimer(unsigned long nIDEvent) = 0;
  // GetDC and GetWindowDC hand out an _SDC that is given back through ReleaseDC.
  virtual _SDC* GetDC() = 0;
  virtual _SDC* GetWindowDC() = 0;
  virtual int ReleaseDC(_SDC* hDC) = 0;
  virtual BOOL CreateCaret(_Handle* pBmp, int nWidth, int nHeight) = 0;
  virtual BOOL HideCaret() = 0;
  virtual BOOL ShowCaret() = 0;
  virtual HWND GetCapture() = 0;
  virtual HWND SetCapture() = 0;
  virtual BOOL ReleaseCapture() = 0;
  virtual HWND SetFocus() = 0;
  virtual LRESULT SendMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) = 0;
  virtual BOOL PostMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) = 0;
  virtual BOOL SendNotifyMessageA(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) = 0;
  virtual BOOL SetWindowTextA(const char* lpszString) = 0;
  virtual int GetWindowTextA(char* lpszStringBuf, int nMaxCount) const = 0;
  virtual BOOL IsIconic() const = 0;
  virtual BOOL IsZoomed() const = 0;
  virtual BOOL IsWindowVisible() const = 0;
  virtual BOOL MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) = 0;
  // The rectangle form of MoveWindow.
  virtual BOOL MoveWindow2(const tagRECT* lpRect, BOOL bRepaint = TRUE) = 0;
  virtual BOOL ShowWindow(int nCmdShow) = 0;
  virtual int SetWindowRgn(_Handle* hRgn, BOOL bRedraw = TRUE) = 0;
  virtual BOOL SetLayeredWindowAttributes(UINT crKey, BYTE bAlpha, UINT dwFlags) = 0;
  virtual BOOL UpdateLayeredWindow(_SDC* hdcDst, tagPOINT* pptDst, tagSIZE* psize, _SDC* hdcSrc, tagPOINT* pptSrc,
                                   UINT crKey, _BLENDFUNCTION* pblend, UINT dwFlags) = 0;
  // Installs the window's message hook. Passing (NULL, NULL) resets it, so no hook runs.
  virtual void SetMsgHandler(FunMsgHandler fun, void* ctx) = 0;
  // The hook and context that SetMsgHandler last stored for this window.
  virtual _MsgHandlerInfo* GetMsgHandler() = 0;
};

}  // namespace KUVO
