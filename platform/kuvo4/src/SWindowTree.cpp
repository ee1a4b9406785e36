/*
 * Keeps a tree of window handles in one vector of nodes, with slot 0 standing for the tree itself
 * so that handle 0 is the parent of every top-level window. An index maps each handle to its slot,
 * and freed slots are chained through their next field and reused first. Siblings form a doubly
 * linked list whose order is the z order: hit tests search from the last child back, so later
 * children lie above earlier ones. Structural calls keep the index, the sibling links, the
 * child-access cursor and the focus and capture handles consistent with one another.
 */
#include "kuvo4/SWindowTree.h"

namespace KUVO {

SWindowTree::SWindowTree() {
  // Slot 0 is the tree's own node. IndexOf answers handle 0 with it without using the index, and
  // every removal path refuses handle 0, so it is never freed.
  m_pool.emplace_back();  // the tree itself, handle 0
}

SWindowTree::~SWindowTree() {}

SWindowTree& SWindowTree::ForThread() {
  // Each thread gets its own tree, built on its first call and destroyed when the thread ends, so
  // handles added on one thread are unknown to another thread's tree.
  static thread_local SWindowTree tree;
  return tree;
}

// ---- the handle index -----------------------------------------------------------------------------

SWindowTree::Index SWindowTree::IndexOf(SWND swnd) const {
  // Handle 0 means the tree itself; any other handle missing from the index gives kNone.
  if (swnd == 0) return 0;
  const Index* index = m_index.Find(swnd);
  return index ? *index : kNone;
}

// ---- the node pool --------------------------------------------------------------------------------

SWindowTree::Index SWindowTree::NewNode(SWND swnd, IWindow* window) {
  // A freed slot is reused before the vector grows. The index entry is added first, so a handle
  // the index refuses leaves the pool and the free list untouched.
  const Index i = m_freeList != kNone ? m_freeList : (Index)m_pool.size();
  if (!m_index.Add(swnd, i)) return kNone;
  if (m_freeList != kNone) {
    // The free list is threaded through next, so the link is read before the node is reset.
    m_freeList = m_pool[i].next;
    m_pool[i] = Node();
  } else {
    m_pool.emplace_back();
  }
  m_pool[i].swnd = swnd;
  m_pool[i].window = window;
  m_count++;
  return i;
}

void SWindowTree::FreeNode(Index i) {
  Node& n = m_pool[i];
  // Focus and capture hold handles, not slots, so they are cleared here or they would keep naming
  // a window that is gone.
  m_index.Erase(n.swnd);
  if (m_focus == n.swnd) m_focus = 0;
  if (m_capture == n.swnd) m_capture = 0;
  n.window = nullptr;
  n.swnd = 0;
  // The freed slot becomes the new head of the free list, and its next links to the old head.
  n.next = m_freeList;
  m_freeList = i;
  m_count--;
}

// ---- structure ------------------------------------------------------------------------------------

bool SWindowTree::CanLink(Index parent, SWND insertAfter) const {
  // The front and back of the list are always valid. Any other insertAfter must be an existing
  // window, not the tree, whose parent is this parent.
  if (insertAfter == SWND_FIRST || insertAfter == SWND_LAST) return true;
  Index after = IndexOf(insertAfter);
  return after != kNone && after != 0 && m_pool[after].parent == parent;
}

void SWindowTree::Link(Index child, Index parent, SWND insertAfter) {
  Node& p = m_pool[parent];
  Node& c = m_pool[child];
  c.parent = parent;
  // below is the sibling the child goes after (kNone for the front) and above is the one it goes
  // before. For example, with children A and B and insertAfter A, below is A and above is B.
  Index below = insertAfter == SWND_FIRST ? kNone : insertAfter == SWND_LAST ? p.lastChild : IndexOf(insertAfter);
  Index above = below == kNone ? p.firstChild : m_pool[below].next;
  c.prev = below;
  c.next = above;
  if (below == kNone)
    p.firstChild = child;
  else
    m_pool[below].next = child;
  if (above == kNone)
    p.lastChild = child;
  else
    m_pool[above].prev = child;
  p.childCount++;
  // Sibling positions shift, so GetChild's cursor is dropped.
  m_cursorParent = kNone;
}

void SWindowTree::Unlink(Index child) {
  Node& c = m_pool[child];
  // A node with no parent is already out of every list.
  if (c.parent == kNone) return;
  Node& p = m_pool[c.parent];
  if (c.prev == kNone)
    p.firstChild = c.next;
  else
    m_pool[c.prev].next = c.next;
  if (c.next == kNone)
    p.lastChild = c.prev;
  else
    m_pool[c.next].prev = c.prev;
  p.childCount--;
  c.parent = c.prev = c.next = kNone;
  m_cursorParent = kNone;
}

bool SWindowTree::Insert(SWND swnd, IWindow* window, SWND parent, SWND insertAfter) {
  // SWND_LAST is refused as a handle so it can never be mistaken for the insert-at-end marker.
  if (swnd == 0 || swnd == SWND_LAST || Contains(swnd)) return false;
  Index p = IndexOf(parent);
  // The new window gets depth DepthOf(p)+1, so a parent already at kMaxDepth is refused.
  if (p == kNone || !CanLink(p, insertAfter) || DepthOf(p) >= kMaxDepth) return false;
  Index n = NewNode(swnd, window);
  if (n == kNone) return false;
  Link(n, p, insertAfter);
  return true;
}

// Counts the steps up to slot 0: a top-level window has depth 1 and the tree itself has depth 0.
UINT SWindowTree::DepthOf(Index n) const {
  UINT depth = 0;
  for (; n != 0; n = m_pool[n].parent) depth++;
  return depth;
}

// Counts levels including top, so a leaf has height 1. level tracks the current node's depth below
// top, and the upward loop never passes top, so top's own siblings are never visited.
UINT SWindowTree::HeightOf(Index top) const {
  // Depth first without a stack: down to the first leaf, then on to each next sibling or up.
  UINT height = 1, level = 1;
  Index n = top;
  for (;;) {
    if (m_pool[n].firstChild != kNone) {
      n = m_pool[n].firstChild;
      if (++level > height) height = level;
      continue;
    }
    while (n != top && m_pool[n].next == kNone) {
      n = m_pool[n].parent;
      level--;
    }
    if (n == top) return height;
    n = m_pool[n].next;
  }
}

// Frees top and everything below it, each node after its children, optionally recording handles in
// that order so top's handle comes last.
void SWindowTree::EraseSubtree(Index top, std::vector<SWND>* gone) {
  // Post-order without a stack: down to the first leaf, then each node after its children.
  Index n = top;
  while (m_pool[n].firstChild != kNone) n = m_pool[n].firstChild;
  for (;;) {
    // next and parent are read before FreeNode, because FreeNode overwrites next with the
    // free-list link.
    Index next = m_pool[n].next, parent = m_pool[n].parent;
    if (gone) gone->push_back(m_pool[n].swnd);
    bool last = n == top;
    FreeNode(n);
    if (last) return;
    // After a node come its next sibling's leftmost descendants. With no sibling left, the parent
    // is due, since all its children are done.
    if (next != kNone) {
      n = next;
      while (m_pool[n].firstChild != kNone) n = m_pool[n].firstChild;
    } else {
      n = parent;
    }
  }
}

// Unlinking first keeps the parent's child list and count right. The tree's handle 0 and unknown
// handles give an empty list.
std::vector<SWND> SWindowTree::Remove(SWND swnd) {
  std::vector<SWND> gone;
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone) return gone;
  Unlink(n);
  EraseSubtree(n, &gone);
  return gone;
}

