// The tree control.
#include "STreeCtrl.h"

#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

#include "Geometry.h"

namespace KUVO {

namespace {

// Handles count up from above the 32-bit range (past the reserved ones) and are never reused,
// so a handle outlives its item only as a number that names nothing.
HSTREEITEM NewHandle() {
  static std::atomic<HSTREEITEM> s_next{0x100000001ul};
  return s_next.fetch_add(1);
}

// Both 0 and STVI_ROOT name the invisible root, whose children form the top-level list kept in
// m_first and m_last rather than in a node.
bool IsRoot(HSTREEITEM h) { return h == 0 || h == STVI_ROOT; }

}  // namespace

STreeCtrl::Node* STreeCtrl::Find(HSTREEITEM hItem) const {
  auto it = m_items.find(hItem);
  // The map is const here, but nodes are changed through the returned pointer, which stays valid
  // until that item is erased because unordered_map never moves its elements on rehash.
  return it == m_items.end() ? nullptr : const_cast<Node*>(&it->second);
}

STreeCtrl::Node* STreeCtrl::ParentOf(HSTREEITEM hParent, bool* ok) const {
  if (IsRoot(hParent)) {
    *ok = true;
    return nullptr;
  }
  Node* node = Find(hParent);
  *ok = node != nullptr;
  return node;
}

void STreeCtrl::Link(Node* node, Node* parent, Node* after) {
  node->parent = parent;
  // The references pick which list ends get updated: the parent's child list, or the top-level
  // list for a null parent. Example: with after null and children A,B, the node becomes first,
  // node->next is A, A->prev is the node, and last stays B.
  Node*& first = parent ? parent->firstChild : m_first;
  Node*& last = parent ? parent->lastChild : m_last;
  node->prev = after;
  node->next = after ? after->next : first;
  if (node->next)
    node->next->prev = node;
  else
    last = node;
  if (after)
    after->next = node;
  else
    first = node;
}

// Leaves node->parent and the node's own children in place, so the caller can still reach the
// parent and free the subtree; only the sibling links and list ends change.
void STreeCtrl::Unlink(Node* node) {
  Node*& first = node->parent ? node->parent->firstChild : m_first;
  Node*& last = node->parent ? node->parent->lastChild : m_last;
  if (node->prev)
    node->prev->next = node->next;
  else
    first = node->next;
  if (node->next)
    node->next->prev = node->prev;
  else
    last = node->prev;
  node->prev = node->next = nullptr;
}

// Counts every child, then descends only into expanded ones, using an explicit stack instead of
// recursion. It ignores node->expanded itself. Example: 3 children, one of them expanded with 2
// children of its own, gives 5.
int STreeCtrl::VisibleBelow(const Node* node) const {
  int rows = 0;
  std::vector<const Node*> todo;
  for (const Node* c = node->firstChild; c; c = c->next) todo.push_back(c);
  while (!todo.empty()) {
    const Node* n = todo.back();
    todo.pop_back();
    rows++;
    if (n->expanded)
      for (const Node* c = n->firstChild; c; c = c->next) todo.push_back(c);
  }
  return rows;
}

bool STreeCtrl::AncestorsExpanded(const Node* node) const {
  for (const Node* p = node->parent; p; p = p->parent)
    if (!p->expanded) return false;
  return true;
}

int STreeCtrl::Depth(const Node* node) const {
  int depth = 0;
  for (const Node* p = node->parent; p; p = p->parent) depth++;
  return depth;
}

// Preorder step over the visible tree: the first child if the node is expanded, else the next
// sibling of the node or of its nearest ancestor that has one.
const STreeCtrl::Node* STreeCtrl::NextVisible(const Node* node) const {
  if (node->expanded && node->firstChild) return node->firstChild;
  for (const Node* n = node; n; n = n->parent)
    if (n->next) return n->next;
  return nullptr;
}

// Walks the visible order from the first top-level item, so the cost grows with the rows above; -1
// when a collapsed ancestor leaves the node without a row.
int STreeCtrl::RowOf(const Node* node) const {
  int row = 0;
  for (const Node* n = m_first; n; n = NextVisible(n), row++)
    if (n == node) return row;
  return -1;
}

const STreeCtrl::Node* STreeCtrl::NodeAtRow(int row) const {
  // A negative row gives null, and a row past the last also ends as null once NextVisible runs
  // out.
  const Node* n = row >= 0 ? m_first : nullptr;
  for (int i = 0; n && i < row; i++) n = NextVisible(n);
  return n;
}

// The vertical content is one item height per visible row, e.g. 7 rows of 20 pixels give 140,
// measured against a page of the client height.
void STreeCtrl::UpdateExtent() { SetContentExtent(TRUE, Product(m_nVisible, m_nItemHeight), ClientHeight()); }

void STreeCtrl::UpdateChildrenPosition() {
  // The base layout runs first, so ClientHeight already reflects the new size when the extent is
  // set.
  TPanel<ITreeCtrl>::UpdateChildrenPosition();
  UpdateExtent();
}

// ---- items ------------------------------------------------------------------------------------

HSTREEITEM STreeCtrl::InsertItemW(const wchar_t* pszItemText, int nImage, int nSelectedImage, long lParam,
                                  HSTREEITEM hParent, HSTREEITEM hInsertAfter) {
  std::string text = detail::ToUtf8(pszItemText);
  // The converted text is only borrowed for the call; InsertItem copies it into the node.
  return InsertItem(text.c_str(), nImage, nSelectedImage, lParam, hParent, hInsertAfter);
}

HSTREEITEM STreeCtrl::InsertItem(const char* pszItemText, int nImage, int nSelectedImage, long lParam,
                                 HSTREEITEM hParent, HSTREEITEM hInsertAfter) {
  bool ok = false;
  Node* parent = ParentOf(hParent, &ok);
  // An unknown parent handle fails with 0, which NewHandle never returns.
  if (!ok) return 0;
  Node* after = nullptr;
  // 0 and STVI_LAST append after the last child. STVI_FIRST leaves after null, so Link puts the
  // item first. Any other handle must be a child of the same parent.
  if (hInsertAfter == STVI_LAST || hInsertAfter == 0) {
    after = LastOf(parent);
  } else if (hInsertAfter != STVI_FIRST) {
    after = Find(hInsertAfter);
    if (!after || after->parent != parent) return 0;  // no child of that parent
  }
  HSTREEITEM handle = NewHandle();
  // operator[] default-constructs the node in place, and since NewHandle only counts up, no
  // existing item is overwritten.
  Node* raw = &m_items[handle];  // one allocation: the map's node holds the item
  raw->handle = handle;
  raw->text = pszItemText ? pszItemText : "";
  raw->image = nImage;
  raw->selImage = nSelectedImage;
  raw->data = lParam;
  Link(raw, parent, after);
  // A new item is a collapsed leaf, so it adds exactly one row, and only when every ancestor is
  // expanded; a top-level item always counts.
  if (AncestorsExpanded(raw)) m_nVisible++;
  // The new child is unchecked, which can turn a checked parent into a partly checked one: two
  // checked children plus the new one give PartChecked. An unchecked parent needs no change.
  if (parent && parent->check != STVICheckBox_UnChecked) UpdateParentChecks(raw);
  UpdateExtent();
  return handle;
}

void STreeCtrl::Free(Node* node) {
  std::vector<Node*> todo{node};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    // Children are pushed before the node is erased, because erasing destroys the Node along with
    // its child links.
    for (Node* c = n->firstChild; c; c = c->next) todo.push_back(c);
    // The selection is cleared here without raising any selection events.
    if (n->handle == m_hSel) m_hSel = 0;
    HSTREEITEM h = n->handle;
    m_items.erase(h);  // frees n
  }
}

