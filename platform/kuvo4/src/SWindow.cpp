// The framework's window over the calling thread's window tree.
#include "kuvo4/SWindow.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "SWindowAnimationPlayer.h"
#include "SThreadTree.h"
#include "SWindowBlocks.h"
#include "SWindowExtras.h"
#include "SWindowHandles.h"
#include "SWindowOwn.h"
#include "internal.h"
#include "kuvo4/SEvents.h"
#include "kuvo4/SWindowMgr.h"

namespace KUVO {

namespace {

// A coordinate from a sum that may leave the int range (a script may place a window anywhere):
// it stays at the range's end.
int Coord(int64_t v) { return (int)std::min<int64_t>(std::max<int64_t>(v, INT_MIN), INT_MAX); }
inline int AddCoord(int a, int b) {
  int sum;
  return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT_MAX : INT_MIN) : sum;
}
inline int SubCoord(int a, int b) {
  int diff;
  return __builtin_sub_overflow(a, b, &diff) ? (b < 0 ? INT_MAX : INT_MIN) : diff;
}

// The rectangle of a position (see SetPos) within the parent's client rectangle. Written whole
// in one store: the tree copies a rectangle as one block, and a block read back from four
// smaller stores just made waits for them to reach the cache.
inline void RectFromPos(const int v[4], const bool fromEnd[4], const RECT& parent, RECT* rc) {
  const int left = AddCoord(parent.left, v[0]);
  const int top = AddCoord(parent.top, v[1]);
  const int right = fromEnd[2] ? SubCoord(parent.right, v[2]) : AddCoord(parent.left, v[2]);
  const int bottom = fromEnd[3] ? SubCoord(parent.bottom, v[3]) : AddCoord(parent.top, v[3]);
#ifdef __SSE2__
  static_assert(sizeof(RECT) == 16, "a rectangle is four ints");
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rc), _mm_set_epi32(bottom, right, top, left));
#else
  *rc = RECT{left, top, right, bottom};
#endif
}

// Whether a window at `now` is where its position puts it within the parent's client rectangle
// `parent` (a window placed by hand, with no position, stays anyway).
inline bool StaysWithin(bool placed, const int v[4], const bool fromEnd[4], const RECT& parent, const RECT& now) {
  if (!placed) return true;
  RECT rc;
  RectFromPos(v, fromEnd, parent, &rc);
  return rc.left == now.left && rc.top == now.top && rc.right == now.right && rc.bottom == now.bottom;
}

// One integer filling [begin, end) but for spaces; end is a comma or the text's end, where the
// number's digits stop anyway.
bool ParseInt(const wchar_t* begin, const wchar_t* end, int* value, bool* negative) {
  // The common form, a few digits with an optional minus, without the library's general parse.
  {
    const wchar_t* p = begin;
    bool minus = p < end && *p == L'-';
    if (minus) p++;
    if (p < end && end - p <= 9) {
      int v = 0;
      while (p < end && *p >= L'0' && *p <= L'9') v = v * 10 + (*p++ - L'0');
      if (p == end) {
        *negative = minus;
        *value = minus ? -v : v;
        return true;
      }
    }
  }
  const wchar_t* p = begin;
  while (p < end && iswspace(*p)) p++;
  *negative = p < end && *p == L'-';
  wchar_t* stop = nullptr;
  long v = wcstol(p, &stop, 10);
  if (stop == p || stop > end) return false;
  while (stop < end && iswspace(*stop)) stop++;
  if (stop != end) return false;
  // Kept within +-INT_MAX, so that a value counted from the far edge can be negated.
  *value = (int)std::min<long>(std::max<long>(v, -INT_MAX), INT_MAX);
  return true;
}

// One field of a position, from `begin` to the next comma or the text's end (where `*end` is
// set): an integer, with spaces around it allowed.
bool ParseField(const wchar_t* begin, const wchar_t** end, int* value, bool* negative) {
  // The common form, a few digits with an optional minus, read while the field is scanned.
  const wchar_t* p = begin;
  bool minus = *p == L'-';
  if (minus) p++;
  const wchar_t* digits = p;
  int v = 0;
  while (p - digits < 9 && *p >= L'0' && *p <= L'9') v = v * 10 + (*p++ - L'0');
  if (p > digits && (*p == L',' || *p == 0)) {
    *end = p;
    *negative = minus;
    *value = minus ? -v : v;
    return true;
  }
  const wchar_t* e = p;
  while (*e && *e != L',') e++;
  *end = e;
  return ParseInt(begin, e, value, negative);
}

// Only SWindow's constructor puts windows into the thread's tree, so what it holds is an SWindow.
SWindow* WindowAt(const SWindowTree& tree, SWND swnd) { return static_cast<SWindow*>(tree.GetWindow(swnd)); }

// Events raised on this thread: a walk tells by it whether a handler ran (and may have changed
// what the walk read) while it went on.
thread_local unsigned t_eventsFired = 0;

bool IsTrue(const wchar_t* v) { return v && wcscmp(v, L"0") != 0 && wcscmp(v, L"false") != 0 && *v; }

}  // namespace

SWindow::SWindow(const wchar_t* pszClassName) : SWindow(LiteralClass{nullptr}) {
  if (!pszClassName) return;
  const size_t size = wcslen(pszClassName);
  m_ownClass = new wchar_t[size + 1];
  wmemcpy(m_ownClass, pszClassName, size + 1);
  m_pszClass = m_ownClass;
}

SWindow::SWindow(LiteralClass cls)
    : m_tree(internal::ThreadTree()),
      m_swnd(0),
      m_node(SWindowTree::kNone),
      m_pszClass(cls.name ? cls.name : L"window"),
      m_ownClass(nullptr),
      m_pContainer(nullptr),
      m_pOwner(nullptr),
      m_uData(0),
      m_swndProc(nullptr),
      m_placedAt(0),
      m_extras(nullptr),
      m_bHeld(false),
      m_bDestroyed(false),
      m_bDestroying(false),
      m_bLayoutDirty(false),
      m_bMute(false),
      m_bPlaced(false),
      m_byAlpha(255),
      m_dwState(WndState_Normal),
      m_crColorize(0),
      m_nScale(100),
      m_nLayer(0),
      m_nUpdateLock(0),
      m_nLoading(0) {
  m_attrs.Lend(m_attrRoom, sizeof m_attrRoom);
  m_node = m_tree.AddWindow(this, m_tree.TakeNextParent(), &m_swnd);
}

SWindow::~SWindow() {
  // A window that ends while it still has children (one never attached, released by its maker)
  // takes them along.
  // Destroy ended the children and gave up the handle (which may be another window's by now).
  if (!m_bDestroyed) DestroyAllChildren();
  ReleaseEverything();
  delete m_extras;
  m_extras = nullptr;
  delete[] m_ownClass;
  if (m_bDestroyed) return;
  m_tree.EraseAt(Node());
  SWindowMgr::FreeSwnd(m_swnd);
}