// Works like Remove but collects no handles.
bool SWindowTree::Erase(SWND swnd) {
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone) return false;
  Unlink(n);
  EraseSubtree(n, nullptr);
  return true;
}

bool SWindowTree::SetParent(SWND swnd, SWND parent, SWND insertAfter) {
  Index n = swnd ? IndexOf(swnd) : kNone;
  Index p = IndexOf(parent);
  if (n == kNone || p == kNone) return false;
  // insertAfter may not be the window itself, because Unlink would detach it before Link looks it
  // up.
  if (p == n || insertAfter == swnd || !CanLink(p, insertAfter)) return false;
  // Not into its own subtree: the new parent may not have it above.
  for (Index a = p; a != 0; a = m_pool[a].parent)
    if (a == n) return false;
  // The moved subtree's deepest node lands at DepthOf(p)+HeightOf(n). For example, under a parent
  // at depth 3, a subtree of height 2 reaches depth 5, which must not exceed kMaxDepth.
  if (DepthOf(p) + HeightOf(n) > kMaxDepth) return false;
  Unlink(n);
  Link(n, p, insertAfter);
  // The new ancestors may be hidden or disabled, which can make the focused window unusable.
  DropUnusableFocus();
  return true;
}

bool SWindowTree::SetZOrder(SWND swnd, SWND insertAfter) {
  Index n = swnd ? IndexOf(swnd) : kNone;
  // As in SetParent, a window cannot be placed after itself, since Unlink detaches it before Link
  // looks up insertAfter.
  if (n == kNone || insertAfter == swnd) return false;
  Index parent = m_pool[n].parent;
  if (!CanLink(parent, insertAfter)) return false;
  Unlink(n);
  Link(n, parent, insertAfter);
  return true;
}