BOOL STreeCtrl::RemoveItem(HSTREEITEM hItem) {
  Node* node = Find(hItem);
  if (!node) return FALSE;
  // The rows are subtracted before Unlink, while the parent chain can still tell whether the item
  // had a row: its own row plus its visible descendants if it is expanded.
  if (AncestorsExpanded(node)) m_nVisible -= 1 + (node->expanded ? VisibleBelow(node) : 0);
  Node* parent = node->parent;
  Unlink(node);
  Free(node);
  // Recomputes the checks from the remaining siblings upward; passing a surviving child works
  // because UpdateParentChecks starts at that child's parent.
  if (parent && parent->firstChild) UpdateParentChecks(parent->firstChild);
  UpdateExtent();
  return TRUE;
}

void STreeCtrl::RemoveAllItems() {
  // Clearing the map destroys every node at once, so the list heads, selection and row count are
  // reset by hand to match.
  m_items.clear();
  m_first = m_last = nullptr;
  m_hSel = 0;
  m_nVisible = 0;
  UpdateExtent();
}

// ---- navigation ---------------------------------------------------------------------------------

HSTREEITEM STreeCtrl::GetRootItem() const { return m_first ? m_first->handle : 0; }

HSTREEITEM STreeCtrl::GetNextSiblingItem(HSTREEITEM hItem) const {
  Node* node = Find(hItem);
  return node && node->next ? node->next->handle : 0;
}

