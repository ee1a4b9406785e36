// The framework's window (headless): one element of a window tree over real state.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ISwndContainer.h"
#include "IWindow.h"
#include "SObjectImpl.h"
#include "SWindowTree.h"
#include "SWndHandle.h"

namespace KUVO {

class SWindowAnimationPlayer;

// A window of the calling thread's window tree (SWindowTree::ForThread). Its structure,
// rectangle, visibility, enable state, focus and capture live in the tree; the rest here.
//
// Ownership: a window belongs to the thread that made it. A window that joins a parent is held
// by the window structure (one reference) until Destroy/DestroyIChild, or the end of its host;
// RemoveIChild only detaches it (it stays held). A window never attached belongs to whoever made
// it. Code that calls out (an event, a message) while it works on a window holds a reference
// meanwhile, so a handler that ends the window cannot free it under that code. Destroy lets go of
// the window's timers, slots, drop target and animation; a destroyed window takes none again (the
// calls answer FALSE, or do nothing), and whatever a window holds goes when the window object ends.
//
// What a window keeps of other objects, none by a bare pointer:
//   its owner            a handle (SWndHandle): reads as NULL once the owner has gone
//   its container        the container's handle (SwndContainerBase): once the host or item panel has
//                        gone, events stop at the top of the window's own tree
//   event slots          a reference each
//   drop target          a reference
//   view animation       its player (owned), which keeps the animation by a reference
//   timers               the platform timer finds the window again by its handle when it fires
//   region, path and layout parameter
//                        opaque values of the caller's, handed back as given: the headless window
//                        never reads them
//
// Events (FireEvent): the window's slots subscribed to the event's id run first, in the order of
// subscription, then the script handler named for the event (AddEvent's name, else the attribute
// named after the event's class, such as on_command="onOk") through the application's script
// module. While the event is not handled at a level and its bubble-up flag is set it goes on to
// the parent, and from the root to the host (ISwndContainer::OnFireEvent). Each handling raises
// the handle count; FireEvent answers whether anything handled it. A muted window raises nothing.
class KUVO_EXPORT SWindow : public TObjRefImpl<TObjectImpl<IWindow>> {
 public:
  explicit SWindow(const wchar_t* pszClassName = L"window");
  virtual ~SWindow();

  // ---- IObject ----
  BOOL IsClass(const wchar_t* lpszName) const override;
  const wchar_t* GetObjectClass() const override;
  int GetObjectType() const override;
  void SetID(int nID) override;
  void SetName(const wchar_t* pszName) override;
  // Measures the texts once and hands them on to SetAttribute below.
  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) final;
  // Reads a layout element: its attributes, then its text (when no "text" attribute gave one)
  // and its children. Loading raises no events. A scoped node (a document no one else reaches)
  // is read in place, any other node through its interface.
  BOOL InitFromXml(IXmlNode* pXmlNode) final;
  void OnInitFinished(IXmlNode* pXmlNode) override;