bool SWindowTree::Contains(SWND swnd) const { return swnd != 0 && IndexOf(swnd) != kNone; }

IWindow* SWindowTree::GetWindow(SWND swnd) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  return n == kNone ? nullptr : m_pool[n].window;
}

SWND SWindowTree::GetParent(SWND swnd) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  return n == kNone ? 0 : HandleOf(m_pool[n].parent);
}

SWND SWindowTree::GetRoot(SWND swnd) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone) return 0;
  while (m_pool[n].parent != 0) n = m_pool[n].parent;
  return m_pool[n].swnd;
}

// Handle 0 is accepted for the child codes, giving the first or last top-level window. The tree
// has no parent or siblings, so those codes give 0 for it.
SWND SWindowTree::GetRelative(SWND swnd, int gswCode) const {
  Index n = IndexOf(swnd);
  if (n == kNone) return 0;
  const Node& node = m_pool[n];
  switch (gswCode) {
    case GSW_FIRSTCHILD:
      return HandleOf(node.firstChild);
    case GSW_LASTCHILD:
      return HandleOf(node.lastChild);
    case GSW_PARENT:
      return swnd ? HandleOf(node.parent) : 0;
    case GSW_PREVSIBLING:
      return swnd ? HandleOf(node.prev) : 0;
    case GSW_NEXTSIBLING:
      return swnd ? HandleOf(node.next) : 0;
    default:  // owners are the window layer's
      return 0;
  }
}

std::vector<SWND> SWindowTree::GetChildren(SWND parent) const {
  std::vector<SWND> kids;
  Index p = IndexOf(parent);
  if (p == kNone) return kids;
  kids.reserve(m_pool[p].childCount);
  for (Index c = m_pool[p].firstChild; c != kNone; c = m_pool[c].next) kids.push_back(m_pool[c].swnd);
  return kids;
}

UINT SWindowTree::GetChildCount(SWND parent) const {
  Index p = IndexOf(parent);
  return p == kNone ? 0 : m_pool[p].childCount;
}

SWND SWindowTree::GetChild(SWND parent, UINT index) const {
  Index p = IndexOf(parent);
  if (p == kNone || index >= m_pool[p].childCount) return 0;
  // From the cursor when it is on this parent at or before the position, else from the nearer end.
  Index c;
  UINT pos;
  if (m_cursorParent == p && m_cursorPos <= index) {
    c = m_cursorChild;
    pos = m_cursorPos;
  } else if (index < m_pool[p].childCount / 2) {
    c = m_pool[p].firstChild;
    pos = 0;
  } else {
    c = m_pool[p].lastChild;
    // For example, with 10 children and index 7, the walk starts at the last child (position 9)
    // and steps back twice.
    for (pos = m_pool[p].childCount - 1; pos > index; pos--) c = m_pool[c].prev;
  }
  for (; pos < index; pos++) c = m_pool[c].next;
  // The cursor remembers where this call ended, so reading positions 0, 1, 2 and onward in turn
  // costs one step each.
  m_cursorParent = p;
  m_cursorChild = c;
  m_cursorPos = pos;
  return m_pool[c].swnd;
}

bool SWindowTree::IsDescendant(SWND swnd, SWND ancestor) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  Index a = IndexOf(ancestor);
  if (n == kNone || a == kNone || swnd == ancestor) return false;
  // Ancestor 0, the tree, holds every window. The earlier swnd == ancestor test keeps a window
  // from counting as its own descendant.
  for (Index p = m_pool[n].parent;; p = m_pool[p].parent) {
    if (p == a) return true;
    if (p == 0) return false;
  }
}

