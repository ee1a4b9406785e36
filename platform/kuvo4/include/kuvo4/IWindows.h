// Native windows, host windows, dialogs and menus. Slot orders are binary contracts: append only.
#pragma once
#include "IMessageLoop.h"

namespace KUVO {

// Types the window layer brings later; here they only cross as pointers.
struct _SDC;
struct _BLENDFUNCTION;
struct IHostPresenter;
struct INcPainter;
struct ISkinObj;

// The ctx argument is the pointer stored beside the function in _MsgHandlerInfo, so one function
// can serve several windows with different contexts.
typedef BOOL (*FunMsgHandler)(tagMSG* pMsg, LRESULT* pResult, void* ctx);
typedef BOOL (*FunEvtHandler)(IEvtArgs* pEvt, void* ctx);
// The callback type for INativeWnd::SetTimer; the default NULL there passes no callback.
typedef void (*FunNativeTimer)(HWND hWnd, UINT msg, unsigned long id, DWORD time);

// A window's message hook: called for each message until reset to (NULL, NULL).
struct _MsgHandlerInfo {
  // Null together with ctx marks the hook as unset.
  FunMsgHandler fun;
  void* ctx;
};

// A host window's event hook: called for each event until reset to (NULL, NULL).
struct _EventHandlerInfo {
  FunEvtHandler fun;
  void* ctx;
};

// A counted wrapper around one native window handle, obtained by CreateNative or by SubclassWindow
// on an existing handle. Its calls mirror the native window API, with the 8-bit text variants
// carrying an "A".
struct INativeWnd : public IObjRef {
  virtual HWND CreateNative(const char* lpWindowName, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth,
                            int nHeight, HWND hWndParent, int nID, void* lpParam) = 0;
  virtual HWND GetHwnd() = 0;
  virtual BOOL SubclassWindow(HWND hWnd) = 0;
  // Ends what SubclassWindow began and returns the handle that was wrapped; bForce defaults to
  // FALSE.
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
  // The "2" forms take a rectangle where the plain forms take a point.
  virtual BOOL ClientToScreen2(tagRECT* lpRect) const = 0;
  virtual BOOL ScreenToClient(tagPOINT* lpPoint) const = 0;
  virtual BOOL ScreenToClient2(tagRECT* lpRect) const = 0;
  virtual int MapWindowPoints(HWND hWndTo, tagPOINT* lpPoint, UINT nCount) const = 0;
  virtual int MapWindowRect(HWND hWndTo, tagRECT* lpRect) const = 0;
  // Returns an unsigned long to hand to KillTimer; lpfnTimer defaults to NULL.
  virtual unsigned long SetTimer(unsigned long nIDEvent, UINT nElapse, FunNativeTimer lpfnTimer = NULL) = 0;
  virtual BOOL KillTimer(unsigned long nIDEvent) = 0;
  // Each context from GetDC or GetWindowDC goes back through ReleaseDC.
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
  // Takes the rectangle that MoveWindow takes as four numbers.
  virtual BOOL MoveWindow2(const tagRECT* lpRect, BOOL bRepaint = TRUE) = 0;
  virtual BOOL ShowWindow(int nCmdShow) = 0;
  virtual int SetWindowRgn(_Handle* hRgn, BOOL bRedraw = TRUE) = 0;
  virtual BOOL SetLayeredWindowAttributes(UINT crKey, BYTE bAlpha, UINT dwFlags) = 0;
  virtual BOOL UpdateLayeredWindow(_SDC* hdcDst, tagPOINT* pptDst, tagSIZE* psize, _SDC* hdcSrc, tagPOINT* pptSrc,
                                   UINT crKey, _BLENDFUNCTION* pblend, UINT dwFlags) = 0;
  // Stores the function and its ctx as one _MsgHandlerInfo pair; GetMsgHandler returns that pair
  // by pointer.
  virtual void SetMsgHandler(FunMsgHandler fun, void* ctx) = 0;
  virtual _MsgHandlerInfo* GetMsgHandler() = 0;
};

// A native window that holds a tree of IWindow objects, whose top is GetIRoot. It is made by
// Create or CreateEx, with its layout given by SetLayoutId or by an XML node. The Find calls offer
// the same lookups that IWindow has, started from the host.
struct IHostWnd : public INativeWnd {
  virtual HWND CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                        IXmlNode* xmlInit) = 0;
  // Position and size default to 0.
  virtual HWND Create(HWND hWndParent, int x = 0, int y = 0, int nWidth = 0, int nHeight = 0) = 0;
  virtual void SetLayoutId(const char* pszLayoutId) = 0;
  virtual BOOL InitFromXml(IXmlNode* pNode) = 0;
  virtual IWindow* GetIRoot() = 0;
  virtual BOOL IsTranslucent() const = 0;
  virtual IHostPresenter* GetPresenter() = 0;
  virtual void SetPresenter(IHostPresenter* pPresenter) = 0;
  virtual IMessageLoop* GetMsgLoop() = 0;
  // Has the same names and parameters as IWindow's descendant searches, reached from the host
  // without fetching the root first.
  virtual IWindow* FindIChildByID(int nId) = 0;
  virtual IWindow* FindIChildByName(const wchar_t* pszName) = 0;
  virtual IWindow* FindIChildByNameA(const char* pszName) = 0;
  virtual INcPainter* GetNcPainter() = 0;
  // Follows the SetMsgHandler pattern, storing an _EventHandlerInfo that GetEventHandler returns
  // by pointer.
  virtual void SetEventHandler(FunEvtHandler fun, void* ctx) = 0;
  virtual _EventHandlerInfo* GetEventHandler() = 0;
  virtual BOOL AnimateHostWindow(UINT dwTime, UINT dwFlags) = 0;
  virtual void EnableDragDrop() = 0;
  // bWaitAniDone has no default, so each caller must choose whether to wait for the animation.
  virtual void ShowHostWnd(int uShowCmd, BOOL bWaitAniDone) = 0;
  virtual void EnablePrivateUiDef(BOOL bEnable) = 0;
  // nScale is an int percent, the same unit IWindow::GetScale uses, where 100 means no scaling.
  virtual void SetScale(int nScale, const tagRECT* pDestRect) = 0;
};

