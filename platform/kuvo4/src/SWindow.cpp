// The framework's window over the calling thread's window tree: identity, state, structure and
// ending, messages and events. Reading layouts is in SWindowLoad.cpp, placing in SWindowPlace.cpp.
#include "kuvo4/SWindow.h"

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "SWindowAnimationPlayer.h"
#include "SWindowExtras.h"
#include "internal.h"
#include "kuvo4/SEvents.h"
#include "kuvo4/SLog.h"
#include "kuvo4/SWindowMgr.h"
#include "kuvo4/SwndContainerImpl.h"

namespace KUVO {

namespace {

// Only SWindow's constructor puts windows into the thread's tree, so what it holds is an SWindow.
SWindow* WindowAt(const SWindowTree& tree, SWND swnd) { return static_cast<SWindow*>(tree.GetWindow(swnd)); }

// Only a non-empty string other than exactly "0" or "false" counts as true; the compare is
// case-sensitive, so "FALSE" or "no" read as true, and null or "" read as false.
bool IsTrue(const wchar_t* v) { return v && *v && wcscmp(v, L"0") != 0 && wcscmp(v, L"false") != 0; }

}  // namespace

// The delegated constructor sets up the handle and the default class "window", which a null name
// keeps; otherwise the name is copied with its terminator into storage the destructor frees with
// delete[].
SWindow::SWindow(const wchar_t* pszClassName) : SWindow(LiteralClass{nullptr}) {
  if (!pszClassName) return;
  const size_t size = wcslen(pszClassName);
  m_ownClass = new wchar_t[size + 1];
  wmemcpy(m_ownClass, pszClassName, size + 1);
  m_pszClass = m_ownClass;
}

// The literal's pointer is kept as it is, not copied, so its text must outlive the window; a scale
// of 100 and an alpha of 255 are the starting values GetScale and GetAlpha report.
SWindow::SWindow(LiteralClass cls)
    : m_tree(SWindowTree::ForThread()),
      m_swnd(0),
      m_pszClass(cls.name ? cls.name : L"window"),
      m_ownClass(nullptr),
      m_hContainer(0),
      m_uData(0),
      m_swndProc(nullptr),
      m_extras(nullptr),
      m_loadingFrom(nullptr),
      m_bHeld(false),
      m_bDestroyed(false),
      m_bDestroying(false),
      m_bLayoutDirty(false),
      m_bMute(false),
      m_byAlpha(255),
      m_dwState(WndState_Normal),
      m_crColorize(0),
      m_nScale(100),
      m_nLayer(0),
      m_nUpdateLock(0),
      m_nLoading(0) {
  // The handle comes from the manager for this window and is given back exactly once, either in
  // Destroy or at the end of the destructor.
  m_swnd = SWindowMgr::NewSwnd(this);
  m_tree.Insert(m_swnd, this, 0);  // a top-level window until it joins a parent
}

SWindow::~SWindow() {
  // A window that ends while it still has children (one never attached, released by its maker)
  // takes them along. Destroy ended the children and gave up the handle already.
  if (!m_bDestroyed) DestroyAllChildren();
  // Destroyed or not, nothing the window holds outlives it (an animation player would stay on
  // the thread's timeline, pointing at this window).
  ReleaseHeld();
  // The extras are deleted only after ReleaseHeld, so that anything the window still held has
  // already been let go.
  delete m_extras;
  m_extras = nullptr;
  delete[] m_ownClass;
  // Destroy already erased the handle from the tree and freed it, so both are done here only for a
  // window that was never destroyed.
  if (m_bDestroyed) return;
  m_tree.Erase(m_swnd);
  SWindowMgr::FreeSwnd(m_swnd);
}

// An IWindow that is not an SWindow gives null, and so does a null argument.
SWindow* SWindow::FromIWindow(const IWindow* pWnd) {
  return pWnd ? dynamic_cast<SWindow*>(const_cast<IWindow*>(pWnd)) : nullptr;
}

// The parent is looked up by handle in the tree each time, so it reflects the current structure.
SWindow* SWindow::GetParentWnd() const { return WindowAt(m_tree, m_tree.GetParent(m_swnd)); }

// ---- IObject --------------------------------------------------------------------------------

BOOL SWindow::IsClass(const wchar_t* lpszName) const {
  // A window answers to its own class and to the two base names "window" and "IWindow"; a null
  // name is never a match.
  if (!lpszName) return FALSE;
  return wcscmp(m_pszClass, lpszName) == 0 || wcscmp(lpszName, L"window") == 0 || wcscmp(lpszName, L"IWindow") == 0;
}

const wchar_t* SWindow::GetObjectClass() const { return m_pszClass; }

int SWindow::GetObjectType() const { return SOT_Window; }

void SWindow::SetID(int nID) { m_nID = nID; }

void SWindow::SetName(const wchar_t* pszName) { TObjectImpl<IWindow>::SetName(pszName); }

// ---- IWindow: identity, container, layout objects ---------------------------------------------

HRESULT SWindow::QueryInterface(REFGUID, IObjRef**) { return E_NOINTERFACE; }

// Only a handle to the host is stored, and it is resolved again on every call.
ISwndContainer* SWindow::GetContainer() { return SwndContainerBase::FromHandle(m_hContainer); }

void SWindow::SetContainer(ISwndContainer* pContainer) { SetContainerDeep(SwndContainerBase::HandleOf(pContainer)); }

// The handle is set on this window and then on every descendant, one level at a time, so the whole
// subtree shares one host.
void SWindow::SetContainerDeep(UINT hContainer) {
  m_hContainer = hContainer;
  // Nothing here calls out, so the tree cannot change under the walk.
  m_tree.ForEachChild(m_swnd, [&](SWND c) {
    if (SWindow* child = WindowAt(m_tree, c)) child->SetContainerDeep(hContainer);
  });
}

UINT SWindow::GetSwnd() const { return m_swnd; }
ILayout* SWindow::GetLayout() { return nullptr; }
ILayoutParam* SWindow::GetLayoutParam() const { return m_extras ? m_extras->m_pLayoutParam : nullptr; }
BOOL SWindow::SetLayoutParam(ILayoutParam* pLayoutParam) {
  // Storing null on a window without extras changes nothing, so no extras are made just to hold
  // null.
  if (pLayoutParam || m_extras) Extra().m_pLayoutParam = pLayoutParam;
  return TRUE;
}
// An absent "float" attribute reads as false.
BOOL SWindow::IsFloat() const { return IsTrue(FindAttr(L"float") ? FindAttr(L"float")->c_str() : nullptr); }
BOOL SWindow::IsDisplay() const {
  const SAttrValue* v = FindAttr(L"display");
  // Unlike the other flags here, an absent "display" attribute reads as shown.
  return v ? IsTrue(v->c_str()) : TRUE;
}
BOOL SWindow::IsMsgTransparent() const {
  const SAttrValue* v = FindAttr(L"msgTransparent");
  return v ? IsTrue(v->c_str()) : FALSE;
}
BOOL SWindow::IsClipClient() const {
  const SAttrValue* v = FindAttr(L"clipClient");
  return v ? IsTrue(v->c_str()) : FALSE;
}

// A null text is stored as an empty tooltip.
void SWindow::SetToolTipText(const wchar_t* pszText) { Extra().m_strToolTip = pszText ? pszText : L""; }
void SWindow::SetToolTipTextA(const char* pszText) { Extra().m_strToolTip = detail::ToWide(pszText); }

// ---- state --------------------------------------------------------------------------------------

BOOL SWindow::IsChecked() const { return (m_dwState & WndState_Check) ? TRUE : FALSE; }

void SWindow::SetCheck(BOOL bCheck) {
  // Going through ModifyState means the state event is raised only when the check bit actually
  // changes.
  if (bCheck)
    ModifyState(WndState_Check, 0, TRUE);
  else
    ModifyState(0, WndState_Check, TRUE);
}

// The enabled flag lives in the tree; with bCheckParent set, the tree also takes the ancestors
// into account.
BOOL SWindow::IsDisabled(BOOL bCheckParent) const { return m_tree.IsEnabled(m_swnd, bCheckParent) ? FALSE : TRUE; }

void SWindow::EnableWindow(BOOL bEnable, BOOL) {
  // The tree flag and the state bit are always set together; the second argument is not used.
  m_tree.SetEnabled(m_swnd, bEnable != FALSE);
  if (bEnable)
    ModifyState(0, WndState_Disable, TRUE);
  else
    ModifyState(WndState_Disable, 0, TRUE);
}

BOOL SWindow::IsVisible(BOOL bCheckParent) const { return m_tree.IsVisible(m_swnd, bCheckParent) ? TRUE : FALSE; }

void SWindow::SetVisible(BOOL bVisible, BOOL) {
  // Only the window's own flag is read, not its parents', so the event follows this window's own
  // flag: hiding a window inside an already hidden parent still raises it.
  bool was = m_tree.IsVisible(m_swnd, false);
  m_tree.SetVisible(m_swnd, bVisible != FALSE);
  if (bVisible)
    ModifyState(0, WndState_Invisible, TRUE);
  else
    ModifyState(WndState_Invisible, 0, TRUE);
  // Setting the same visibility again raises no event, though the state bit is still rewritten.
  if (was != (bVisible != FALSE)) {
    EventSwndVisibleChanged evt(this);
    evt.bVisible = bVisible ? TRUE : FALSE;
    RaiseEvent(&evt, FALSE);
  }
}

ULONG_PTR SWindow::GetUserData() const { return m_uData; }
ULONG_PTR SWindow::SetUserData(ULONG_PTR uData) {
  // The previous value is returned, so a caller can restore it later.
  ULONG_PTR old = m_uData;
  m_uData = uData;
  return old;
}
void SWindow::DoColorize(UINT cr) { m_crColorize = cr; }
UINT SWindow::GetColorizeColor() const { return m_crColorize; }

UINT SWindow::GetState() const { return m_dwState; }

UINT SWindow::ModifyState(UINT dwStateAdd, UINT dwStateRemove, BOOL) {
  UINT old = m_dwState;
  // Bits are removed first and then added, so a bit named in both ends up set; for example, old
  // 0x3 with add 0x4 and remove 0x1 gives 0x6.
  m_dwState = (old & ~dwStateRemove) | dwStateAdd;
  // The state event is raised only on a real change, does not bubble, and the old state is
  // returned either way.
  if (m_dwState != old) {
    EventSwndStateChanged evt(this);
    evt.dwOldState = old;
    evt.dwNewState = m_dwState;
    RaiseEvent(&evt, FALSE);
  }
  return old;
}

// ---- messages -----------------------------------------------------------------------------------

LRESULT SWindow::SSendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL* pbMsgHandled) {
  AddRef();  // a handler may destroy the window
  LRESULT lResult = 0;
  BOOL handled = FALSE;
  // The installed procedure runs first; the built-in SwndProc runs only if it reports the message
  // unhandled. Both write to the same result.
  if (m_swndProc) handled = m_swndProc(this, uMsg, wParam, lParam, &lResult);
  if (!handled) handled = SwndProc(uMsg, wParam, lParam, &lResult);
  if (pbMsgHandled) *pbMsgHandled = handled;
  Release();
  return lResult;
}