UINT SWindowTree::GetDepth(SWND swnd) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  return n == kNone ? 0 : DepthOf(n);
}

UINT SWindowTree::GetHeight(SWND swnd) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  return n == kNone ? 0 : HeightOf(n);
}

// ---- state ----------------------------------------------------------------------------------------

bool SWindowTree::SetRect(SWND swnd, const RECT& rc, RECT* old) {
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone) return false;
  if (old) *old = m_pool[n].rc;
  m_pool[n].rc = rc;
  return true;
}

bool SWindowTree::GetRect(SWND swnd, RECT* rc) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone || !rc) return false;
  *rc = m_pool[n].rc;
  return true;
}

bool SWindowTree::SetVisible(SWND swnd, bool visible) {
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone) return false;
  m_pool[n].visible = visible;
  DropUnusableFocus();
  return true;
}

bool SWindowTree::IsVisible(SWND swnd, bool checkParents) const { return AllUp(swnd, checkParents, &Node::visible); }

bool SWindowTree::SetEnabled(SWND swnd, bool enabled) {
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone) return false;
  m_pool[n].enabled = enabled;
  DropUnusableFocus();
  return true;
}

bool SWindowTree::IsEnabled(SWND swnd, bool checkParents) const { return AllUp(swnd, checkParents, &Node::enabled); }

// The flag member picks visible or enabled. With checkParents, every ancestor up to but not
// including the tree node must also have the flag set.
bool SWindowTree::AllUp(SWND swnd, bool checkParents, bool Node::*flag) const {
  Index n = swnd ? IndexOf(swnd) : kNone;
  if (n == kNone) return false;
  for (;;) {
    if (!(m_pool[n].*flag)) return false;
    if (!checkParents || m_pool[n].parent == 0) return true;
    n = m_pool[n].parent;
  }
}

SWND SWindowTree::HitTest(POINT pt) const { return HandleOf(Descend(0, pt)); }

// Starting at from, repeatedly takes the topmost child that is visible and contains pt, searching
// from the last child back. pt is tested unchanged against every level's rect. The last node
// reached is the result, which is from itself when no child qualifies.
SWindowTree::Index SWindowTree::Descend(Index from, POINT pt) const {
  Index hit = from;
  for (;;) {
    Index next = kNone;
    for (Index c = m_pool[hit].lastChild; c != kNone; c = m_pool[c].prev) {
      const Node& child = m_pool[c];
      if (!child.visible || !PtInRect(&child.rc, pt)) continue;
      // A disabled window is opaque to the point but takes nothing itself.
      if (!child.enabled) return hit;
      next = c;
      break;
    }
    if (next == kNone) return hit;
    hit = next;
  }
}

SWND SWindowTree::HitTestFrom(SWND top, POINT pt) const {
  Index n = top ? IndexOf(top) : kNone;
  if (n == kNone) return 0;
  const Node& node = m_pool[n];
  // Unlike HitTest, the starting window must itself be visible, enabled and contain the point.
  if (!node.visible || !node.enabled || !PtInRect(&node.rc, pt)) return 0;
  return HandleOf(Descend(n, pt));
}

// While a window holds the capture, it receives every point wherever the point lies.
SWND SWindowTree::MouseTarget(POINT pt) const { return m_capture ? m_capture : HitTest(pt); }

bool SWindowTree::Usable(SWND swnd) const { return IsVisible(swnd, true) && IsEnabled(swnd, true); }

void SWindowTree::DropUnusableFocus() {
  // Usable checks every ancestor, so hiding or disabling any ancestor drops the focus.
  if (m_focus && !Usable(m_focus)) m_focus = 0;
}

bool SWindowTree::SetFocus(SWND swnd) {
  // Handle 0 is always accepted and clears the focus.
  if (swnd && !Usable(swnd)) return false;
  m_focus = swnd;
  return true;
}

bool SWindowTree::SetCapture(SWND swnd) {
  if (!Contains(swnd)) return false;
  m_capture = swnd;
  return true;
}

bool SWindowTree::ReleaseCapture(SWND swnd) {
  // Only the window holding the capture can release it.
  if (!swnd || m_capture != swnd) return false;
  m_capture = 0;
  return true;
}

}  // namespace KUVO