long SWindow::Release() {
  // The last reference is its caller's alone: no other thread may count it meanwhile (a window
  // is never taken up again once its count could reach 0), so it goes without a locked
  // decrement. The load sees what the other holders did before they let go.
  if (__atomic_load_n(const_cast<LONG*>(&m_cRef), __ATOMIC_ACQUIRE) == 1) {
    __atomic_store_n(const_cast<LONG*>(&m_cRef), 0, __ATOMIC_RELAXED);
    OnFinalRelease();
    return 0;
  }
  return TObjRefImpl::Release();
}

void* SWindow::operator new(size_t size) { return internal::NewWindowBlock(size); }
void SWindow::operator delete(void* block, size_t size) { internal::FreeWindowBlock(block, size); }

SWindow* SWindow::FromIWindow(const IWindow* pWnd) {
  return pWnd ? dynamic_cast<SWindow*>(const_cast<IWindow*>(pWnd)) : nullptr;
}

__attribute__((noinline)) SWindowTree::Index SWindow::LocateNode() const { return m_node = m_tree.Locate(m_swnd); }

SWindow* SWindow::GetParentWnd() const { return static_cast<SWindow*>(m_tree.ParentWindowAt(Node())); }

// ---- IObject --------------------------------------------------------------------------------

BOOL SWindow::IsClass(const wchar_t* lpszName) const {
  if (!lpszName) return FALSE;
  return wcscmp(m_pszClass, lpszName) == 0 || wcscmp(lpszName, L"window") == 0 || wcscmp(lpszName, L"IWindow") == 0;
}

const wchar_t* SWindow::GetObjectClass() const { return m_pszClass; }

int SWindow::GetObjectType() const { return SOT_Window; }

void SWindow::SetID(int nID) { m_nID = nID; }

void SWindow::SetName(const wchar_t* pszName) { TObjectImpl<IWindow>::SetName(pszName); }

int SWindow::SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) {
  if (!pszAttr || !*pszAttr) return 0;
  const wchar_t* v = pszValue ? pszValue : L"";
  return SetAttribute(pszAttr, detail::NameSize(pszAttr), v, wcslen(v), bLoading);
}

// Reached through the vtable only: kept whole rather than split for inlining, which would only
// add a call, with the keeping inlined. The names a layout gives most windows each have a copy
// of the work made for their number, which leaves out the tests the others need.
__attribute__((noinline)) int SWindow::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue,
                                                    size_t valueSize, BOOL bLoading) {
  if (!pszAttr || !nameSize) return 0;
  switch (const SAttrName::Known known = SAttrName::Of(pszAttr, nameSize)) {
    case SAttrName::kId:
      return SetAttributeAs(SAttrName::kId, pszAttr, nameSize, pszValue, valueSize, bLoading);
    case SAttrName::kName:
      return SetAttributeAs(SAttrName::kName, pszAttr, nameSize, pszValue, valueSize, bLoading);
    case SAttrName::kPos:
      return SetAttributeAs(SAttrName::kPos, pszAttr, nameSize, pszValue, valueSize, bLoading);
    case SAttrName::kText:
      return SetAttributeAs(SAttrName::kText, pszAttr, nameSize, pszValue, valueSize, bLoading);
    default:
      return SetAttributeAs(known, pszAttr, nameSize, pszValue, valueSize, bLoading);
  }
}

__attribute__((always_inline)) inline int SWindow::SetAttributeAs(SAttrName::Known known, const wchar_t* pszAttr,
                                                                  size_t nameSize, const wchar_t* pszValue,
                                                                  size_t valueSize, BOOL bLoading) {
  // A text that is the kept attribute becomes a copy of its own before the attribute changes, in
  // case the new text does not come to this window's SetWindowText.
  if (known == SAttrName::kText && m_bTextKept) KeepOwnText();
  const SObjectAttr* kept = KeepAttribute(known, pszAttr, nameSize, pszValue, valueSize, bLoading);
  switch (known) {
    case SAttrName::kPos:
      SetPos(pszValue);
      break;
    case SAttrName::kText:
      // virtual: an edit control keeps its own text. Handed the kept text, this window's
      // SetWindowText refers to it instead of a copy.
      if (kept) {
        m_textEntry = (uint32_t)(kept - m_attrs.begin());
        SetWindowText(kept->value.c_str());
      } else {
        SetWindowText(pszValue);
      }
      break;
    case SAttrName::kTip:
      SetToolTipText(pszValue);
      break;
    case SAttrName::kAlpha:
      SetAlpha((BYTE)wcstol(pszValue, nullptr, 10));
      break;
    case SAttrName::kLayer:
      SetLayer((int)wcstol(pszValue, nullptr, 10));
      break;
    case SAttrName::kEnable:
      EnableWindow(IsTrue(pszValue), TRUE);
      break;
    case SAttrName::kVisible:
      SetVisible(IsTrue(pszValue), TRUE);
      break;
    case SAttrName::kChecked:
      SetCheck(IsTrue(pszValue));
      break;
    default:
      break;
  }
  return 1;
}

void SWindow::KeepOwnText() {
  const SAttrValue& kept = m_attrs.At(m_textEntry).value;
  m_strText.assign(kept.c_str(), kept.size());
  m_bTextKept = false;
}

BOOL SWindow::InitFromXml(IXmlNode* pXmlNode) { return Init(pXmlNode); }

__attribute__((always_inline)) inline BOOL SWindow::Init(IXmlNode* pXmlNode) {
  if (!pXmlNode) return FALSE;
  m_nLoading++;
  // A loader's own node is read in place, with the texts' lengths the walk knows.
  if (const SXmlScopedNode* scoped = SXmlScopedNode::From(pXmlNode)) {
    SetAttributesFrom(*scoped);
    // An element without child nodes (most of a layout's) leaves SWindow's OnInitFinished nothing to do.
    if (scoped->HasChildNodes() || !internal::KeepsOwn<&SWindow::OnInitFinished>(this)) OnInitFinished(pXmlNode);
  } else {
    for (IXmlAttr* attr = pXmlNode->FirstAttribute(); attr; attr = attr->Next())
      SetAttributeW(attr->Name(), attr->Value(), TRUE);
    OnInitFinished(pXmlNode);
  }
  m_nLoading--;
  return TRUE;
}

void SWindow::OnInitFinished(IXmlNode* pXmlNode) {
  if (!pXmlNode) return;
  // A loader's own node is read in place, its children handed on as scoped nodes too.
  if (const SXmlScopedNode* scoped = SXmlScopedNode::From(pXmlNode)) {
    if (!scoped->HasChildNodes()) return;  // no text, no children: most elements of a layout
    if (!HasAttribute(L"text"))
      scoped->WithText([this](const wchar_t* text) {
        if (*text) SetWindowText(text);
      });
    // Siblings mostly share a tag: one the walk keeps is known again by its address, and its class
    // is not looked up again.
    struct Known {
      const wchar_t* tag = nullptr;
      Maker make = nullptr;
      // Another tag: its maker looked up, and kept when the tag stays. Out of line, so that the
      // walk's call for a tag met before goes on to CreateChild without a frame of its own.
      __attribute__((noinline)) void CreateOther(SWindow* parent, const wchar_t* other, SXmlScopedNode* child) {
        const Maker found = MakerOf(other);
        if (child->TagStays(other)) {
          tag = other;
          make = found;
        }
        parent->CreateChild(other, child, found);
      }
    } known;
    scoped->ForEachElement([this, &known](const wchar_t* tag, SXmlScopedNode* child) {
      if (tag == known.tag) return CreateChild(tag, child, known.make);
      known.CreateOther(this, tag, child);
    });
    return;
  }
  if (!HasAttribute(L"text")) {
    const wchar_t* text = pXmlNode->Text();
    if (text && *text) SetWindowText(text);
  }
  for (IXmlNode* child = pXmlNode->FirstChild(); child; child = child->NextSibling()) {
    const wchar_t* tag = child->Name();
    if (!tag || !*tag) continue;  // text
    CreateChild(tag, child);
  }
}