HSTREEITEM STreeCtrl::GetPrevSiblingItem(HSTREEITEM hItem) const {
  Node* node = Find(hItem);
  return node && node->prev ? node->prev->handle : 0;
}

HSTREEITEM STreeCtrl::GetChildItem(HSTREEITEM hItem, BOOL bFirst) const {
  bool ok = false;
  Node* parent = ParentOf(hItem, &ok);
  if (!ok) return 0;
  Node* child = bFirst ? FirstOf(parent) : LastOf(parent);
  return child ? child->handle : 0;
}

HSTREEITEM STreeCtrl::GetParentItem(HSTREEITEM hItem) const {
  Node* node = Find(hItem);
  return node && node->parent ? node->parent->handle : 0;
}

HSTREEITEM STreeCtrl::GetNextItem(HSTREEITEM hItem) const {
  if (hItem == STVI_ROOT) return GetRootItem();
  const Node* node = Find(hItem);
  if (!node) return 0;
  // Unlike NextVisible, this preorder walk also enters collapsed children, so it reaches every
  // item and ends with 0.
  if (node->firstChild) return node->firstChild->handle;
  for (const Node* n = node; n; n = n->parent)
    if (n->next) return n->next->handle;
  return 0;
}

void STreeCtrl::SortChildren(HSTREEITEM hItem, FunTreeSortCallback sortFunc, void* pCtx) {
  bool ok = false;
  Node* parent = ParentOf(hItem, &ok);
  if (!ok || !sortFunc) return;
  std::vector<Node*> children;
  for (Node* c = FirstOf(parent); c; c = c->next) children.push_back(c);
  // stable_sort keeps items the callback reports as equal in their old order; the callback
  // receives pointers to the handles, not to the nodes.
  std::stable_sort(children.begin(), children.end(), [sortFunc, pCtx](const Node* a, const Node* b) {
    return sortFunc(pCtx, &a->handle, &b->handle) < 0;
  });
  (parent ? parent->firstChild : m_first) = nullptr;
  (parent ? parent->lastChild : m_last) = nullptr;
  // With both list ends cleared, linking each child after the previous one rebuilds the list in
  // sorted order; parent links and the visible count stay the same.
  Node* after = nullptr;
  for (Node* c : children) {
    Link(c, parent, after);
    after = c;
  }
}

// ---- selection ----------------------------------------------------------------------------------

BOOL STreeCtrl::SelectItem(HSTREEITEM hItem, BOOL bEnsureVisible) {
  // Handle 0 is accepted and clears the selection, while an unknown handle fails before any event
  // is raised.
  if (hItem && !Find(hItem)) return FALSE;
  if (hItem == m_hSel) return TRUE;
  // The extra reference keeps this control alive while handlers run, even if one of them destroys
  // it.
  AddRef();
  EventTCSelChanging evt(this);
  evt.hOldSel = m_hSel;
  evt.hNewSel = hItem;
  RaiseEvent(&evt, TRUE);
  // A handler may have cancelled, or removed the item.
  BOOL ok = !evt.bCancel && !IsDestroyed() && (!hItem || Find(hItem));
  if (ok) {
    HSTREEITEM old = m_hSel;
    m_hSel = hItem;
    // EnsureVisible may raise expand events, so the control is checked again before the changed
    // event.
    if (hItem && bEnsureVisible) EnsureVisible(hItem);
    if (!IsDestroyed()) {
      EventTCSelChanged changed(this);
      changed.hOldSel = old;
      changed.hNewSel = hItem;
      RaiseEvent(&changed, TRUE);
    }
  }
  Release();
  // Returns FALSE when a handler cancelled or removed the item, and TRUE when the selection
  // changed or already matched.
  return ok;
}

// ---- item state ---------------------------------------------------------------------------------

BOOL STreeCtrl::GetItemTextW(HSTREEITEM hItem, IStringW* strText) const {
  Node* node = Find(hItem);
  if (!node || !strText) return FALSE;
  // Text is stored as UTF-8 and converted to wide characters on each call.
  std::wstring text = detail::ToWide(node->text.c_str());
  strText->Assign2(text.c_str(), (int)text.size());
  return TRUE;
}

BOOL STreeCtrl::GetItemText(HSTREEITEM hItem, IStringA* strText) const {
  Node* node = Find(hItem);
  if (!node || !strText) return FALSE;
  strText->Assign2(node->text.c_str(), (int)node->text.size());
  return TRUE;
}

