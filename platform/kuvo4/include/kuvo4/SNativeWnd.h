// The framework's native window (headless: no drawing).
#pragma once
#include <string>

#include "INativeWnd.h"

namespace KUVO {

// The native window behind every window interface. Messages go first to the handler set by
// SetMsgHandler, then to ProcessWindowMessage, then to the previous procedure of a subclassed
// window or the default procedure. Drawing operations (DCs, carets, regions, layered windows,
// invalidation) do nothing headless and answer FALSE/0/NULL. Instances exist for INativeWnd,
// IHostWnd and IHostDialog.
template <class T>
class KUVO_EXPORT TNativeWnd : public TObjRefImpl<T> {
 public:
  TNativeWnd();
  virtual ~TNativeWnd();

  HWND CreateNative(const char* lpWindowName, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                    HWND hWndParent, int nID, void* lpParam) override;
  HWND GetHwnd() override;
  BOOL SubclassWindow(HWND hWnd) override;
  HWND UnsubclassWindow(BOOL bForce = FALSE) override;
  const tagMSG* GetCurrentMessage() const override;
  int GetDlgCtrlID() const override;
  UINT GetStyle() const override;
  UINT GetExStyle() const override;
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

  // The message map of a derived window; TRUE when it handled the message (result in lResult).
  virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID);
  // The window's last message (WM_NCDESTROY) has been handled; the object may delete itself here.
  virtual void OnFinalMessage(HWND hWnd);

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
};

class KUVO_EXPORT SNativeWnd : public TNativeWnd<INativeWnd> {};

}  // namespace KUVO