void SWindow::CreateChild(const wchar_t* tag, IXmlNode* pNode, Maker make) {
  // The window joins this one as it is made, as the top child: nothing runs in between.
  struct NextParent {  // cleared even when making the window fails
    SWindowTree& tree;
    ~NextParent() { tree.SetNextParent(0); }
  } nextParent{m_tree};
  const SWindowTree::Index me = Node();
  m_tree.SetNextParent(me);
  // Whether the children stay known to be placed (m_bPlaced): trivially so before the first, and
  // no longer once anything changed the tree since.
  if (m_tree.ChildCountAt(me) == 0) {
    m_bPlaced = internal::KeepsOwn<&SWindow::GetClientRect>(this);
    m_placedAt = m_tree.Changes();
  } else if (m_placedAt != m_tree.Changes()) {
    m_bPlaced = false;
  }
  SWindow* wnd = make ? make() : CreateByClass(tag);
  const SWindowTree::Index node = wnd->Node();
  const SWND swnd = wnd->m_swnd;
  const bool joined = m_tree.ParentWindowAt(node) == this;
  if (!joined || wnd->m_bHeld) {
    // Put elsewhere, or held already: the maker's reference is given back once the window is made.
    if (joined)
      HoldNewChild(wnd);
    else
      AttachChild(wnd, SWND_LAST);
    wnd->InitFromXml(pNode);
    m_bPlaced = false;
    wnd->Release();
    return;
  }
  // The structure takes the maker's reference over, pinned until the window is made: a handler
  // may end it while it loads, and it must last until then.
  wnd->m_bHeld = true;
  wnd->m_bPinned = true;
  if (!wnd->m_pos.set && m_tree.ChildCountAt(node) == 0)
    wnd->m_pContainer = m_pContainer;  // HoldNewChild for a window just made as most are: nothing to place
  else
    HoldNewChild(wnd);
  if (internal::KeepsOwn<&SWindow::InitFromXml>(wnd))
    wnd->Init(pNode);
  else
    wnd->InitFromXml(pNode);
  wnd->m_bPinned = false;
  // The window joined (one change) and, with a position, was placed by it within this window's
  // client rectangle (one more): with nothing else changed, the children stay known to be placed.
  // (A window that counts from the right or bottom edge ends it.) The window is read only while
  // its node is still its own: a handler may have ended it.
  if (m_bPlaced) {
    const uint64_t now = m_tree.Changes(), changes = now - m_placedAt;
    const PosSpec* pos = changes - 1u <= 1u && m_tree.Holds(node, swnd) ? &wnd->m_pos : nullptr;
    if (pos && changes == 1u + pos->set && !(pos->fromEnd[2] | pos->fromEnd[3]))
      m_placedAt = now;
    else
      m_bPlaced = false;
  }
  if (wnd->m_bReleaseOwed) {  // it ended meanwhile
    wnd->m_bReleaseOwed = false;
    wnd->Release();
  }
}

BOOL SWindow::CreateChildrenFromNode(IXmlNode* pNode) {
  return pNode ? CreateFromElement(pNode->Name(), pNode) : FALSE;
}

BOOL SWindow::CreateFromElement(const wchar_t* tag, IXmlNode* pNode) {
  if (!pNode) return FALSE;
  const SXmlScopedNode* scoped = SXmlScopedNode::From(pNode);
  if (tag && wcscmp(tag, L"host") == 0) {
    IXmlNode* root = pNode->Child(L"root", TRUE);
    if (!scoped || !root) return CreateChildrenFromNode(root);
    SXmlScopedNode scopedRoot(root);
    return CreateFromElement(L"root", &scopedRoot);
  }
  if (tag && *tag && wcscmp(tag, L"root") != 0) {
    CreateChild(tag, pNode);
    return TRUE;
  }
  // <root>, or a document: each element below it.
  BOOL any = FALSE;
  if (scoped) {
    scoped->ForEachElement(
        [&](const wchar_t* name, SXmlScopedNode* child) { any = CreateFromElement(name, child) || any; });
    return any;
  }
  for (IXmlNode* child = pNode->FirstChild(); child; child = child->NextSibling()) {
    const wchar_t* name = child->Name();
    if (!name || !*name) continue;
    any = CreateFromElement(name, child) || any;
  }
  return any;
}

// ---- IWindow: identity, container, layout objects ---------------------------------------------

HRESULT SWindow::QueryInterface(REFGUID, IObjRef**) { return E_NOINTERFACE; }

ISwndContainer* SWindow::GetContainer() { return m_pContainer; }

void SWindow::SetContainer(ISwndContainer* pContainer) { SetContainerDeep(pContainer); }

void SWindow::SetContainerDeep(ISwndContainer* pContainer) {
  m_pContainer = pContainer;
  // Nothing here calls out, so the tree cannot change under the walk.
  m_tree.ForEachChildAt(Node(), [&](SWindowTree::Index c) {
    if (SWindow* child = static_cast<SWindow*>(m_tree.WindowAt(c))) child->SetContainerDeep(pContainer);
  });
}