BOOL STreeCtrl::SetItemTextW(HSTREEITEM hItem, const wchar_t* lpszItem) {
  if (!lpszItem) return FALSE;
  return SetItemText(hItem, detail::ToUtf8(lpszItem).c_str());
}

BOOL STreeCtrl::SetItemText(HSTREEITEM hItem, const char* lpszItem) {
  Node* node = Find(hItem);
  if (!node || !lpszItem) return FALSE;
  node->text = lpszItem;
  return TRUE;
}

BOOL STreeCtrl::GetItemImage(HSTREEITEM hItem, int* nImage, int* nSelectedImage) {
  Node* node = Find(hItem);
  if (!node) return FALSE;
  if (nImage) *nImage = node->image;
  if (nSelectedImage) *nSelectedImage = node->selImage;
  return TRUE;
}

BOOL STreeCtrl::SetItemImage(HSTREEITEM hItem, int nImage, int nSelectedImage) {
  Node* node = Find(hItem);
  if (!node) return FALSE;
  node->image = nImage;
  node->selImage = nSelectedImage;
  return TRUE;
}

long STreeCtrl::GetItemData(HSTREEITEM hItem) const {
  Node* node = Find(hItem);
  return node ? node->data : 0;
}

BOOL STreeCtrl::SetItemData(HSTREEITEM hItem, long lParam) {
  Node* node = Find(hItem);
  if (!node) return FALSE;
  node->data = lParam;
  return TRUE;
}

BOOL STreeCtrl::ItemHasChildren(HSTREEITEM hItem) const {
  Node* node = Find(hItem);
  return node && node->firstChild ? TRUE : FALSE;
}

int STreeCtrl::GetCheckState(HSTREEITEM hItem) const {
  Node* node = Find(hItem);
  // Unknown handles read as unchecked.
  return node ? node->check : STVICheckBox_UnChecked;
}

void STreeCtrl::CheckSubtree(Node* node, int check) {
  std::vector<Node*> todo{node};
  while (!todo.empty()) {
    Node* n = todo.back();
    todo.pop_back();
    n->check = check;
    for (Node* c = n->firstChild; c; c = c->next) todo.push_back(c);
  }
}

// Each ancestor becomes Checked when all its children are, PartChecked when any child is not
// unchecked, and UnChecked otherwise. The walk stops at the first ancestor whose state doesn't
// change, because the ones above depend only on it.
void STreeCtrl::UpdateParentChecks(Node* node) {
  for (Node* p = node->parent; p; p = p->parent) {
    bool any = false, all = true;
    for (Node* c = p->firstChild; c; c = c->next) {
      any = any || c->check != STVICheckBox_UnChecked;
      all = all && c->check == STVICheckBox_Checked;
    }
    int check = all ? STVICheckBox_Checked : any ? STVICheckBox_PartChecked : STVICheckBox_UnChecked;
    if (check == p->check) break;
    p->check = check;
  }
}

BOOL STreeCtrl::SetCheckState(HSTREEITEM hItem, BOOL bCheck) {
  Node* node = Find(hItem);
  if (!node) return FALSE;
  int check = bCheck ? STVICheckBox_Checked : STVICheckBox_UnChecked;
  // Checking or unchecking covers the whole subtree, so descendants that were partly checked
  // become uniform before the ancestors are recomputed.
  CheckSubtree(node, check);
  UpdateParentChecks(node);
  EventTCCheckState evt(this);
  evt.hItem = hItem;
  evt.uCheckState = (UINT)check;
  // The event is raised only after every state is updated, so handlers see a consistent tree.
  RaiseEvent(&evt, TRUE);
  return TRUE;
}

BOOL STreeCtrl::IsExpanded(HSTREEITEM hItem) const {
  Node* node = Find(hItem);
  return node && node->expanded ? TRUE : FALSE;
}

BOOL STreeCtrl::Expand(HSTREEITEM hItem, UINT nCode) {
  Node* node = Find(hItem);
  // Items without children can't expand, so they return FALSE, as does an unknown code.
  if (!node || !node->firstChild) return FALSE;
  bool want;
  if (nCode == TVC_COLLAPSE)
    want = false;
  else if (nCode == TVC_EXPAND)
    want = true;
  else if (nCode == TVC_TOGGLE)
    want = !node->expanded;
  else
    return FALSE;
  // No event is raised when the state already matches.
  if (want == node->expanded) return TRUE;
  // Descendants' rows appear or disappear only when the item itself has a row; otherwise they stay
  // hidden behind a collapsed ancestor.
  if (AncestorsExpanded(node)) m_nVisible += (want ? 1 : -1) * VisibleBelow(node);
  node->expanded = want;
  UpdateExtent();
  EventTCExpand evt(this);
  evt.hItem = hItem;
  evt.bCollapsed = want ? FALSE : TRUE;
  RaiseEvent(&evt, TRUE);
  return TRUE;
}