  // ---- IWindow ----
  HRESULT QueryInterface(REFGUID riid, IObjRef** ppObj) override;
  ISwndContainer* GetContainer() override;
  void SetContainer(ISwndContainer* pContainer) override;
  UINT GetSwnd() const override;
  ILayout* GetLayout() override;
  ILayoutParam* GetLayoutParam() const override;
  BOOL SetLayoutParam(ILayoutParam* pLayoutParam) override;
  BOOL IsFloat() const override;
  BOOL IsDisplay() const override;
  BOOL IsMsgTransparent() const override;
  BOOL IsClipClient() const override;
  void SetToolTipText(const wchar_t* pszText) override;
  void SetToolTipTextA(const char* pszText) override;
  BOOL IsChecked() const override;
  void SetCheck(BOOL bCheck) override;
  BOOL IsDisabled(BOOL bCheckParent) const override;
  void EnableWindow(BOOL bEnable, BOOL bUpdate) override;
  BOOL IsVisible(BOOL bCheckParent) const override;
  void SetVisible(BOOL bVisible, BOOL bUpdate) override;
  ULONG_PTR GetUserData() const override;
  ULONG_PTR SetUserData(ULONG_PTR uData) override;
  void DoColorize(UINT cr) override;
  UINT GetColorizeColor() const override;
  LRESULT SSendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL* pbMsgHandled = NULL) override;
  void SDispatchMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) override;
  BOOL IsFocusable() const override;
  BOOL IsFocused() const override;
  void SetFocus() override;
  void KillFocus() override;
  void Invalidate() override;
  void InvalidateRect(const tagRECT* pRect) override;
  void LockUpdate() override;
  void UnlockUpdate() override;
  BOOL IsUpdateLocked(BOOL bCheckParent = FALSE) const override;
  void Update(BOOL bForce = FALSE) override;
  void SetWindowRgn(IRegionS* pRgn, BOOL bRedraw = TRUE) override;
  IRegionS* GetWindowRgn() const override;
  void SetWindowPath(IPathS* pPath, BOOL bRedraw = TRUE) override;
  IPathS* GetWindowPath() const override;
  void Move2(int x, int y, int cx = -1, int cy = -1) override;
  void Move(const tagRECT* prect) override;
  void GetWindowRect(tagRECT* prect) const override;
  void GetClientRect(tagRECT* prect) const override;
  void GetVisibleRect(tagRECT* prect) const override;
  BOOL IsContainPoint(tagPOINT pt, BOOL bClientOnly) const override;
  UINT SwndFromPoint(tagPOINT* pt, BOOL bIncludeMsgTransparent = FALSE) const override;
  BOOL SetTimer(char id, UINT uElapse) override;
  BOOL KillTimer(char id) override;
  UINT GetCapture() const override;
  UINT SetCapture() override;
  BOOL ReleaseCapture() override;
  void SetAnimation(IAnimation* animation) override;
  void StartAnimation(IAnimation* animation) override;
  IAnimation* GetAnimation() const override;
  void ClearAnimation() override;
  void SetAlpha(BYTE byAlpha) override;
  BYTE GetAlpha() const override;
  void SetMatrix(const IMatrix* mtx, BOOL bResetAni = FALSE) override;
  void GetMatrix(IMatrix* mtx) const override;
  int GetScale() const override;
  void RequestRelayout() override;
  void UpdateLayout() override;
  void UpdateChildrenPosition() override;
  BOOL IsLayoutDirty() const override;
  UINT OnGetDlgCode() const override;
  IWindow* GetIRoot() const override;
  IWindow* GetIParent() const override;
  IWindow* GetIWindow(int uCode) const override;
  IWindow* GetIChild(int iChild) const override;
  UINT GetChildrenCount() const override;
  BOOL IsDescendant(const IWindow* pWnd) const override;
  void SetIOwner(IWindow* pOwner) override;
  IWindow* GetIOwner() const override;
  void BringWindowToTop() override;
  BOOL AdjustIZOrder(IWindow* pInsertAfter) override;
  void InsertIChild(IWindow* pChild, IWindow* pInsertAfter = NULL) override;
  BOOL RemoveIChild(IWindow* pChild) override;
  BOOL CreateChildrenFromXml(const wchar_t* pszXml) override;
  BOOL CreateChildrenFromResId(const char* pszResId) override;
  IWindow* FindIChildByID(int nId) override;
  IWindow* FindIChildByName(const wchar_t* pszName) override;
  IWindow* FindIChildByNameA(const char* pszName) override;
  BOOL DestroyIChild(IWindow* pChild) override;
  void DestroyAllChildren() override;
  BOOL Destroy() override;
  IWindow* GetNextLayoutIChild(const IWindow* pCurChild) const override;
  void GetChildrenLayoutRect(tagRECT* prc) const override;
  void GetDesiredSize(tagSIZE* psz, int nParentWid, int nParentHei) override;
  UINT GetBkgndColor() const override;
  void SetWindowText(const wchar_t* lpszText) override;
  void SetWindowTextA(const char* lpszText) override;
  void GetWindowText(IStringW* pBuf, BOOL bRawText) override;
  void GetWindowTextA(IStringA* pBuf, BOOL bRawText) override;
  UINT GetState() const override;
  UINT ModifyState(UINT dwStateAdd, UINT dwStateRemove, BOOL bUpdate = FALSE) override;
  IWindow* GetISelectedSiblingInGroup() override;
  IWindow* GetISelectedChildInGroup() override;
  BOOL IsSiblingsAutoGroupped() const override;
  BOOL CreateCaret(_Handle* pBmp, int nWid, int nHeight) override;
  void ShowCaret(BOOL bShow) override;
  void SetCaretPos(int x, int y) override;
  void SetEventMute(BOOL bMute) override;
  BOOL SubscribeEvent(UINT evtId, const IEvtSlot* pSlot) override;
  BOOL UnsubscribeEvent(UINT evtId, const IEvtSlot* pSlot) override;
  BOOL AddEvent(UINT dwEventID, const wchar_t* pszEventHandlerName) override;
  BOOL RemoveEvent(UINT dwEventID) override;
  BOOL FireEvent(IEvtArgs* evt) override;
  BOOL FireCommand() override;
  BOOL FireCtxMenu(tagPOINT pt) override;
  // The default reactions to input (see SWindow.cpp); controls override it and call it.
  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;
  void SetSwndProc(FunSwndProc swndProc) override;
  HWND GetHostHwnd() const override;
  const wchar_t* GetTrCtx() const override;
  IDropTarget* GetDropTarget() const override;
  BOOL RegisterDragDrop(IDropTarget* pDragTarget) override;
  BOOL UnregisterDragDrop() override;
  void SetLayer(int nLayer) override;

  // ---- the stand-in's own ----
  // Sets an attribute whose texts' lengths are known (a layout's walk knows them; both texts are
  // NUL-terminated too): keeps it, then acts on the names the window knows. Controls that act on
  // names of their own override this, calling it first.
  virtual int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                           BOOL bLoading);
  // The window as an SWindow when it is one of this framework's windows, else NULL.
  static SWindow* FromIWindow(const IWindow* pWnd);
  // Creates the window a layout element stands for (its tag is the class name).
  static SWindow* CreateByClass(const wchar_t* pszClassName);
  // Creates the children that an element describes, under this window; the element itself
  // when it is a window element, its children when it is <root> (or <host> with a <root>).
  BOOL CreateChildrenFromNode(const SXmlScopedNode& node);
  // A relative rectangle "l,t,r,b" (negative right or bottom from the parent's edge), applied
  // now and whenever the parent moves; FALSE for a text that is no position.
  BOOL SetPos(const wchar_t* pszPos);
  BOOL IsDestroyed() const { return m_bDestroyed; }
  // The handle of the container the window keeps (it may have gone since); 0 for none.
  UINT GetContainerHandleKept() const { return m_hContainer; }
  SWindow* GetParentWnd() const;
  SWindowAnimationPlayer* AnimationPlayer();
  int GetLayer() const { return m_nLayer; }
  // Raises an event that this window starts, with the bubble-up flag given; nothing while the
  // window is being loaded from a layout.
  BOOL RaiseEvent(IEvtArgs* evt, BOOL bBubbleUp);
  // The scale (percent) that GetScale of the window and its descendants answers.
  void SetScale(int nScale) { m_nScale = nScale; }

 protected:
  // A class name that lives as long as the program (a literal): the window keeps the pointer.
  struct LiteralClass {
    const wchar_t* name;
  };
  explicit SWindow(LiteralClass cls);

  struct SlotEntry {
    UINT id;
    IEvtSlot* slot;  // one reference
  };
  // A position (SetPos): left and top from the parent's left and top edges, right and bottom
  // from its left and top, or from its right and bottom edges (fromEnd).
  struct PosSpec {
    bool set = false;
    int v[4] = {0, 0, 0, 0};
    bool fromEnd[4] = {false, false, false, false};
  };

  // Sets the rectangle: the size event when the size changes, the children placed again. True
  // when that called out (then a handler may have changed anything).
  bool SetRectInternal(const RECT& rc);
  // Places the window where its position puts it within its parent's client rectangle.
  void ApplyPos();
  // The same within the parent's client rectangle given; true when that called out.
  bool PlaceIn(const RECT& parent);
  // Runs this window's handlers of the event (slots, then the named script handler); TRUE
  // when one handled it.
  BOOL DeliverHere(IEvtArgs* evt);
  BOOL RunNamedHandler(IEvtArgs* evt);
  // Reads a layout element of a private document in place (InitFromXml's work for one).
  void Load(const SXmlScopedNode& node);
  // Creates the window of a layout element under this one and reads the element into it.
  void CreateChild(const wchar_t* tag, const SXmlScopedNode& node);
  BOOL CreateFromElement(const wchar_t* tag, const SXmlScopedNode& node);
  // The same for a node read through its interface.
  void CreateChildOf(const wchar_t* tag, IXmlNode* node);
  // Puts a window of this framework under this one (above `insertAfter`) and holds it; false
  // (with a log line when it would nest deeper than the window tree allows) when it cannot.
  bool AttachChild(SWindow* child, SWND insertAfter);
  // Whether this window would run anything for the event (raised without bubbling up).
  bool HasHandler(UINT evtId, const wchar_t* evtClass) const;
  void TakeFocusOnClick();
  void ChangeFocus(SWND swndNew);
  // Lets go of the animation, timers, slots and drop target.
  void ReleaseHeld();
  void SetContainerDeep(UINT hContainer);
  // The first descendant, nearest generation first, for which match(const SWindow*) holds.
  template <class Match>
  IWindow* FindDescendant(const Match& match) const;

  SWindowTree& m_tree;
  SWND m_swnd;
  const wchar_t* m_pszClass;  // a literal that lives as long as the program, or m_ownClass
  wchar_t* m_ownClass;        // a class name given by the caller, copied (null for a literal)
  UINT m_hContainer;  // the container's handle (SwndContainerBase): found again on each use
  SWndHandle m_owner;
  ULONG_PTR m_uData;
  FunSwndProc m_swndProc;
  // What few windows of a layout have (a tip, timers, event names, an animation...), made on
  // first use and kept until the window object ends.
  struct Extras;
  Extras* m_extras;
  Extras& Extra();
  std::vector<SlotEntry> m_slots;
  // The node Load reads in place while it runs, which its OnInitFinished is handed back.
  const SXmlScopedNode* m_loadingFrom;
  bool m_bHeld;        // the window structure holds a reference
  bool m_bDestroyed;   // Destroy ran
  bool m_bDestroying;  // Destroy runs: a destroy handler asking again is refused
  bool m_bLayoutDirty;
  bool m_bMute;
  BYTE m_byAlpha;
  UINT m_dwState;
  UINT m_crColorize;
  int m_nScale;
  int m_nLayer;
  int m_nUpdateLock;
  int m_nLoading;
  PosSpec m_pos;
  TInlineString<16> m_strText;  // the UTF-8 form is made when asked for
};

}  // namespace KUVO