UINT SWindow::GetSwnd() const { return m_swnd; }
ILayout* SWindow::GetLayout() { return nullptr; }
ILayoutParam* SWindow::GetLayoutParam() const { return m_extras ? m_extras->m_pLayoutParam : nullptr; }
BOOL SWindow::SetLayoutParam(ILayoutParam* pLayoutParam) {
  if (pLayoutParam || m_extras) Extra().m_pLayoutParam = pLayoutParam;
  return TRUE;
}
BOOL SWindow::IsFloat() const { return IsTrue(FindAttr(L"float") ? FindAttr(L"float")->c_str() : nullptr); }
BOOL SWindow::IsDisplay() const {
  const SAttrValue* v = FindAttr(L"display");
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

void SWindow::SetToolTipText(const wchar_t* pszText) { Extra().m_strToolTip = pszText ? pszText : L""; }
void SWindow::SetToolTipTextA(const char* pszText) { Extra().m_strToolTip = detail::ToWide(pszText); }

// ---- state --------------------------------------------------------------------------------------

BOOL SWindow::IsChecked() const { return (m_dwState & WndState_Check) ? TRUE : FALSE; }

void SWindow::SetCheck(BOOL bCheck) {
  if (bCheck)
    ModifyState(WndState_Check, 0, TRUE);
  else
    ModifyState(0, WndState_Check, TRUE);
}

BOOL SWindow::IsDisabled(BOOL bCheckParent) const { return m_tree.IsEnabled(m_swnd, bCheckParent) ? FALSE : TRUE; }

void SWindow::EnableWindow(BOOL bEnable, BOOL) {
  m_tree.SetEnabled(m_swnd, bEnable != FALSE);
  if (bEnable)
    ModifyState(0, WndState_Disable, TRUE);
  else
    ModifyState(WndState_Disable, 0, TRUE);
}

BOOL SWindow::IsVisible(BOOL bCheckParent) const { return m_tree.IsVisible(m_swnd, bCheckParent) ? TRUE : FALSE; }

void SWindow::SetVisible(BOOL bVisible, BOOL) {
  bool was = m_tree.IsVisible(m_swnd, false);
  m_tree.SetVisible(m_swnd, bVisible != FALSE);
  if (bVisible)
    ModifyState(0, WndState_Invisible, TRUE);
  else
    ModifyState(WndState_Invisible, 0, TRUE);
  if (was != (bVisible != FALSE)) {
    EventSwndVisibleChanged evt(this);
    evt.bVisible = bVisible ? TRUE : FALSE;
    RaiseEvent(&evt, FALSE);
  }
}

ULONG_PTR SWindow::GetUserData() const { return m_uData; }
ULONG_PTR SWindow::SetUserData(ULONG_PTR uData) {
  ULONG_PTR old = m_uData;
  m_uData = uData;
  return old;
}
void SWindow::DoColorize(UINT cr) { m_crColorize = cr; }
UINT SWindow::GetColorizeColor() const { return m_crColorize; }

UINT SWindow::GetState() const { return m_dwState; }

UINT SWindow::ModifyState(UINT dwStateAdd, UINT dwStateRemove, BOOL) {
  UINT old = m_dwState;
  m_dwState = (old & ~dwStateRemove) | dwStateAdd;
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
  if (m_swndProc) handled = m_swndProc(this, uMsg, wParam, lParam, &lResult);
  if (!handled) handled = SwndProc(uMsg, wParam, lParam, &lResult);
  if (pbMsgHandled) *pbMsgHandled = handled;
  Release();
  return lResult;
}

void SWindow::SDispatchMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  SWindow* wnd = this;
  wnd->AddRef();
  while (wnd) {
    BOOL handled = FALSE;
    wnd->SSendMessage(uMsg, wParam, lParam, &handled);
    SWindow* parent = handled ? nullptr : wnd->GetParentWnd();
    if (parent) parent->AddRef();
    wnd->Release();
    wnd = parent;
  }
}

BOOL SWindow::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  if (lResult) *lResult = 0;
  const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  int clickId = -1;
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
      RaiseEvent(&evt, TRUE);
      return evt.bCancel ? TRUE : FALSE;
    }
    default:
      return FALSE;
  }
  if (uMsg == WM_LBUTTONDOWN || uMsg == WM_RBUTTONDOWN || uMsg == WM_MBUTTONDOWN) TakeFocusOnClick();
  EventMouseClick evt(this);
  evt.pt = pt;
  evt.uFlags = (UINT)wParam;
  evt.clickId = (_MouseClickId)clickId;
  evt.bHover = (m_dwState & WndState_Hover) ? TRUE : FALSE;
  RaiseEvent(&evt, FALSE);
  if (uMsg == WM_RBUTTONUP) FireCtxMenu(pt);
  return TRUE;
}

void SWindow::SetSwndProc(FunSwndProc swndProc) { m_swndProc = swndProc; }

HWND SWindow::GetHostHwnd() const { return m_pContainer ? m_pContainer->GetHostHwnd() : nullptr; }

const wchar_t* SWindow::GetTrCtx() const {
  const SAttrValue* v = FindAttr(L"trCtx");
  return v ? v->c_str() : nullptr;
}

// ---- focus and capture --------------------------------------------------------------------------

BOOL SWindow::IsFocusable() const {
  const SAttrValue* v = FindAttr(L"focusable");
  return v ? IsTrue(v->c_str()) : FALSE;
}

BOOL SWindow::IsFocused() const { return m_swnd && m_tree.GetFocus() == m_swnd; }

void SWindow::SetFocus() { ChangeFocus(m_swnd); }

void SWindow::KillFocus() {
  if (IsFocused()) ChangeFocus(0);
}

void SWindow::TakeFocusOnClick() {
  if (IsFocusable()) SetFocus();
}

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
  if (!m_tree.ReleaseCapture(m_swnd)) return FALSE;
  EventSwndCaptureChanged evt(this);
  evt.bCaptured = FALSE;
  RaiseEvent(&evt, FALSE);
  return TRUE;
}

// ---- drawing (headless: state only) ---------------------------------------------------------------