void SWindow::SDispatchMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The message climbs from this window through its parents until one level handles it.
  SWindow* wnd = this;
  wnd->AddRef();
  while (wnd) {
    BOOL handled = FALSE;
    wnd->SSendMessage(uMsg, wParam, lParam, &handled);
    // Each parent is held before the current level is let go, so a handler that destroys a window
    // cannot leave the walk holding a dead pointer.
    SWindow* parent = handled ? nullptr : wnd->GetParentWnd();
    if (parent) parent->AddRef();
    wnd->Release();
    wnd = parent;
  }
}

BOOL SWindow::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  // The point is decoded from lParam for every message but is used only by the click path below
  // the switch.
  if (lResult) *lResult = 0;
  const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int clickId = -1;
  // The nine button messages only choose a click id and break out to the shared click code; hover,
  // leave and key-down finish inside the switch, and any other message is reported unhandled.
  switch (uMsg) {
    case WM_LBUTTONDOWN:
      clickId = MOUSE_LBTN_DOWN;
      break;
    case WM_LBUTTONUP:
      clickId = MOUSE_LBTN_UP;
      break;
    case WM_LBUTTONDBLCLK:
      clickId = MOUSE_LBTN_DBCLICK;
      break;
    case WM_RBUTTONDOWN:
      clickId = MOUSE_RBTN_DOWN;
      break;
    case WM_RBUTTONUP:
      clickId = MOUSE_RBTN_UP;
      break;
    case WM_RBUTTONDBLCLK:
      clickId = MOUSE_RBTN_DBCLICK;
      break;
    case WM_MBUTTONDOWN:
      clickId = MOUSE_MBTN_DOWN;
      break;
    case WM_MBUTTONUP:
      clickId = MOUSE_MBTN_UP;
      break;
    case WM_MBUTTONDBLCLK:
      clickId = MOUSE_MBTN_DBCLICK;
      break;
    case WM_MOUSEHOVER: {
      // Setting the hover bit here is what gives later click events their bHover value.
      ModifyState(WndState_Hover, 0, TRUE);
      EventSwndMouseHover evt(this);
      RaiseEvent(&evt, FALSE);
      return TRUE;
    }
    case WM_MOUSELEAVE: {
      ModifyState(0, WndState_Hover, TRUE);
      EventSwndMouseLeave evt(this);
      RaiseEvent(&evt, FALSE);
      return TRUE;
    }
    case WM_KEYDOWN: {
      EventKeyDown evt(this);
      evt.nChar = (UINT)wParam;
      evt.nFlags = HIWORD(lParam);
      // Key-down bubbles to the parents, and it counts as handled only if some handler set
      // bCancel.
      RaiseEvent(&evt, TRUE);
      return evt.bCancel ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
  // A press of any button moves focus before the click event is raised, so click handlers already
  // see the new focus.
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN || uMsg == WM_MBUTTONDOWN) TakeFocusOnClick();
  EventMouseClick evt(this);
  evt.pt = pt;
  evt.uFlags = (UINT)wParam;
  evt.clickId = (_MouseClickId)clickId;
  evt.bHover = (m_dwState & WndState_Hover) ? TRUE : FALSE;
  RaiseEvent(&evt, FALSE);
  // A right-button release raises the click event first and then a bubbling context-menu event at
  // the same point.
  if (uMsg == WM_RBUTTONUP) FireCtxMenu(pt);
  return TRUE;
}

