// The framework's window: one element of the window tree that a host window holds (a control, a
// panel, the root). Slot orders are binary contracts: append only.
#pragma once
#include <nollia4/smatrix.h>

#include "IEvtSlot.h"
#include "IObject.h"

namespace KUVO {

struct ISwndContainer;
struct ILayout;
struct ILayoutParam;
struct IRegionS;
struct IPathS;

// A window's own message procedure (SetSwndProc): TRUE when it handled the message, the result
// written through the last argument.
typedef BOOL (*FunSwndProc)(IWindow* pSwnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

// Window states (GetState/ModifyState).
enum {
  WndState_Normal = 0,
  WndState_Hover = 1,
  WndState_PushDown = 2,
  WndState_Check = 4,
  WndState_Invisible = 8,
  WndState_Disable = 16,
};

// Slots from 19 on (after IObject's). Rectangles and points are in the host's client coordinates.
// The 8-bit (UTF-8) variants carry an "A".
struct IWindow : public IObject {
  // Stores the interface `riid` of the window with one reference in *ppObj, or leaves it as it is.
  virtual HRESULT QueryInterface(REFGUID riid, IObjRef** ppObj) = 0;
  virtual ISwndContainer* GetContainer() = 0;
  virtual void SetContainer(ISwndContainer* pContainer) = 0;
  virtual UINT GetSwnd() const = 0;
  virtual ILayout* GetLayout() = 0;
  virtual ILayoutParam* GetLayoutParam() const = 0;
  virtual BOOL SetLayoutParam(ILayoutParam* pLayoutParam) = 0;
  virtual BOOL IsFloat() const = 0;
  virtual BOOL IsDisplay() const = 0;
  virtual BOOL IsMsgTransparent() const = 0;
  virtual BOOL IsClipClient() const = 0;
  virtual void SetToolTipText(const wchar_t* pszText) = 0;
  virtual void SetToolTipTextA(const char* pszText) = 0;
  virtual BOOL IsChecked() const = 0;
  virtual void SetCheck(BOOL bCheck) = 0;
  // With bCheckParent, disabled also when an ancestor is.
  virtual BOOL IsDisabled(BOOL bCheckParent) const = 0;
  virtual void EnableWindow(BOOL bEnable, BOOL bUpdate) = 0;
  // With bCheckParent, hidden also when an ancestor is.
  virtual BOOL IsVisible(BOOL bCheckParent) const = 0;
  virtual void SetVisible(BOOL bVisible, BOOL bUpdate) = 0;
  virtual ULONG_PTR GetUserData() const = 0;
  // Returns the previous value.
  virtual ULONG_PTR SetUserData(ULONG_PTR uData) = 0;
  virtual void DoColorize(UINT cr) = 0;
  virtual UINT GetColorizeColor() const = 0;
  // Runs the message through the window's procedure at once; *pbMsgHandled (optional) tells
  // whether anything handled it.
  virtual LRESULT SSendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL* pbMsgHandled = NULL) = 0;
  // As SSendMessage, for the window and, unhandled, its parents up to the root.
  virtual void SDispatchMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) = 0;
  virtual BOOL IsFocusable() const = 0;
  virtual BOOL IsFocused() const = 0;
  virtual void SetFocus() = 0;
  virtual void KillFocus() = 0;
  virtual void Invalidate() = 0;
  virtual void InvalidateRect(const tagRECT* pRect) = 0;
  virtual void LockUpdate() = 0;
  virtual void UnlockUpdate() = 0;
  virtual BOOL IsUpdateLocked(BOOL bCheckParent = FALSE) const = 0;
  virtual void Update(BOOL bForce = FALSE) = 0;
  virtual void SetWindowRgn(IRegionS* pRgn, BOOL bRedraw = TRUE) = 0;
  virtual IRegionS* GetWindowRgn() const = 0;
  virtual void SetWindowPath(IPathS* pPath, BOOL bRedraw = TRUE) = 0;
  virtual IPathS* GetWindowPath() const = 0;
  virtual void Move2(int x, int y, int cx = -1, int cy = -1) = 0;
  virtual void Move(const tagRECT* prect) = 0;
  virtual void GetWindowRect(tagRECT* prect) const = 0;
  virtual void GetClientRect(tagRECT* prect) const = 0;
  // The part of the window that its ancestors leave visible (empty when none).
  virtual void GetVisibleRect(tagRECT* prect) const = 0;
  virtual BOOL IsContainPoint(tagPOINT pt, BOOL bClientOnly) const = 0;
  // The deepest visible, enabled window under *pt among this window and its descendants (0 if none).
  virtual UINT SwndFromPoint(tagPOINT* pt, BOOL bIncludeMsgTransparent = FALSE) const = 0;
  // Window timers raise EVT_TIMER (EventTimer, uID = id) on the window.
  virtual BOOL SetTimer(char id, UINT uElapse) = 0;
  virtual BOOL KillTimer(char id) = 0;
  // The handle of the window that holds the mouse capture in this window's host, 0 if none.
  virtual UINT GetCapture() const = 0;
  // Returns the previous holder's handle.
  virtual UINT SetCapture() = 0;
  virtual BOOL ReleaseCapture() = 0;
  virtual void SetAnimation(IAnimation* animation) = 0;
  virtual void StartAnimation(IAnimation* animation) = 0;
  virtual IAnimation* GetAnimation() const = 0;
  virtual void ClearAnimation() = 0;
  virtual void SetAlpha(BYTE byAlpha) = 0;
  virtual BYTE GetAlpha() const = 0;
  virtual void SetMatrix(const IMatrix* mtx, BOOL bResetAni = FALSE) = 0;
  virtual void GetMatrix(IMatrix* mtx) const = 0;
  // Percent (100: no scaling).
  virtual int GetScale() const = 0;
  virtual void RequestRelayout() = 0;
  virtual void UpdateLayout() = 0;
  virtual void UpdateChildrenPosition() = 0;
  virtual BOOL IsLayoutDirty() const = 0;
  virtual UINT OnGetDlgCode() const = 0;
  virtual IWindow* GetIRoot() const = 0;
  virtual IWindow* GetIParent() const = 0;
  // A relative: GSW_FIRSTCHILD, GSW_LASTCHILD, GSW_PREVSIBLING, GSW_NEXTSIBLING, GSW_PARENT, GSW_OWNER.
  virtual IWindow* GetIWindow(int uCode) const = 0;
  // The child at `iChild` (0 is the first, the bottom of the z-order).
  virtual IWindow* GetIChild(int iChild) const = 0;
  virtual UINT GetChildrenCount() const = 0;
  virtual BOOL IsDescendant(const IWindow* pWnd) const = 0;
  virtual void SetIOwner(IWindow* pOwner) = 0;
  virtual IWindow* GetIOwner() const = 0;
  virtual void BringWindowToTop() = 0;
  virtual BOOL AdjustIZOrder(IWindow* pInsertAfter) = 0;
  // Makes pChild a child of this window, above pInsertAfter (NULL: on top).
  virtual void InsertIChild(IWindow* pChild, IWindow* pInsertAfter = NULL) = 0;
  virtual BOOL RemoveIChild(IWindow* pChild) = 0;
  // Creates children from layout XML text (the elements of a <root>, or the root's children).
  virtual BOOL CreateChildrenFromXml(const wchar_t* pszXml) = 0;
  // Creates children from the layout resource named "layout:<name>" (or the name as given).
  virtual BOOL CreateChildrenFromResId(const char* pszResId) = 0;
  // Searches the descendants, breadth first; NULL when none.
  virtual IWindow* FindIChildByID(int nId) = 0;
  virtual IWindow* FindIChildByName(const wchar_t* pszName) = 0;
  virtual IWindow* FindIChildByNameA(const char* pszName) = 0;
  virtual BOOL DestroyIChild(IWindow* pChild) = 0;
  virtual void DestroyAllChildren() = 0;
  virtual BOOL Destroy() = 0;
  virtual IWindow* GetNextLayoutIChild(const IWindow* pCurChild) const = 0;
  virtual void GetChildrenLayoutRect(tagRECT* prc) const = 0;
  // -1 for a side that is not given.
  virtual void GetDesiredSize(tagSIZE* psz, int nParentWid, int nParentHei) = 0;
  virtual UINT GetBkgndColor() const = 0;
  virtual void SetWindowText(const wchar_t* lpszText) = 0;
  virtual void SetWindowTextA(const char* lpszText) = 0;
  // bRawText: the text as set, not translated.
  virtual void GetWindowText(IStringW* pBuf, BOOL bRawText) = 0;
  virtual void GetWindowTextA(IStringA* pBuf, BOOL bRawText) = 0;
  virtual UINT GetState() const = 0;
  virtual UINT ModifyState(UINT dwStateAdd, UINT dwStateRemove, BOOL bUpdate = FALSE) = 0;
  virtual IWindow* GetISelectedSiblingInGroup() = 0;
  virtual IWindow* GetISelectedChildInGroup() = 0;
  virtual BOOL IsSiblingsAutoGroupped() const = 0;
  virtual BOOL CreateCaret(_Handle* pBmp, int nWid, int nHeight) = 0;
  virtual void ShowCaret(BOOL bShow) = 0;
  virtual void SetCaretPos(int x, int y) = 0;
  // A muted window raises no events.
  virtual void SetEventMute(BOOL bMute) = 0;
  // Keeps a reference of the slot while subscribed; 1 when subscribed.
  virtual BOOL SubscribeEvent(UINT evtId, const IEvtSlot* pSlot) = 0;
  // Drops the first subscription of evtId whose slot is Equal to pSlot.
  virtual BOOL UnsubscribeEvent(UINT evtId, const IEvtSlot* pSlot) = 0;
  virtual BOOL AddEvent(UINT dwEventID, const wchar_t* pszEventHandlerName) = 0;
  virtual BOOL RemoveEvent(UINT dwEventID) = 0;
  // Delivers the event (see SWindow): TRUE when something handled it.
  virtual BOOL FireEvent(IEvtArgs* evt) = 0;
  virtual BOOL FireCommand() = 0;
  virtual BOOL FireCtxMenu(tagPOINT pt) = 0;
  // The window's own message handling (what SSendMessage runs after SetSwndProc's procedure).
  virtual BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) = 0;
  virtual void SetSwndProc(FunSwndProc swndProc) = 0;
  virtual HWND GetHostHwnd() const = 0;
  // The translation context given by the layout ("trCtx"), NULL when none.
  virtual const wchar_t* GetTrCtx() const = 0;
  // The drop target registered on the window, NULL when none (borrowed).
  virtual IDropTarget* GetDropTarget() const = 0;
  // Files dropped on the window (with its host made) go to the target, which is kept with a
  // reference until UnregisterDragDrop or the window's end.
  virtual BOOL RegisterDragDrop(IDropTarget* pDragTarget) = 0;
  virtual BOOL UnregisterDragDrop() = 0;
  virtual void SetLayer(int nLayer) = 0;
};

}  // namespace KUVO