void SWindow::Invalidate() {}
void SWindow::InvalidateRect(const tagRECT*) {}
void SWindow::LockUpdate() { m_nUpdateLock++; }
void SWindow::UnlockUpdate() {
  if (m_nUpdateLock > 0) m_nUpdateLock--;
}
BOOL SWindow::IsUpdateLocked(BOOL bCheckParent) const {
  if (m_nUpdateLock > 0) return TRUE;
  SWindow* parent = bCheckParent ? GetParentWnd() : nullptr;
  return parent ? parent->IsUpdateLocked(TRUE) : FALSE;
}
void SWindow::Update(BOOL) {}
void SWindow::SetWindowRgn(IRegionS* pRgn, BOOL) {
  if (pRgn || m_extras) Extra().m_pRgn = pRgn;
}
IRegionS* SWindow::GetWindowRgn() const { return m_extras ? m_extras->m_pRgn : nullptr; }
void SWindow::SetWindowPath(IPathS* pPath, BOOL) {
  if (pPath || m_extras) Extra().m_pPath = pPath;
}
IPathS* SWindow::GetWindowPath() const { return m_extras ? m_extras->m_pPath : nullptr; }
// The window keeps a reference on its animation; StartAnimation plays it on the thread's timeline.
void SWindow::SetAnimation(IAnimation* animation) { AnimationPlayer()->Set(animation); }
void SWindow::StartAnimation(IAnimation* animation) {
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
  if (!extra.m_pAnimation) extra.m_pAnimation = new SWindowAnimationPlayer(this);
  return extra.m_pAnimation;
}
void SWindow::SetAlpha(BYTE byAlpha) { m_byAlpha = byAlpha; }
BYTE SWindow::GetAlpha() const { return m_byAlpha; }
void SWindow::SetMatrix(const IMatrix* mtx, BOOL) {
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
UINT SWindow::GetBkgndColor() const { return 0xFFFFFFFFu; }
BOOL SWindow::CreateCaret(_Handle*, int, int) { return TRUE; }
void SWindow::ShowCaret(BOOL bShow) { Extra().m_bCaretShown = bShow != FALSE; }
void SWindow::SetCaretPos(int x, int y) { Extra().m_caretPos = POINT{x, y}; }
void SWindow::SetLayer(int nLayer) { m_nLayer = nLayer; }

int SWindow::GetScale() const {
  SWindow* root = FromIWindow(GetIRoot());
  return root ? root->m_nScale : m_nScale;
}

// ---- geometry -----------------------------------------------------------------------------------

// Not inlined: GetClientRect's common case stays without a frame.
__attribute__((noinline)) void SWindow::GetWindowRect(tagRECT* prect) const {
  if (!prect) return;
  *prect = RECT{0, 0, 0, 0};
  m_tree.GetRectAt(Node(), prect);
}

void SWindow::GetClientRect(tagRECT* prect) const {
  // A layout's placing asks the parent for it for each window: GetWindowRect's work is done here
  // when no class overrides it, with the rectangle written once.
  // The common case, the window's node still its own, is read in place; the rest is left to
  // GetWindowRect, without a frame of this function's own.
  if (internal::KeepsOwn<&SWindow::GetWindowRect>(this) && prect && m_tree.Holds(m_node, m_swnd)) {
    *prect = m_tree.RectAt(m_node);
    return;
  }
  GetWindowRect(prect);
}

void SWindow::GetVisibleRect(tagRECT* prect) const {
  if (!prect) return;
  RECT rc;
  GetWindowRect(&rc);
  for (SWindow* p = GetParentWnd(); p; p = p->GetParentWnd()) {
    RECT prc;
    p->GetWindowRect(&prc);
    if (!IntersectRect(&rc, &rc, &prc)) break;
  }
  *prect = rc;
}

void SWindow::GetChildrenLayoutRect(tagRECT* prc) const { GetClientRect(prc); }

void SWindow::GetDesiredSize(tagSIZE* psz, int, int) {
  if (!psz) return;
  RECT rc;
  GetWindowRect(&rc);
  psz->cx = rc.right - rc.left;
  psz->cy = rc.bottom - rc.top;
}

BOOL SWindow::IsContainPoint(tagPOINT pt, BOOL) const {
  RECT rc;
  GetWindowRect(&rc);
  return PtInRect(&rc, pt);
}

UINT SWindow::SwndFromPoint(tagPOINT* pt, BOOL) const { return pt ? m_tree.HitTestFrom(m_swnd, *pt) : 0; }

void SWindow::Move(const tagRECT* prect) {
  if (!prect) return;
  m_pos.set = false;  // placed by hand from now on
  SetRectInternal(*prect);
}

void SWindow::Move2(int x, int y, int cx, int cy) {
  RECT rc;
  GetWindowRect(&rc);
  if (cx < 0) cx = rc.right - rc.left;
  if (cy < 0) cy = rc.bottom - rc.top;
  RECT to = {x, y, Coord((int64_t)x + cx), Coord((int64_t)y + cy)};
  Move(&to);
}

void SWindow::SetRectInternal(const RECT& rc) {
  const SWindowTree::Index node = Node();
  const bool placed = m_bPlaced && m_placedAt == m_tree.Changes();
  RECT old;
  if (!m_tree.SetRectAt(node, rc, &old)) return;
  if (placed) m_placedAt = m_tree.Changes();  // its own rectangle's change moves no child
  // A window being loaded raises nothing, and has no children yet to place (unless it made some).
  if (m_nLoading != 0 && m_tree.ChildCountAt(node) == 0) return;
  RectChanged(node, old, rc);
}

void SWindow::RectChanged(SWindowTree::Index node, const RECT& old, const RECT& rc) {
  bool sized = (old.right - old.left) != (rc.right - rc.left) || (old.bottom - old.top) != (rc.bottom - rc.top);
  bool raised = false;
  if (sized && m_nLoading == 0) {  // a window being loaded raises nothing
    EventSwndSize evt(this);
    evt.szWnd = SIZE{rc.right - rc.left, rc.bottom - rc.top};
    RaiseEvent(&evt, FALSE);
    raised = true;
  }
  // A window placed while it is loaded has no children yet; one whose size event ran a handler
  // may have gained some.
  if ((old.left != rc.left || old.top != rc.top || old.right != rc.right || old.bottom != rc.bottom) &&
      (raised || m_tree.ChildCountAt(node) != 0)) {
    // Children known to be placed, none from the right or bottom edge, stay where they are while
    // the left and top edges stay (a handler of the size event that changed anything ended that).
    if (m_bPlaced && m_placedAt == m_tree.Changes() && old.left == rc.left && old.top == rc.top) return;
    UpdateChildrenPosition();
  }
}

// One field of the common form of a position: up to nine digits with an optional minus, ended
// by `stop`; the text after the stop, or null for anything else.
template <class Char>
static inline const Char* ReadPlainField(const Char* p, Char stop, unsigned* n, bool* minus) {
  *minus = *p == L'-';
  p += *minus;
  // Up to three digits without a loop (a layout's positions seldom have more); after a digit
  // there is at least the text's end to read.
  unsigned v = (unsigned)(p[0] - L'0');
  if (v > 9) return nullptr;
  unsigned d = (unsigned)(p[1] - L'0');
  if (d > 9) {
    p += 1;
  } else {
    v = v * 10 + d;
    d = (unsigned)(p[2] - L'0');
    if (d > 9) {
      p += 2;
    } else {
      v = v * 10 + d;
      if ((unsigned)(p[3] - L'0') > 9) {
        p += 3;
      } else {
        const Char* digits = p;
        // past nine digits it may wrap, and the general reading takes the text
        for (p += 3; (d = (unsigned)(*p - L'0')) <= 9; p++) v = v * 10 + d;
        if (p - digits > 9) return nullptr;
      }
    }
  }
  if (*p != stop) return nullptr;
  *n = v;
  return p + 1;
}

// The common form of a position, four plain numbers (a minus allowed) with commas and nothing else,
// read in one pass; false for anything else, which the general reading takes.
// The text is wide, or the ASCII text of a layout's document; either ends with a zero.
template <class Char>
static bool ReadPlainPos(const Char* p, int v[4], bool fromEnd[4]) {
  unsigned n[4];
  bool minus[4];
  if (!(p = ReadPlainField(p, Char(','), &n[0], &minus[0])) || !(p = ReadPlainField(p, Char(','), &n[1], &minus[1])) ||
      !(p = ReadPlainField(p, Char(','), &n[2], &minus[2])) || !ReadPlainField(p, Char(0), &n[3], &minus[3]))
    return false;
  v[0] = minus[0] ? -(int)n[0] : (int)n[0];
  v[1] = minus[1] ? -(int)n[1] : (int)n[1];
  // A negative right or bottom counts from the parent's right or bottom edge ("-0" is the edge).
  v[2] = (int)n[2];
  v[3] = (int)n[3];
  fromEnd[0] = fromEnd[1] = false;
  fromEnd[2] = minus[2];
  fromEnd[3] = minus[3];
  return true;
}

__attribute__((always_inline)) inline void SWindow::PlaceAtPos() {
  // ApplyPos and SetRectInternal in one, the node looked up again after the call out.
  RECT parent = {0, 0, 0, 0};
  SWindowTree::Index node = Node();
  if (SWindow* p = static_cast<SWindow*>(m_tree.ParentWindowAt(node))) {
    // virtual: a control may narrow it. SWindow's own reads the parent's rectangle from the tree.
    if (internal::KeepsOwn<&SWindow::GetClientRect>(p) && internal::KeepsOwn<&SWindow::GetWindowRect>(p)) {
      // The parent's node as Node() finds it, looked at here first.
      const SWindowTree::Index at = p->m_node;
      p->m_tree.GetRectAt(p->m_tree.Holds(at, p->m_swnd) ? at : p->Node(), &parent);
    } else {
      p->GetClientRect(&parent);
      node = Node();  // the call out may have moved this window's node
    }
  }
  RECT rc, old;
  RectFromPos(m_pos.v, m_pos.fromEnd, parent, &rc);
  if (!m_tree.SetRectAt(node, rc, &old)) return;
  if (m_nLoading == 0 || m_tree.ChildCountAt(node) != 0) RectChanged(node, old, rc);
}

// Any other form of a position: fields with spaces, long numbers... Written to `v` and `fromEnd`
// only when the whole text is a position. Kept apart, so that the common reading's caller saves
// no more registers than it needs.
__attribute__((noinline)) static bool ReadGeneralPos(const wchar_t* pszPos, int v[4], bool fromEnd[4]) {
  int fields[4] = {0, 0, 0, 0};
  bool ends[4] = {false, false, false, false};
  const wchar_t* tok = pszPos;
  for (int i = 0; i < 4; i++) {
    const wchar_t* end = tok;
    bool negative = false;
    if (!ParseField(tok, &end, &fields[i], &negative)) return false;
    // Exactly four numbers: a comma after the fourth, or none before it, is no position.
    if ((i < 3) != (*end == L',')) return false;
    // A negative right or bottom counts from the parent's right or bottom edge ("-0" is the edge).
    if (i >= 2 && negative) {
      ends[i] = true;
      fields[i] = -fields[i];
    }
    tok = end + 1;
  }
  for (int i = 0; i < 4; i++) {
    v[i] = fields[i];
    fromEnd[i] = ends[i];
  }
  return true;
}

BOOL SWindow::SetPos(const wchar_t* pszPos) {
  if (!pszPos) return FALSE;
  // The readings write the window's own position only when they read the whole text.
  if (!ReadPlainPos(pszPos, m_pos.v, m_pos.fromEnd) && !ReadGeneralPos(pszPos, m_pos.v, m_pos.fromEnd))
    return FALSE;
  m_pos.set = true;
  PlaceAtPos();
  return TRUE;
}

BOOL SWindow::SetAsciiPos(const char* text, const wchar_t* kept) {
  // The document's text, long in the cache, rather than the copy just widened into the store.
  if (!ReadPlainPos(text, m_pos.v, m_pos.fromEnd) && !ReadGeneralPos(kept, m_pos.v, m_pos.fromEnd)) return FALSE;
  m_pos.set = true;
  PlaceAtPos();
  return TRUE;
}

void SWindow::ApplyPos() {
  if (!m_pos.set) return;
  RECT parent = {0, 0, 0, 0};
  if (SWindow* p = GetParentWnd()) p->GetClientRect(&parent);  // virtual: a control may narrow it
  PlaceIn(parent);
}

void SWindow::PlaceIn(const RECT& parent) {
  if (!m_pos.set) return;
  RECT rc;
  RectFromPos(m_pos.v, m_pos.fromEnd, parent, &rc);
  SetRectInternal(rc);
}

void SWindow::RequestRelayout() { m_bLayoutDirty = true; }

void SWindow::UpdateLayout() {
  m_bLayoutDirty = false;
  UpdateChildrenPosition();
}

void SWindow::UpdateChildrenPosition() {
  // A handler of a child's size event may change the tree: the children are taken first.
  const SWindowTree::Index node = Node();
  if (m_tree.ChildCountAt(node) == 0) return;
  // The client rectangle is read once for all, until a handler runs (it may move this window or
  // a child): from then on each child looks its parent up again.
  RECT client;
  GetClientRect(&client);  // virtual: a control may narrow it
  // The children that keep their rectangle are passed over first, without a call out (when the
  // parent grows at its right or bottom, most do): the rest are placed from the first that moves.
  const SWindowTree::Index first = m_tree.FindChildAt(node, [&client](const IWindow* wnd, const RECT& now) {
    const PosSpec& pos = static_cast<const SWindow*>(wnd)->m_pos;
    return !StaysWithin(pos.set, pos.v, pos.fromEnd, client, now);
  });
  if (first == SWindowTree::kNone) return;
  std::vector<SWindowTree::NodeRef> rest;
  for (SWindowTree::Index c = first; c != SWindowTree::kNone; c = m_tree.NextSiblingAt(c))
    rest.push_back(SWindowTree::NodeRef{m_tree.HandleAt(c), c});
  const unsigned& fired = t_eventsFired;
  const unsigned before = fired;
  for (const SWindowTree::NodeRef& c : rest) {
    SWindow* child = static_cast<SWindow*>(m_tree.WindowOf(c));
    if (!child) continue;
    if (fired == before)
      child->PlaceIn(client);
    else
      child->ApplyPos();
  }
}

BOOL SWindow::IsLayoutDirty() const { return m_bLayoutDirty ? TRUE : FALSE; }
UINT SWindow::OnGetDlgCode() const { return 0; }

// ---- structure ----------------------------------------------------------------------------------

IWindow* SWindow::GetIRoot() const { return m_tree.GetWindow(m_tree.GetRoot(m_swnd)); }

IWindow* SWindow::GetIParent() const { return m_tree.GetWindow(m_tree.GetParent(m_swnd)); }

IWindow* SWindow::GetIWindow(int uCode) const {
  if (uCode == GSW_OWNER) return m_pOwner;
  return m_tree.GetWindow(m_tree.GetRelative(m_swnd, uCode));
}

IWindow* SWindow::GetIChild(int iChild) const {
  return iChild < 0 ? nullptr : m_tree.GetWindow(m_tree.GetChild(m_swnd, (UINT)iChild));
}

UINT SWindow::GetChildrenCount() const { return m_tree.ChildCountAt(Node()); }

BOOL SWindow::IsDescendant(const IWindow* pWnd) const {
  SWindow* ancestor = FromIWindow(pWnd);
  return ancestor && m_tree.IsDescendant(m_swnd, ancestor->m_swnd) ? TRUE : FALSE;
}

void SWindow::SetIOwner(IWindow* pOwner) { m_pOwner = pOwner; }
IWindow* SWindow::GetIOwner() const { return m_pOwner; }

void SWindow::BringWindowToTop() { m_tree.SetZOrder(m_swnd, SWND_LAST); }

BOOL SWindow::AdjustIZOrder(IWindow* pInsertAfter) {
  SWindow* after = FromIWindow(pInsertAfter);
  return m_tree.SetZOrder(m_swnd, after ? after->m_swnd : SWND_FIRST) ? TRUE : FALSE;
}

void SWindow::InsertIChild(IWindow* pChild, IWindow* pInsertAfter) {
  SWindow* child = FromIWindow(pChild);
  if (!child || child == this || child->m_bDestroyed || m_bDestroyed) return;
  SWindow* after = FromIWindow(pInsertAfter);
  AttachChild(child, after ? after->m_swnd : SWND_LAST);
}

void SWindow::AttachChild(SWindow* child, SWND insertAfter) {
  if (!m_tree.SetParentAt(child->Node(), Node(), insertAfter)) return;
  HoldNewChild(child);
}

void SWindow::HoldNewChild(SWindow* child) {
  if (!child->m_bHeld) {
    child->AddRef();
    child->m_bHeld = true;
  }
  // A window just made has no children yet: the container goes to it alone.
  if (m_tree.ChildCountAt(child->Node()) == 0) {
    child->m_pContainer = m_pContainer;
    if (!child->m_pos.set) return;  // nothing to place (a window being made has no position yet)
    child->ApplyPos();
    // A handler of its size event may have given it some.
    if (m_tree.ChildCountAt(child->Node()) != 0) child->UpdateChildrenPosition();
    return;
  }
  child->SetContainerDeep(m_pContainer);
  child->ApplyPos();
  child->UpdateChildrenPosition();
}

BOOL SWindow::RemoveIChild(IWindow* pChild) {
  SWindow* child = FromIWindow(pChild);
  if (!child || m_tree.GetParent(child->m_swnd) != m_swnd) return FALSE;
  // Detached, not ended: it stays held (and its host's) until destroyed or inserted again.
  return m_tree.SetParent(child->m_swnd, 0, SWND_LAST) ? TRUE : FALSE;
}

BOOL SWindow::CreateChildrenFromXml(const wchar_t* pszXml) {
  if (!pszXml) return FALSE;
  SXmlDoc doc;
  if (!doc.LoadString(pszXml, xml_parse_default | xml_parse_fragment)) return FALSE;
  SXmlScopedNode top(doc.Root());  // the document is this call's own
  return CreateChildrenFromNode(&top);
}

BOOL SWindow::CreateChildrenFromResId(const char* pszResId) {
  IXmlDoc* doc = internal::LoadLayoutDoc(pszResId);
  if (!doc) return FALSE;
  BOOL ret;
  {
    SXmlScopedNode top(doc->Root());  // the document is this call's own
    ret = CreateChildrenFromNode(&top);
  }
  doc->Release();
  return ret;
}

template <class Match>
IWindow* SWindow::FindDescendant(const Match& match) const {
  // Breadth first: the nearest generation wins. Each window is tried as its parent's children
  // are walked; the windows with children of their own wait their turn in order. The matchers
  // only read, so the tree stays put.
  std::vector<SWindowTree::Index> parents;
  SWindowTree::Index from = Node();
  for (size_t next = 0;;) {
    for (SWindowTree::Index c = m_tree.FirstChildAt(from); c != SWindowTree::kNone; c = m_tree.NextSiblingAt(c)) {
      const SWindow* w = static_cast<const SWindow*>(m_tree.WindowAt(c));
      if (match(w)) return const_cast<SWindow*>(w);
      if (m_tree.FirstChildAt(c) != SWindowTree::kNone) parents.push_back(c);
    }
    if (next == parents.size()) return nullptr;
    from = parents[next++];
  }
}

IWindow* SWindow::FindIChildByID(int nId) {
  return FindDescendant([nId](const SWindow* w) { return w->GetID() == nId; });
}

IWindow* SWindow::FindIChildByName(const wchar_t* pszName) {
  if (!pszName) return nullptr;
  const size_t size = wcslen(pszName);
  return FindDescendant(
      [pszName, size](const SWindow* w) { return w->NameIs(pszName, size); });
}

IWindow* SWindow::FindIChildByNameA(const char* pszName) {
  if (!pszName) return nullptr;
  return FindIChildByName(detail::ToWide(pszName).c_str());
}

inline bool SWindow::HasHandler(UINT evtId, const wchar_t* evtClass, size_t evtClassSize) const {
  if (m_bMute || m_nLoading > 0) return false;
  for (const SlotEntry& e : m_slots)
    if (e.id == evtId) return true;
  if (m_extras && m_extras->NamesHandler(evtId)) return true;
  return evtClass && m_attrs.Find(evtClass, evtClassSize);
}

BOOL SWindow::DestroyIChild(IWindow* pChild) {
  SWindow* child = FromIWindow(pChild);
  if (!child || m_tree.GetParent(child->m_swnd) != m_swnd) return FALSE;
  return child->Destroy();
}

// Children that end quietly (EndsQuietly), whose handles are given up together and whose
// references are let go after that, in order. Flushed before anything else can run.
class SWindow::QuietEnds {
 public:
  ~QuietEnds() { Flush(); }
  bool Full() const { return m_count == kSize; }
  void Add(SWindow* wnd) {
    m_wnds[m_count] = wnd;
    m_swnds[m_count] = wnd->m_swnd;
    m_count++;
  }
  void Flush() {
    if (!m_count) return;
    const size_t count = m_count;
    m_count = 0;
    internal::FreeTreeHandles(m_swnds, count);
    for (size_t i = 0; i < count; i++) {
      SWindow* wnd = m_wnds[i];
      if (wnd->m_bPinned)
        wnd->m_bReleaseOwed = true;  // its maker lets go once it is made
      else
        wnd->Release();  // may end the window
    }
  }

 private:
  static constexpr size_t kSize = 64;
  size_t m_count = 0;
  SWindow* m_wnds[kSize];
  SWND m_swnds[kSize];
};

inline bool SWindow::EndsQuietly(SWindow* wnd, SWindowTree::Index node) {
  // Its Destroy would run nothing but its own (no override, handler, children, or held parts).
  if (!internal::KeepsOwn<&SWindow::Destroy>(wnd)) return false;
  if (wnd->m_bDestroyed || wnd->m_bDestroying || !wnd->m_bHeld) return false;
  if (wnd->m_extras || !wnd->m_slots.empty()) return false;
  static constexpr size_t kDestroyClassSize = std::char_traits<wchar_t>::length(EventSwndDestroy::kClassName);
  if (wnd->HasHandler(EventSwndDestroy::kEventId, EventSwndDestroy::kClassName, kDestroyClassSize)) return false;
  return wnd->m_tree.FirstChildAt(node) == SWindowTree::kNone;
}

void SWindow::DestroyAllChildren() {
  // A destroy handler may change the tree: the children are taken first.
  const SWindowTree::Index node = Node();
  if (m_tree.ChildCountAt(node) == 0) return;
  // Children whose Destroy would run no code but its own end in runs: their nodes go one by
  // one, their handles together, then their references. A child that runs more (a handler, an
  // override) ends as ever, after the run before it has fully ended.
  QuietEnds quiet;
  for (const SWindowTree::NodeRef& c : m_tree.GetChildNodes(node)) {
    const SWindowTree::Index at = m_tree.Holds(c.index, c.swnd) ? c.index : m_tree.Locate(c.swnd);
    SWindow* child = static_cast<SWindow*>(m_tree.WindowAt(at));
    if (!child) continue;
    if (!EndsQuietly(child, at)) {
      quiet.Flush();
      child->Destroy();
      continue;
    }
    child->m_bDestroying = true;
    child->m_bDestroyed = true;
    m_tree.EraseAt(at);
    child->m_bHeld = false;
    quiet.Add(child);
    if (quiet.Full()) quiet.Flush();
  }
}

BOOL SWindow::Destroy() {
  if (m_bDestroyed || m_bDestroying) return FALSE;
  m_bDestroying = true;
  // The structure's reference keeps the window whole until the end (only this gives it up); a
  // window that none holds takes one of its own meanwhile.
  const bool ownRef = !m_bHeld;
  if (ownRef) AddRef();
  // The event goes to this window's own handlers only: none, no event to make.
  static constexpr size_t kDestroyClassSize = std::char_traits<wchar_t>::length(EventSwndDestroy::kClassName);
  if (HasHandler(EventSwndDestroy::kEventId, EventSwndDestroy::kClassName, kDestroyClassSize)) {
    EventSwndDestroy evt(this);
    RaiseEvent(&evt, FALSE);
  }
  if (m_tree.FirstChildAt(Node()) != SWindowTree::kNone) DestroyAllChildren();
  m_bDestroyed = true;
  ReleaseEverything();
  m_tree.EraseAt(Node());
  SWindowMgr::FreeSwnd(m_swnd);
  // The structure's reference, and the window's own when it took one (a handler may have put a
  // window held by none under a parent meanwhile).
  const bool twoRefs = m_bHeld && ownRef;
  if (m_bHeld && m_bPinned) {  // the structure's reference goes when CreateChild has made it
    m_bHeld = false;
    m_bReleaseOwed = true;
    if (ownRef) Release();
    return TRUE;
  }
  m_bHeld = false;
  if (twoRefs) Release();
  Release();  // may end the window: nothing after this
  return TRUE;
}

IWindow* SWindow::GetNextLayoutIChild(const IWindow* pCurChild) const {
  SWindow* cur = FromIWindow(pCurChild);
  if (!cur) return m_tree.GetWindow(m_tree.GetRelative(m_swnd, GSW_FIRSTCHILD));
  if (m_tree.GetParent(cur->m_swnd) != m_swnd) return nullptr;
  return m_tree.GetWindow(m_tree.GetRelative(cur->m_swnd, GSW_NEXTSIBLING));
}

// ---- text ---------------------------------------------------------------------------------------

void SWindow::SetWindowText(const wchar_t* lpszText) {
  m_bTextKept = lpszText && m_textEntry != kNoEntry && lpszText == m_attrs.At(m_textEntry).value.c_str();
  if (!m_bTextKept) m_strText.assign(lpszText);
}

void SWindow::SetWindowTextA(const char* lpszText) {
  std::wstring text = detail::ToWide(lpszText);
  m_strText.assign(text.c_str(), text.size());
  m_bTextKept = false;
}

void SWindow::GetWindowText(IStringW* pBuf, BOOL) {
  if (!pBuf) return;
  if (m_bTextKept) {
    const SAttrValue& kept = m_attrs.At(m_textEntry).value;
    pBuf->Assign2(kept.c_str(), (int)kept.size());
  } else {
    pBuf->Assign2(m_strText.c_str(), (int)m_strText.size());
  }
}

void SWindow::GetWindowTextA(IStringA* pBuf, BOOL) {
  if (!pBuf) return;
  std::string text = detail::ToUtf8(m_bTextKept ? m_attrs.At(m_textEntry).value.c_str() : m_strText.c_str());
  pBuf->Assign2(text.c_str(), (int)text.size());
}

// ---- groups -------------------------------------------------------------------------------------

IWindow* SWindow::GetISelectedSiblingInGroup() {
  SWindow* parent = GetParentWnd();
  return parent ? parent->GetISelectedChildInGroup() : nullptr;
}

IWindow* SWindow::GetISelectedChildInGroup() {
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
  if (!pSlot || m_bDestroyed) return FALSE;
  IEvtSlot* slot = const_cast<IEvtSlot*>(pSlot);
  slot->AddRef();
  m_slots.push_back(SlotEntry{evtId, slot});
  return TRUE;
}

BOOL SWindow::UnsubscribeEvent(UINT evtId, const IEvtSlot* pSlot) {
  if (!pSlot) return FALSE;
  for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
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
  for (IEvtSlot* s : gone) s->Release();
  return found ? TRUE : FALSE;
}

BOOL SWindow::DeliverHere(IEvtArgs* evt) {
  BOOL handled = FALSE;
  std::vector<IEvtSlot*> slots;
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
  if (RunNamedHandler(evt)) {
    evt->IncreaseHandleCount();
    handled = TRUE;
  }
  return handled;
}

BOOL SWindow::RunNamedHandler(IEvtArgs* evt) {
  std::wstring name;
  if (const std::wstring* named = m_extras ? m_extras->HandlerName((UINT)evt->GetID()) : nullptr) {
    name = *named;
  } else if (const wchar_t* cls = evt->GetObjectClass()) {
    if (const SAttrValue* v = FindAttr(cls)) name = v->c_str();
  }
  if (name.empty()) return FALSE;
  IScriptModule* module = internal::RefScriptModule();
  if (!module) return FALSE;
  BOOL ret = module->executeScriptedEventHandler(detail::ToUtf8(name.c_str()).c_str(), evt);
  module->Release();
  return ret;
}

BOOL SWindow::FireEvent(IEvtArgs* evt) {
  if (!evt || m_bMute) return FALSE;
  t_eventsFired++;
  UINT before = evt->HandleCount();
  SWindow* level = this;
  level->AddRef();
  while (level) {
    if (level->DeliverHere(evt) || !evt->IsBubbleUp()) break;
    SWindow* parent = level->GetParentWnd();
    if (!parent) {
      // The top of the structure: the host, when the window has one.
      if (level->m_pContainer && level->m_pContainer->OnFireEvent(evt)) evt->IncreaseHandleCount();
      break;
    }
    parent->AddRef();
    level->Release();
    level = parent;
  }
  if (level) level->Release();
  return evt->HandleCount() != before ? TRUE : FALSE;
}

BOOL SWindow::RaiseEvent(IEvtArgs* evt, BOOL bBubbleUp) {
  if (!evt || m_nLoading > 0) return FALSE;
  evt->SetBubbleUp(bBubbleUp);
  return FireEvent(evt);
}

BOOL SWindow::FireCommand() {
  EventCmd evt(this);
  return RaiseEvent(&evt, TRUE);
}

BOOL SWindow::FireCtxMenu(tagPOINT pt) {
  EventCtxMenu evt(this);
  evt.pt = pt;
  return RaiseEvent(&evt, TRUE);
}

}  // namespace KUVO