void SWindow::SetSwndProc(FunSwndProc swndProc) { m_swndProc = swndProc; }

HWND SWindow::GetHostHwnd() const {
  ISwndContainer* container = SwndContainerBase::FromHandle(m_hContainer);
  // A window without a live host has no host HWND.
  return container ? container->GetHostHwnd() : nullptr;
}

const wchar_t* SWindow::GetTrCtx() const {
  const SAttrValue* v = FindAttr(L"trCtx");
  return v ? v->c_str() : nullptr;
}

// ---- focus and capture --------------------------------------------------------------------------

BOOL SWindow::IsFocusable() const {
  const SAttrValue* v = FindAttr(L"focusable");
  return v ? IsTrue(v->c_str()) : FALSE;
}

// A handle of 0 is never counted as focused, because 0 is what the tree holds when nothing has
// focus (see KillFocus).
BOOL SWindow::IsFocused() const { return m_swnd && m_tree.GetFocus() == m_swnd; }

void SWindow::SetFocus() { ChangeFocus(m_swnd); }

void SWindow::KillFocus() {
  if (IsFocused()) ChangeFocus(0);
}

void SWindow::TakeFocusOnClick() {
  if (IsFocusable()) SetFocus();
}

// Nothing happens if focus is already there or the tree refuses the change. Otherwise the old
// window gets kill-focus first, and is held while its handlers run; then the new window gets
// set-focus. Neither event bubbles.
void SWindow::ChangeFocus(SWND swndNew) {
  SWND old = m_tree.GetFocus();
  if (old == swndNew || !m_tree.SetFocus(swndNew)) return;
  if (SWindow* oldWnd = WindowAt(m_tree, old)) {
    oldWnd->AddRef();
    EventKillFocus evt(oldWnd);
    evt.wndFocus = swndNew;
    oldWnd->RaiseEvent(&evt, FALSE);
    oldWnd->Release();
  }
  if (SWindow* newWnd = WindowAt(m_tree, swndNew)) {
    EventSetFocus evt(newWnd);
    evt.wndOld = old;
    newWnd->RaiseEvent(&evt, FALSE);
  }
}

