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

namespace KUVO {

class SWindowAnimationPlayer;

// A window of the calling thread's window tree (SWindowTree::ForThread). Its structure,
// rectangle, visibility, enable state, focus and capture live in the tree; the rest here.
//
// Ownership: a window that joins a parent is held by the window structure (one reference) until
// Destroy/DestroyIChild, or the end of its host; RemoveIChild only detaches it (it stays held).
// A window never attached belongs to whoever made it.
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

  // A window's last reference goes without a locked decrement (see SWindow.cpp).
  long Release() override;

  // ---- IObject ----
  BOOL IsClass(const wchar_t* lpszName) const override;
  const wchar_t* GetObjectClass() const override;
  int GetObjectType() const override;
  void SetID(int nID) override;
  void SetName(const wchar_t* pszName) override;
  // Measures the texts once and hands them on to SetAttribute below.
  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) final;
  // Reads a layout element: its attributes, then its text (when no "text" attribute gave one)
  // and its children. Loading raises no events.
  BOOL InitFromXml(IXmlNode* pXmlNode) override;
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
  // Window objects come and go by the thousand with their layouts: their memory is reused.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
  // The window as an SWindow when it is one of this framework's windows, else NULL.
  static SWindow* FromIWindow(const IWindow* pWnd);
  // Creates the window a layout element stands for (its tag is the class name).
  static SWindow* CreateByClass(const wchar_t* pszClassName);
  // Creates the children that an element describes, under this window; the element itself
  // when it is a window element, its children when it is <root> (or <host> with a <root>).
  BOOL CreateChildrenFromNode(IXmlNode* pNode);
  // A relative rectangle "l,t,r,b" (negative right or bottom from the parent's edge), applied
  // now and whenever the parent moves; FALSE for a text that is no position.
  BOOL SetPos(const wchar_t* pszPos);
  BOOL IsDestroyed() const { return m_bDestroyed; }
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
  struct PosSpec {
    bool set = false;
    int v[4] = {0, 0, 0, 0};
    bool fromEnd[4] = {false, false, false, false};
  };

  // Sets the rectangle (EVT_SIZE when the size changes) and places the children again.
  void SetRectInternal(const RECT& rc);
  // The rest of SetRectInternal once the node (`node`) has the new rectangle.
  void RectChanged(SWindowTree::Index node, const RECT& old, const RECT& rc);
  void ApplyPos();
  // Places the window where its position, just set, puts it within its parent.
  void PlaceAtPos();
  // ApplyPos within the parent's client rectangle given.
  void PlaceIn(const RECT& parent);
  // Runs this window's handlers of the event (slots, then the named script handler); TRUE
  // when one handled it.
  BOOL DeliverHere(IEvtArgs* evt);
  BOOL RunNamedHandler(IEvtArgs* evt);
  // What makes a window of a class: the factory's entry for a tag.
  typedef SWindow* (*Maker)();
  // The maker of the class a tag names; null for a tag that names none (a plain window).
  static Maker MakerOf(const wchar_t* tag);
  // Creates the window of a layout element under this one and reads the element into it; `make`
  // is the tag's maker when the caller knows it already.
  void CreateChild(const wchar_t* tag, IXmlNode* pNode, Maker make = nullptr);
  // InitFromXml's work, which a layout's walk runs directly when no class overrides it.
  BOOL Init(IXmlNode* pXmlNode);
  // Puts a window of this framework under this one (above `insertAfter`) and holds it.
  void AttachChild(SWindow* child, SWND insertAfter);
  // The rest of AttachChild, for a child already linked under this window.
  void HoldNewChild(SWindow* child);
  // Makes the text a copy of its own when it is the kept attribute's.
  void KeepOwnText();
  // Sets the attributes of a loader's own node (InitFromXml).
  void SetAttributesFrom(const SXmlScopedNode& node);
  // SetAttribute's work, for a window whose class does not override SetAttribute and that has no
  // attribute handler, on an attribute whose value the walk hands as short ASCII text.
  void SetAsciiAttribute(const SXmlAttrBatch::Text& attr);
  // SetPos for a position the walk hands as ASCII text (`kept`: the same text as the store keeps it).
  BOOL SetAsciiPos(const char* text, const wchar_t* kept);
  // SetAttribute for a name whose number is known.
  int SetAttributeAs(SAttrName::Known known, const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue,
                     size_t valueSize, BOOL bLoading);
  // Whether this window would run anything for the event (raised without bubbling up).
  bool HasHandler(UINT evtId, const wchar_t* evtClass, size_t evtClassSize) const;
  BOOL CreateFromElement(const wchar_t* tag, IXmlNode* pNode);
  void TakeFocusOnClick();
  void ChangeFocus(SWND swndNew);
  // Takes the window and its descendants out of the structure (children first) and ends them.
  void DestroySubtree();
  // Lets go of the animation, timers, slots and drop target (most windows have none).
  void ReleaseEverything() {
    if (m_extras || !m_slots.empty()) ReleaseHeld();
  }
  void ReleaseHeld();
  // Ending children in runs (DestroyAllChildren): whether the window (at `node`, its node) would
  // run no code in its Destroy but SWindow's own, so that it can end with its siblings.
  class QuietEnds;
  static bool EndsQuietly(SWindow* wnd, SWindowTree::Index node);
  void SetContainerDeep(ISwndContainer* pContainer);
  // The first descendant, nearest generation first, for which match(const SWindow*) holds.
  template <class Match>
  IWindow* FindDescendant(const Match& match) const;

  // The window's node in its tree, found again by handle only when it is no longer the window's.
  SWindowTree::Index Node() const { return m_tree.Holds(m_node, m_swnd) ? m_node : LocateNode(); }
  // The rest of Node, kept out of the callers' code: seldom run.
  SWindowTree::Index LocateNode() const;

  // Pointers first, then the counts and flags packed together: a window made for a layout is
  // written in fewer stores, and its block is smaller. What a parent's ending reads of each child
  // (EndsQuietly: the extras, slots, flags and loading count) lies together.
  SWindowTree& m_tree;
  SWND m_swnd;
  mutable SWindowTree::Index m_node;
  const wchar_t* m_pszClass;  // a literal that lives as long as the program, or m_ownClass
  wchar_t* m_ownClass;        // a class name given by the caller, copied (null for a literal)
  ISwndContainer* m_pContainer;
  IWindow* m_pOwner;
  ULONG_PTR m_uData;
  FunSwndProc m_swndProc;
  // Whether each child with a position is where it puts it within this window's client rectangle
  // and none counts from the right or bottom edge, as known since the tree's count of changes was
  // m_placedAt (CreateChild keeps it while it makes children one by one): a new rectangle with the
  // same left and top edges then moves none of them.
  uint64_t m_placedAt;
  // What few windows of a layout have (a tip, timers, event names, an animation...), made on
  // first use and kept until the window object ends.
  struct Extras;
  Extras* m_extras;
  Extras& Extra();
  __attribute__((noinline, cold)) static Extras* NewExtras();
  std::vector<SlotEntry> m_slots;
  bool m_bTextKept = false;  // the text is that attribute's value, not m_strText
  bool m_bHeld;              // the window structure holds a reference
  bool m_bDestroyed;         // Destroy ran
  bool m_bDestroying;        // Destroy runs: a destroy handler asking again is refused
  bool m_bLayoutDirty;
  bool m_bMute;
  bool m_bPlaced;  // m_placedAt's knowledge holds
  // CreateChild is making the window, the structure holding its maker's reference meanwhile: an
  // end before it is made leaves letting go of that reference to CreateChild (m_bReleaseOwed).
  bool m_bPinned = false;
  bool m_bReleaseOwed = false;
  BYTE m_byAlpha;
  UINT m_dwState;
  UINT m_crColorize;
  int m_nScale;
  int m_nLayer;
  int m_nUpdateLock;
  int m_nLoading;
  uint32_t m_textEntry = kNoEntry;  // the kept "text" attribute, once there is one
  PosSpec m_pos;
  // The text when set by a call rather than kept as the attribute (m_bTextKept): on the heap, so
  // that the many windows of a layout, which have none, are smaller. The UTF-8 form is made when
  // asked for.
  TInlineString<2> m_strText;
  // The first attributes' block: a layout's window keeps its few attributes in its own memory.
  alignas(void*) unsigned char m_attrRoom[320];
};

}  // namespace KUVO