// A host window that runs modally.
struct IHostDialog : public IHostWnd {
  // Runs a nested loop until EndDialog and returns its code; -1 when the window cannot be made.
  virtual long DoModal(HWND hParent = NULL, UINT dwStyle = 0, UINT dwExStyle = 0) = 0;
  // nResult becomes the value that DoModal returns.
  virtual void EndDialog(long nResult) = 0;
};

// Wraps a menu handle carried as an unsigned long. Attach adopts a handle, Detach gives it back,
// and GetHMenu reads it.
struct IMenu : public IObjRef {
  virtual BOOL Attach(unsigned long hMenu) = 0;
  virtual unsigned long Detach() = 0;
  virtual unsigned long GetHMenu() const = 0;
  virtual BOOL LoadMenuW(const wchar_t* resId) = 0;
  virtual BOOL LoadMenu(const char* resId) = 0;
  virtual BOOL LoadMenu2(IXmlNode* xmlMenu) = 0;
  virtual void SetIconSkin(ISkinObj* icons) = 0;
  // iIcon and hIcon are optional, with -1 and NULL as defaults.
  virtual BOOL InsertMenu(UINT uPosition, UINT uFlags, unsigned long nIDNewItem, const char* strText, int iIcon = -1,
                          _IconObj* hIcon = NULL) = 0;
  virtual BOOL AppendMenu(UINT uFlags, unsigned long uIDNewItem, const char* lpNewItem, int iIcon = -1,
                          _IconObj* hIcon = NULL) = 0;
  virtual BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) = 0;
  virtual BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) = 0;
  virtual BOOL DeleteMenu(UINT uPosition, UINT uFlags) = 0;
  // nScale defaults to 100; prcRect is optional.
  virtual UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, const tagRECT* prcRect = NULL,
                              int nScale = 100) = 0;
  virtual void DestroyMenu() = 0;
  virtual BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) = 0;
  virtual BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) = 0;
  virtual unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) = 0;
  virtual UINT GetContextHelpId() const = 0;
  virtual void SetContextHelpId(UINT dwId) = 0;
  // Returns a raw handle, which a second IMenu can Attach; IMenuEx returns an object instead.
  virtual unsigned long GetSubMenu(int nPos) = 0;
};

// Holds the same item calls as IMenu, with int item ids. It has no handle Attach or Detach, no
// icon skin and no hIcon parameter, and submenus come back as IMenuEx objects.
struct IMenuEx : public IObjRef {
  virtual BOOL LoadMenuW(const wchar_t* resId) = 0;
  virtual BOOL LoadMenu(const char* resId) = 0;
  virtual BOOL LoadMenu2(IXmlNode* xmlMenu) = 0;
  virtual BOOL InsertMenu(UINT uPosition, UINT uFlags, int nIDNewItem, const char* strText, int iIcon = -1) = 0;
  virtual BOOL AppendMenu(UINT uFlags, int uIDNewItem, const char* lpNewItem, int iIcon = -1) = 0;
  virtual BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) = 0;
  virtual BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) = 0;
  virtual BOOL DeleteMenu(UINT uPosition, UINT uFlags) = 0;
  // This form has no prcRect parameter, unlike IMenu's TrackPopupMenu.
  virtual UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, int nScale = 100) = 0;
  virtual void DestroyMenu() = 0;
  virtual BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) = 0;
  virtual BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) = 0;
  virtual unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) = 0;
  virtual UINT GetContextHelpId() const = 0;
  virtual void SetContextHelpId(UINT dwId) = 0;
  // The returned pointer's reference ownership is not stated here.
  virtual IMenuEx* GetSubMenu(int nPos) = 0;
};

// Menu item flags (position addressing and item kinds).
enum : UINT {
  // MF_BYCOMMAND, MF_STRING and MF_UNCHECKED are 0 and cannot be tested with a bitwise AND. A flag
  // word without MF_BYPOSITION addresses by command; for example, MF_BYPOSITION | MF_CHECKED is
  // 0x0408.
  MF_BYCOMMAND = 0x0000,
  MF_STRING = 0x0000,
  MF_UNCHECKED = 0x0000,
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010,
  MF_SEPARATOR = 0x0800,
  // Listed last although its value, 0x0400, falls below MF_SEPARATOR; only the values matter.
  MF_BYPOSITION = 0x0400,
};

}  // namespace KUVO