UINT SWindow::GetCapture() const { return m_tree.GetCapture(); }

UINT SWindow::SetCapture() {
  // The previous capture handle is returned in every case. When it changes, the old holder hears
  // that it lost capture before this window hears that it gained it.
  SWND old = m_tree.GetCapture();
  if (old == m_swnd || !m_tree.SetCapture(m_swnd)) return old;
  if (SWindow* oldWnd = WindowAt(m_tree, old)) {
    EventSwndCaptureChanged evt(oldWnd);
    evt.bCaptured = FALSE;
    oldWnd->RaiseEvent(&evt, FALSE);
  }
  EventSwndCaptureChanged evt(this);
  evt.bCaptured = TRUE;
  RaiseEvent(&evt, FALSE);
  return old;
}

BOOL SWindow::ReleaseCapture() {
  // When the tree does not release capture for this handle, no event is raised.
  if (!m_tree.ReleaseCapture(m_swnd)) return FALSE;
  EventSwndCaptureChanged evt(this);
  evt.bCaptured = FALSE;
  RaiseEvent(&evt, FALSE);
  return TRUE;
}

// ---- drawing (headless: state only) ---------------------------------------------------------------

void SWindow::Invalidate() {}
void SWindow::InvalidateRect(const tagRECT*) {}
// Locks nest as a counter, and unlocking when the count is already zero does nothing, so it never
// goes negative.
void SWindow::LockUpdate() { m_nUpdateLock++; }
void SWindow::UnlockUpdate() {
  if (m_nUpdateLock > 0) m_nUpdateLock--;
}
BOOL SWindow::IsUpdateLocked(BOOL bCheckParent) const {
  if (m_nUpdateLock > 0) return TRUE;
  // With bCheckParent set, a lock on any ancestor also counts.
  SWindow* parent = bCheckParent ? GetParentWnd() : nullptr;
  return parent ? parent->IsUpdateLocked(TRUE) : FALSE;
}
void SWindow::Update(BOOL) {}
void SWindow::SetWindowRgn(IRegionS* pRgn, BOOL) {
  // As with the layout parameter, clearing the region on a window without extras allocates
  // nothing.
  if (pRgn || m_extras) Extra().m_pRgn = pRgn;
}
IRegionS* SWindow::GetWindowRgn() const { return m_extras ? m_extras->m_pRgn : nullptr; }
void SWindow::SetWindowPath(IPathS* pPath, BOOL) {
  if (pPath || m_extras) Extra().m_pPath = pPath;
}
IPathS* SWindow::GetWindowPath() const { return m_extras ? m_extras->m_pPath : nullptr; }
// The window keeps a reference on its animation; StartAnimation plays it on the thread's timeline.
// A destroyed window takes none, as it takes no timer: it has let go of what it held already.
void SWindow::SetAnimation(IAnimation* animation) {
  if (!m_bDestroyed) AnimationPlayer()->Set(animation);
}
void SWindow::StartAnimation(IAnimation* animation) {
  if (m_bDestroyed) return;
  // The new animation replaces the old one, which stops it, before the player starts.
  SWindowAnimationPlayer* player = AnimationPlayer();
  player->Set(animation);
  player->Start();
}
IAnimation* SWindow::GetAnimation() const {
  return m_extras && m_extras->m_pAnimation ? m_extras->m_pAnimation->Get() : nullptr;
}
void SWindow::ClearAnimation() {
  if (m_extras && m_extras->m_pAnimation) m_extras->m_pAnimation->Clear();
}
SWindowAnimationPlayer* SWindow::AnimationPlayer() {
  Extras& extra = Extra();
  // The player is made on first use and kept in the extras, which the destructor deletes.
  if (!extra.m_pAnimation) extra.m_pAnimation = new SWindowAnimationPlayer(this);
  return extra.m_pAnimation;
}
void SWindow::SetAlpha(BYTE byAlpha) { m_byAlpha = byAlpha; }
BYTE SWindow::GetAlpha() const { return m_byAlpha; }
void SWindow::SetMatrix(const IMatrix* mtx, BOOL) {
  // The nine floats of a 3x3 matrix are copied; a null matrix is ignored.
  if (mtx) memcpy(Extra().m_matrix.GetData(), const_cast<IMatrix*>(mtx)->GetData(), sizeof(float) * 9);
}
void SWindow::GetMatrix(IMatrix* mtx) const {
  if (!mtx) return;
  if (m_extras) {
    memcpy(mtx->GetData(), m_extras->m_matrix.GetData(), sizeof(float) * 9);
  } else {
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // a new matrix's
    memcpy(mtx->GetData(), kIdentity, sizeof kIdentity);
  }
}
// All bits set is what is reported for the background color; no color is stored.
UINT SWindow::GetBkgndColor() const { return 0xFFFFFFFFu; }
BOOL SWindow::CreateCaret(_Handle*, int, int) { return TRUE; }
void SWindow::ShowCaret(BOOL bShow) { Extra().m_bCaretShown = bShow != FALSE; }
void SWindow::SetCaretPos(int x, int y) { Extra().m_caretPos = POINT{x, y}; }
void SWindow::SetLayer(int nLayer) { m_nLayer = nLayer; }