BOOL STreeCtrl::EnsureVisible(HSTREEITEM hItem) {
  Node* node = Find(hItem);
  if (!node) return FALSE;
  AddRef();  // the expand events run script
  // Handles, not Node pointers, are collected because expand handlers may remove items. Ancestors
  // expand from the top down and stop once the control is destroyed.
  std::vector<HSTREEITEM> parents;
  for (Node* p = node->parent; p; p = p->parent) parents.push_back(p->handle);
  for (auto it = parents.rbegin(); it != parents.rend() && !IsDestroyed(); ++it) Expand(*it, TVC_EXPAND);
  // The node is looked up again because a handler may have removed it, and scrolling happens only
  // if it now has a row.
  node = Find(hItem);
  if (node && AncestorsExpanded(node))
    ScrollTo(TRUE, PosShowingCell(RowOf(node), m_nItemHeight, GetScrollPos(TRUE), ClientHeight()), SB_THUMBPOSITION);
  Release();
  return node ? TRUE : FALSE;
}

// ---- input --------------------------------------------------------------------------------------

void STreeCtrl::OnClick(POINT pt, bool dbl) {
  RECT rc;
  GetWindowRect(&rc);
  if (!PtInRect(&rc, pt)) return;
  int row = CellAt(pt.y, rc.top, GetScrollPos(TRUE), m_nItemHeight);
  // Rows past the last visible one hold no item.
  const Node* node = row < m_nVisible ? NodeAtRow(row) : nullptr;
  if (!node) return;
  HSTREEITEM h = node->handle;
  // The indent's columns: a node's toggle is column `depth`, its check box the next one. A point
  // left of the content's start is in neither (it lies within the tree, short of INT_MAX, so that
  // start stopped at INT_MAX is still past it).
  bool onToggle = false, onCheck = false;
  // With an indent of 0 there are no toggle or check columns, so every click selects or
  // double-clicks. Example: indent 16, depth 1 and no horizontal scroll put the toggle at x
  // offsets 16..31 and the check box at 32..47.
  if (m_nIndent > 0) {
    int hpos = GetScrollPos(FALSE), depth = Depth(node);
    int column = CellAt(pt.x, rc.left, hpos, m_nIndent);
    onToggle = node->firstChild && column == depth && pt.x >= Diff(rc.left, hpos);
    onCheck = m_bCheckBox && column == depth + 1;
  }
  // Neither a toggle click nor a check click changes the selection.
  if (onToggle) {
    Expand(h, TVC_TOGGLE);
  } else if (onCheck) {
    SetCheckState(h, node->check == STVICheckBox_Checked ? FALSE : TRUE);
  } else if (dbl) {
    EventTCDbClick evt(this);
    evt.hItem = h;
    RaiseEvent(&evt, TRUE);
    // The toggle follows only if no handler cancelled and the control survived.
    if (!evt.bCancel && !IsDestroyed()) Expand(h, TVC_TOGGLE);
  } else {
    SelectItem(h, FALSE);
  }
}

BOOL STreeCtrl::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  BOOL ret = TPanel<ITreeCtrl>::SwndProc(uMsg, wParam, lParam, lResult);
  // The base handler runs first. Only left-button presses and double clicks reach OnClick, and
  // after that the message counts as handled.
  if ((uMsg != WM_LBUTTONDOWN && uMsg != WM_LBUTTONDBLCLK) || IsDestroyed()) return ret;
  AddRef();
  OnClick(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, uMsg == WM_LBUTTONDBLCLK);
  Release();
  return TRUE;
}

int STreeCtrl::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TPanel<ITreeCtrl>::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (!ret) return ret;
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  // Values that aren't numbers parse as 0, so they are rejected for itemHeight but accepted as 0
  // for indent and checkBox.
  if (wcscmp(pszAttr, L"itemHeight") == 0 && v > 0) {
    m_nItemHeight = v;
    UpdateExtent();
  } else if (wcscmp(pszAttr, L"indent") == 0 && v >= 0) {
    // The indent is read at click time and sets no extent, so nothing else needs updating here.
    m_nIndent = v;
  } else if (wcscmp(pszAttr, L"checkBox") == 0) {
    m_bCheckBox = v != 0;
  }
  return ret;
}

}  // namespace KUVO
