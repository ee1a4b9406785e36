// The framework's native windows, host windows, dialogs and menus (headless: no drawing).
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "IWindows.h"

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

// A host window: a native window made from a layout. The window tree comes with the window
// layer; until then it has no root and finds no children.
template <class T>
class KUVO_EXPORT THostWnd : public TNativeWnd<T> {
 public:
  explicit THostWnd(const char* pszLayoutId = NULL);
  virtual ~THostWnd();

  HWND CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                IXmlNode* xmlInit) override;
  HWND Create(HWND hWndParent, int x = 0, int y = 0, int nWidth = 0, int nHeight = 0) override;
  void SetLayoutId(const char* pszLayoutId) override;
  BOOL InitFromXml(IXmlNode* pNode) override;
  IWindow* GetIRoot() override;
  BOOL IsTranslucent() const override;
  IHostPresenter* GetPresenter() override;
  void SetPresenter(IHostPresenter* pPresenter) override;
  IMessageLoop* GetMsgLoop() override;
  IWindow* FindIChildByID(int nId) override;
  IWindow* FindIChildByName(const wchar_t* pszName) override;
  IWindow* FindIChildByNameA(const char* pszName) override;
  INcPainter* GetNcPainter() override;
  void SetEventHandler(FunEvtHandler fun, void* ctx) override;
  _EventHandlerInfo* GetEventHandler() override;
  BOOL AnimateHostWindow(UINT dwTime, UINT dwFlags) override;
  void EnableDragDrop() override;
  void ShowHostWnd(int uShowCmd, BOOL bWaitAniDone) override;
  void EnablePrivateUiDef(BOOL bEnable) override;
  void SetScale(int nScale, const tagRECT* pDestRect) override;

  const char* GetLayoutId() const { return m_layoutId.c_str(); }
  int GetScale() const { return m_nScale; }
  BOOL IsDragDropEnabled() const { return m_bDragDrop; }
  BOOL IsPrivateUiDefEnabled() const { return m_bPrivateUiDef; }

 protected:
  std::string m_layoutId;
  IHostPresenter* m_pPresenter;  // not owned
  _EventHandlerInfo m_evtHandler;
  int m_nScale;
  BOOL m_bDragDrop;
  BOOL m_bPrivateUiDef;
};

class KUVO_EXPORT SNativeWnd : public TNativeWnd<INativeWnd> {};

class KUVO_EXPORT SHostWnd : public THostWnd<IHostWnd> {
 public:
  explicit SHostWnd(const char* pszLayoutId = NULL) : THostWnd<IHostWnd>(pszLayoutId) {}
};

class KUVO_EXPORT SHostDialog : public THostWnd<IHostDialog> {
 public:
  explicit SHostDialog(const char* pszLayoutId = NULL);
  virtual ~SHostDialog();

  // Makes the window unless it exists, shows it and runs the thread's loop until EndDialog, then
  // destroys the window. -1 when the window cannot be made, when the dialog is modal already, or
  // when the loop is quit first (the quit is passed on to the outer loop).
  long DoModal(HWND hParent = NULL, UINT dwStyle = 0, UINT dwExStyle = 0) override;
  // Ends a running DoModal with nResult; callable from any thread.
  void EndDialog(long nResult) override;

  BOOL IsModal() const { return m_bModal.load(); }

 protected:
  std::atomic<bool> m_bModal;
  std::atomic<bool> m_bEnded;
  std::atomic<long> m_nResult;
  std::atomic<DWORD> m_modalTid;
};

namespace internal {
struct MenuItems;
}

// A menu of items addressed by position (MF_BYPOSITION) or command id (MF_BYCOMMAND). The
// handle names the item list: another SMenu attached to it sees the same items. Popups
// do not run headless: TrackPopupMenu answers 0.
class KUVO_EXPORT SMenu : public TObjRefImpl<IMenu> {
 public:
  explicit SMenu(unsigned long hMenu = 0);
  virtual ~SMenu();

  BOOL Attach(unsigned long hMenu) override;
  unsigned long Detach() override;
  unsigned long GetHMenu() const override;
  BOOL LoadMenuW(const wchar_t* resId) override;
  BOOL LoadMenu(const char* resId) override;
  BOOL LoadMenu2(IXmlNode* xmlMenu) override;
  void SetIconSkin(ISkinObj* icons) override;
  BOOL InsertMenu(UINT uPosition, UINT uFlags, unsigned long nIDNewItem, const char* strText, int iIcon = -1,
                  _IconObj* hIcon = NULL) override;
  BOOL AppendMenu(UINT uFlags, unsigned long uIDNewItem, const char* lpNewItem, int iIcon = -1,
                  _IconObj* hIcon = NULL) override;
  BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) override;
  BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) override;
  BOOL DeleteMenu(UINT uPosition, UINT uFlags) override;
  UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, const tagRECT* prcRect = NULL,
                      int nScale = 100) override;
  void DestroyMenu() override;
  BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) override;
  BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) override;
  unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) override;
  UINT GetContextHelpId() const override;
  void SetContextHelpId(UINT dwId) override;
  unsigned long GetSubMenu(int nPos) override;

  int GetMenuItemCount() const;
  // The item's text into buf (NUL-terminated, cut to nMax - 1); its full length, -1 when absent.
  int GetMenuStringA(UINT uPosition, UINT uFlags, char* buf, int nMax) const;
  // The item's flags (MF_CHECKED, MF_POPUP ...), or (UINT)-1 when absent.
  UINT GetMenuState(UINT uPosition, UINT uFlags) const;

 private:
  std::shared_ptr<internal::MenuItems> Items(bool create);
  std::shared_ptr<internal::MenuItems> Items() const;

  unsigned long m_hMenu;
  ISkinObj* m_pIconSkin;  // not owned
};

// The extended menu: items with 32-bit ids and no icon objects.
class KUVO_EXPORT SMenuEx : public TObjRefImpl<IMenuEx> {
 public:
  SMenuEx();
  virtual ~SMenuEx();

  BOOL LoadMenuW(const wchar_t* resId) override;
  BOOL LoadMenu(const char* resId) override;
  BOOL LoadMenu2(IXmlNode* xmlMenu) override;
  BOOL InsertMenu(UINT uPosition, UINT uFlags, int nIDNewItem, const char* strText, int iIcon = -1) override;
  BOOL AppendMenu(UINT uFlags, int uIDNewItem, const char* lpNewItem, int iIcon = -1) override;
  BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) override;
  BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) override;
  BOOL DeleteMenu(UINT uPosition, UINT uFlags) override;
  UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, int nScale = 100) override;
  void DestroyMenu() override;
  BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) override;
  BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) override;
  unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) override;
  UINT GetContextHelpId() const override;
  void SetContextHelpId(UINT dwId) override;
  IMenuEx* GetSubMenu(int nPos) override;

  int GetMenuItemCount() const;
  int GetMenuStringA(UINT uPosition, UINT uFlags, char* buf, int nMax) const;
  UINT GetMenuState(UINT uPosition, UINT uFlags) const;

 private:
  std::unique_ptr<internal::MenuItems> m_items;
};

// Closes the extended menu popup that is running, with the given command; headless none runs.
KUVO_EXPORT void EndMenuEx(int nCmdId);

}  // namespace KUVO