int SWindow::GetScale() const {
  // Scale is read from the root of the window's tree, and a root reads its own.
  SWindow* root = FromIWindow(GetIRoot());
  return root ? root->m_nScale : m_nScale;
}

UINT SWindow::OnGetDlgCode() const { return 0; }

// ---- structure ----------------------------------------------------------------------------------

IWindow* SWindow::GetIRoot() const { return m_tree.GetWindow(m_tree.GetRoot(m_swnd)); }

IWindow* SWindow::GetIParent() const { return m_tree.GetWindow(m_tree.GetParent(m_swnd)); }

IWindow* SWindow::GetIWindow(int uCode) const {
  // The owner is not part of the tree, so GSW_OWNER is answered from the stored owner and every
  // other code is asked of the tree.
  if (uCode == GSW_OWNER) return m_owner.Get();
  return m_tree.GetWindow(m_tree.GetRelative(m_swnd, uCode));
}

IWindow* SWindow::GetIChild(int iChild) const {
  // A negative index gives null without asking the tree.
  return iChild < 0 ? nullptr : m_tree.GetWindow(m_tree.GetChild(m_swnd, (UINT)iChild));
}

UINT SWindow::GetChildrenCount() const { return m_tree.GetChildCount(m_swnd); }

BOOL SWindow::IsDescendant(const IWindow* pWnd) const {
  SWindow* ancestor = FromIWindow(pWnd);
  // The argument is the would-be ancestor, and one that is not an SWindow gives FALSE.
  return ancestor && m_tree.IsDescendant(m_swnd, ancestor->m_swnd) ? TRUE : FALSE;
}

// The owner is kept by its handle: once it has gone (destroyed, or ended with its host) it reads as 0.
void SWindow::SetIOwner(IWindow* pOwner) { m_owner = pOwner; }
IWindow* SWindow::GetIOwner() const { return m_owner.Get(); }

void SWindow::BringWindowToTop() { m_tree.SetZOrder(m_swnd, SWND_LAST); }

BOOL SWindow::AdjustIZOrder(IWindow* pInsertAfter) {
  SWindow* after = FromIWindow(pInsertAfter);
  // A null or foreign insert-after window puts this window at the SWND_FIRST end of its siblings.
  return m_tree.SetZOrder(m_swnd, after ? after->m_swnd : SWND_FIRST) ? TRUE : FALSE;
}

void SWindow::InsertIChild(IWindow* pChild, IWindow* pInsertAfter) {
  SWindow* child = FromIWindow(pChild);
  // A window cannot be its own child, and neither side may already be destroyed.
  if (!child || child == this || child->m_bDestroyed || m_bDestroyed) return;
  SWindow* after = FromIWindow(pInsertAfter);
  AttachChild(child, after ? after->m_swnd : SWND_LAST);
}

bool SWindow::AttachChild(SWindow* child, SWND insertAfter) {
  // Any refusal by the tree fails the attach, but only a refusal because the parent's depth plus
  // the child's height would pass kMaxDepth is logged.
  if (!m_tree.SetParent(child->m_swnd, m_swnd, insertAfter)) {
    if (m_tree.GetDepth(m_swnd) + m_tree.GetHeight(child->m_swnd) > SWindowTree::kMaxDepth)
      SLOGW("kuvo4") << "a <" << child->GetObjectClass() << "> window is not attached: windows nest at most "
                     << (unsigned)SWindowTree::kMaxDepth << " levels deep";
    return false;
  }
  // The structure takes one reference, only on the first attach; m_bHeld keeps a move to a new
  // parent from taking a second, and Destroy drops it.
  if (!child->m_bHeld) {
    child->AddRef();
    child->m_bHeld = true;
  }
  // A window without children only needs its own host handle; a subtree needs it set deep.
  if (m_tree.GetChildCount(child->m_swnd) == 0) {  // a window just made, as most are
    child->m_hContainer = m_hContainer;
    if (!child->m_pos.set) return true;  // nothing to place
  } else {
    child->SetContainerDeep(m_hContainer);
  }
  child->AddRef();  // a handler of its size event may end it
  // The child is placed first, and then its children are placed within it.
  child->ApplyPos();
  child->UpdateChildrenPosition();
  child->Release();
  return true;
}

BOOL SWindow::RemoveIChild(IWindow* pChild) {
  SWindow* child = FromIWindow(pChild);
  // Only a direct child can be removed; the detached window goes back to being top-level at
  // SWND_LAST.
  if (!child || m_tree.GetParent(child->m_swnd) != m_swnd) return FALSE;
  // Detached, not ended: it stays held (and its host's) until destroyed or inserted again.
  return m_tree.SetParent(child->m_swnd, 0, SWND_LAST) ? TRUE : FALSE;
}

template <class Match>
IWindow* SWindow::FindDescendant(const Match& match) const {
  // Breadth first: the nearest generation wins. Each window is tried as its parent's children
  // are walked; the windows with children of their own wait their turn in order. The matchers
  // only read, so the tree stays put.
  std::vector<SWND> parents;
  SWND from = m_swnd;
  const SWindow* found = nullptr;
  // This window itself is never tested. For example, with children A (no match, whose child X
  // matches) and B (a match), B is found in the first generation before A's children are ever
  // walked.
  for (size_t next = 0;;) {
    m_tree.ForEachChild(from, [&](SWND c) {
      const SWindow* w = WindowAt(m_tree, c);
      if (found || !w) return;
      if (match(w)) found = w;
      if (m_tree.GetChildCount(c) != 0) parents.push_back(c);
    });
    if (found) return const_cast<SWindow*>(found);
    if (next == parents.size()) return nullptr;
    from = parents[next++];
  }
}

IWindow* SWindow::FindIChildByID(int nId) {
  // The first window found breadth first wins, so among several with the same ID the nearest one
  // is returned.
  return FindDescendant([nId](const SWindow* w) { return w->GetID() == nId; });
}

IWindow* SWindow::FindIChildByName(const wchar_t* pszName) {
  if (!pszName) return nullptr;
  // The length is measured once, not for every window tried.
  const size_t size = wcslen(pszName);
  return FindDescendant(
      [pszName, size](const SWindow* w) { return w->NameIs(pszName, size); });
}

IWindow* SWindow::FindIChildByNameA(const char* pszName) {
  if (!pszName) return nullptr;
  // The wide copy lives until the full expression ends, which covers the whole search.
  return FindIChildByName(detail::ToWide(pszName).c_str());
}

bool SWindow::HasHandler(UINT evtId, const wchar_t* evtClass) const {
  // A muted or loading window reports no handler, which matches RaiseEvent and FireEvent dropping
  // its events in those states.
  if (m_bMute || m_nLoading > 0) return false;
  for (const SlotEntry& e : m_slots)
    if (e.id == evtId) return true;
  if (m_extras && m_extras->NamesHandler(evtId)) return true;
  // Besides subscribed slots and named handlers in the extras, an attribute named after the event
  // class also counts as a handler.
  return evtClass && FindAttr(evtClass);
}

BOOL SWindow::DestroyIChild(IWindow* pChild) {
  SWindow* child = FromIWindow(pChild);
  // Only a direct child is destroyed this way; any other window gives FALSE.
  if (!child || m_tree.GetParent(child->m_swnd) != m_swnd) return FALSE;
  return child->Destroy();
}

void SWindow::DestroyAllChildren() {
  if (m_tree.GetChildCount(m_swnd) == 0) return;
  // A destroy handler may change the tree: the children are taken first, and each is found
  // again by its handle (one ended meanwhile is gone from the tree).
  for (SWND c : m_tree.GetChildren(m_swnd))
    if (SWindow* child = WindowAt(m_tree, c)) child->Destroy();
}

BOOL SWindow::Destroy() {
  // A second call, including one made from a handler during the destroy, returns FALSE, and
  // m_bDestroying is never cleared, so a window ends only once.
  if (m_bDestroyed || m_bDestroying) return FALSE;
  m_bDestroying = true;
  AddRef();  // the window stays whole until its end is done, whoever lets go of it meanwhile
  // The event goes to this window's own handlers only: none, no event to make.
  if (HasHandler(EventSwndDestroy::kEventId, EventSwndDestroy::kClassName)) {
    EventSwndDestroy evt(this);
    RaiseEvent(&evt, FALSE);
  }
  // The destroy event runs while the children are still there; the children end afterwards, before
  // the window itself is marked destroyed.
  DestroyAllChildren();
  m_bDestroyed = true;
  ReleaseHeld();
  // The handle leaves the tree and goes back to the manager, so the destructor does neither again.
  m_tree.Erase(m_swnd);
  SWindowMgr::FreeSwnd(m_swnd);
  if (m_bHeld) {  // the structure's reference
    m_bHeld = false;
    Release();
  }
  Release();  // may end the window: nothing after this
  return TRUE;
}

IWindow* SWindow::GetNextLayoutIChild(const IWindow* pCurChild) const {
  SWindow* cur = FromIWindow(pCurChild);
  // A null or foreign current child starts the walk at the first child.
  if (!cur) return m_tree.GetWindow(m_tree.GetRelative(m_swnd, GSW_FIRSTCHILD));
  // A window that is not a child of this one ends the walk.
  if (m_tree.GetParent(cur->m_swnd) != m_swnd) return nullptr;
  return m_tree.GetWindow(m_tree.GetRelative(cur->m_swnd, GSW_NEXTSIBLING));
}

// ---- text ---------------------------------------------------------------------------------------

void SWindow::SetWindowText(const wchar_t* lpszText) { m_strText.assign(lpszText); }

void SWindow::SetWindowTextA(const char* lpszText) {
  // The narrow text is converted to wide and then stored by length.
  std::wstring text = detail::ToWide(lpszText);
  m_strText.assign(text.c_str(), text.size());
}

void SWindow::GetWindowText(IStringW* pBuf, BOOL) {
  // The text is handed over with its length, so the buffer does not have to find the end itself.
  if (pBuf) pBuf->Assign2(m_strText.c_str(), (int)m_strText.size());
}

void SWindow::GetWindowTextA(IStringA* pBuf, BOOL) {
  if (!pBuf) return;
  // The stored wide text is converted to UTF-8 before it is handed over.
  std::string text = detail::ToUtf8(m_strText.c_str());
  pBuf->Assign2(text.c_str(), (int)text.size());
}

// ---- groups -------------------------------------------------------------------------------------

IWindow* SWindow::GetISelectedSiblingInGroup() {
  SWindow* parent = GetParentWnd();
  // The group is the set of this window's siblings, so a window without a parent has no selection.
  return parent ? parent->GetISelectedChildInGroup() : nullptr;
}

IWindow* SWindow::GetISelectedChildInGroup() {
  // The first child in order that is both auto-grouped and checked wins; the base window reports
  // itself as not grouped.
  for (SWND c : m_tree.GetChildren(m_swnd)) {
    IWindow* w = m_tree.GetWindow(c);
    if (w && w->IsSiblingsAutoGroupped() && w->IsChecked()) return w;
  }
  return nullptr;
}

BOOL SWindow::IsSiblingsAutoGroupped() const { return FALSE; }

// ---- events -------------------------------------------------------------------------------------

void SWindow::SetEventMute(BOOL bMute) { m_bMute = bMute != FALSE; }

BOOL SWindow::SubscribeEvent(UINT evtId, const IEvtSlot* pSlot) {
  // Each call adds its own entry and takes its own reference, so subscribing the same slot twice
  // means it runs twice; a destroyed window accepts none.
  if (!pSlot || m_bDestroyed) return FALSE;
  IEvtSlot* slot = const_cast<IEvtSlot*>(pSlot);
  slot->AddRef();
  m_slots.push_back(SlotEntry{evtId, slot});
  return TRUE;
}

BOOL SWindow::UnsubscribeEvent(UINT evtId, const IEvtSlot* pSlot) {
  if (!pSlot) return FALSE;
  for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
    // Only the first matching entry goes, found by identity or by the slot's own Equal, and its
    // reference is released after the entry is erased.
    if (it->id == evtId && (it->slot == pSlot || it->slot->Equal(pSlot))) {
      IEvtSlot* slot = it->slot;
      m_slots.erase(it);
      slot->Release();
      return TRUE;
    }
  }
  return FALSE;
}

BOOL SWindow::RemoveEvent(UINT dwEventID) {
  // Removing a named handler alone also counts as found.
  bool found = m_extras && m_extras->ForgetHandlerName(dwEventID);
  std::vector<IEvtSlot*> gone;
  for (auto it = m_slots.begin(); it != m_slots.end();) {
    if (it->id == dwEventID) {
      gone.push_back(it->slot);
      it = m_slots.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  // The slots are released only after the list is finished, so a release that calls back into the
  // window sees a consistent list.
  for (IEvtSlot* s : gone) s->Release();
  return found ? TRUE : FALSE;
}

BOOL SWindow::DeliverHere(IEvtArgs* evt) {
  BOOL handled = FALSE;
  std::vector<IEvtSlot*> slots;
  // The matching slots are copied, and each is held, before any of them runs, so subscriptions
  // made or removed by a handler do not disturb this delivery.
  for (const SlotEntry& e : m_slots)
    if (e.id == (UINT)evt->GetID()) {
      e.slot->AddRef();  // a slot may unsubscribe itself while it runs
      slots.push_back(e.slot);
    }
  for (IEvtSlot* s : slots) {
    if (s->Run(evt)) {
      evt->IncreaseHandleCount();
      handled = TRUE;
    }
    s->Release();
  }
  // The named handler runs after the slots, even if a slot already handled the event, and each
  // handler that succeeds adds one to the count.
  if (RunNamedHandler(evt)) {
    evt->IncreaseHandleCount();
    handled = TRUE;
  }
  return handled;
}

BOOL SWindow::RunNamedHandler(IEvtArgs* evt) {
  std::wstring name;
  // A name stored in the extras for the event's ID wins over an attribute named after the event's
  // class.
  if (const std::wstring* named = m_extras ? m_extras->HandlerName((UINT)evt->GetID()) : nullptr) {
    name = *named;
  } else if (const wchar_t* cls = evt->GetObjectClass()) {
    if (const SAttrValue* v = FindAttr(cls)) name = v->c_str();
  }
  if (name.empty()) return FALSE;
  IScriptModule* module = internal::RefScriptModule();
  // Without a script module the named handler is skipped; the module reference taken here is
  // released after the call.
  if (!module) return FALSE;
  BOOL ret = module->executeScriptedEventHandler(detail::ToUtf8(name.c_str()).c_str(), evt);
  module->Release();
  return ret;
}

BOOL SWindow::FireEvent(IEvtArgs* evt) {
  if (!evt || m_bMute) return FALSE;
  // The result compares the handle count before and after, so handling at any level, or by the
  // host, makes it TRUE.
  UINT before = evt->HandleCount();
  SWindow* level = this;
  level->AddRef();
  while (level) {
    // Propagation stops at the first level that handles the event, or after this window's own
    // level when the event does not bubble.
    if (level->DeliverHere(evt) || !evt->IsBubbleUp()) break;
    SWindow* parent = level->GetParentWnd();
    if (!parent) {
      // The top of the structure: the host, when the window has one that has not gone.
      ISwndContainer* container = SwndContainerBase::FromHandle(level->m_hContainer);
      if (container && container->OnFireEvent(evt)) evt->IncreaseHandleCount();
      break;
    }
    parent->AddRef();
    level->Release();
    level = parent;
  }
  // On the host path the loop ends while still holding the top level, which is released here; the
  // loop never exits with level null.
  if (level) level->Release();
  return evt->HandleCount() != before ? TRUE : FALSE;
}

BOOL SWindow::RaiseEvent(IEvtArgs* evt, BOOL bBubbleUp) {
  // A window that is still loading raises nothing, and each call sets whether the event bubbles.
  if (!evt || m_nLoading > 0) return FALSE;
  evt->SetBubbleUp(bBubbleUp);
  return FireEvent(evt);
}

BOOL SWindow::FireCommand() {
  EventCmd evt(this);
  // Commands bubble, so a parent or the host can handle a child's command.
  return RaiseEvent(&evt, TRUE);
}

BOOL SWindow::FireCtxMenu(tagPOINT pt) {
  EventCtxMenu evt(this);
  // The context-menu event also bubbles, carrying the point from the click.
  evt.pt = pt;
  return RaiseEvent(&evt, TRUE);
}

}  // namespace KUVO
