#include "kuvo4/SWindowTree.h"

#include <algorithm>

namespace KUVO {

SWindowTree::SWindowTree() { m_nodes[0]; }

SWindowTree::~SWindowTree() {}

SWindowTree& SWindowTree::ForThread() {
  static thread_local SWindowTree tree;
  return tree;
}

SWindowTree::Node* SWindowTree::Find(SWND swnd) {
  auto it = m_nodes.find(swnd);
  return it == m_nodes.end() ? nullptr : &it->second;
}

const SWindowTree::Node* SWindowTree::Find(SWND swnd) const {
  auto it = m_nodes.find(swnd);
  return it == m_nodes.end() ? nullptr : &it->second;
}

bool SWindowTree::CanLink(const Node& parent, SWND insertAfter) {
  const auto& kids = parent.children;
  return insertAfter == SWND_FIRST || insertAfter == SWND_LAST ||
         std::find(kids.begin(), kids.end(), insertAfter) != kids.end();
}

void SWindowTree::Link(SWND swnd, Node& parent, SWND insertAfter) {
  auto& kids = parent.children;
  if (insertAfter == SWND_FIRST)
    kids.insert(kids.begin(), swnd);
  else if (insertAfter == SWND_LAST)
    kids.push_back(swnd);
  else
    kids.insert(std::find(kids.begin(), kids.end(), insertAfter) + 1, swnd);
}

void SWindowTree::Unlink(SWND swnd, Node& parent) {
  // A window is linked once: stop at it (removing children front first stays linear).
  auto& kids = parent.children;
  auto it = std::find(kids.begin(), kids.end(), swnd);
  if (it != kids.end()) kids.erase(it);
}

bool SWindowTree::Insert(SWND swnd, IWindow* window, SWND parent, SWND insertAfter) {
  if (swnd == 0 || swnd == SWND_LAST || Contains(swnd)) return false;
  Node* p = Find(parent);
  if (!p || !CanLink(*p, insertAfter)) return false;
  Link(swnd, *p, insertAfter);
  Node& n = m_nodes[swnd];
  n.window = window;
  n.parent = parent;
  return true;
}

std::vector<SWND> SWindowTree::Remove(SWND swnd) {
  std::vector<SWND> gone;
  Node* n = swnd ? Find(swnd) : nullptr;
  if (!n) return gone;
  Unlink(swnd, m_nodes[n->parent]);
  // Depth first, each window after its children.
  std::vector<std::pair<SWND, bool>> stack{{swnd, false}};
  while (!stack.empty()) {
    auto [cur, expanded] = stack.back();
    stack.pop_back();
    if (expanded) {
      gone.push_back(cur);
      continue;
    }
    stack.push_back({cur, true});
    const auto& kids = m_nodes[cur].children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({*it, false});
  }
  for (SWND s : gone) {
    m_nodes.erase(s);
    if (m_focus == s) m_focus = 0;
    if (m_capture == s) m_capture = 0;
  }
  return gone;
}

bool SWindowTree::SetParent(SWND swnd, SWND parent, SWND insertAfter) {
  Node* n = swnd ? Find(swnd) : nullptr;
  Node* p = Find(parent);
  if (!n || !p || parent == swnd || insertAfter == swnd || IsDescendant(parent, swnd) || !CanLink(*p, insertAfter))
    return false;
  Unlink(swnd, m_nodes[n->parent]);
  Link(swnd, *p, insertAfter);
  n->parent = parent;
  DropUnusableFocus();
  return true;
}

bool SWindowTree::SetZOrder(SWND swnd, SWND insertAfter) {
  Node* n = swnd ? Find(swnd) : nullptr;
  if (!n || insertAfter == swnd) return false;
  Node& parent = m_nodes[n->parent];
  if (!CanLink(parent, insertAfter)) return false;
  Unlink(swnd, parent);
  Link(swnd, parent, insertAfter);
  return true;
}

bool SWindowTree::Contains(SWND swnd) const { return swnd != 0 && Find(swnd) != nullptr; }

IWindow* SWindowTree::GetWindow(SWND swnd) const {
  const Node* n = swnd ? Find(swnd) : nullptr;
  return n ? n->window : nullptr;
}

SWND SWindowTree::GetParent(SWND swnd) const {
  const Node* n = swnd ? Find(swnd) : nullptr;
  return n ? n->parent : 0;
}

SWND SWindowTree::GetRoot(SWND swnd) const {
  if (!Contains(swnd)) return 0;
  while (SWND p = GetParent(swnd)) swnd = p;
  return swnd;
}

SWND SWindowTree::GetRelative(SWND swnd, int gswCode) const {
  const Node* n = Find(swnd);
  if (!n) return 0;
  switch (gswCode) {
    case GSW_FIRSTCHILD:
      return n->children.empty() ? 0 : n->children.front();
    case GSW_LASTCHILD:
      return n->children.empty() ? 0 : n->children.back();
    case GSW_PARENT:
      return swnd ? n->parent : 0;
    case GSW_PREVSIBLING:
    case GSW_NEXTSIBLING: {
      if (!swnd) return 0;
      const auto& kids = m_nodes.at(n->parent).children;
      size_t i = size_t(std::find(kids.begin(), kids.end(), swnd) - kids.begin());
      if (gswCode == GSW_PREVSIBLING) return i == 0 ? 0 : kids[i - 1];
      return i + 1 < kids.size() ? kids[i + 1] : 0;
    }
    default:  // owners are the window layer's
      return 0;
  }
}

std::vector<SWND> SWindowTree::GetChildren(SWND parent) const {
  const Node* n = Find(parent);
  return n ? n->children : std::vector<SWND>();
}

UINT SWindowTree::GetChildCount(SWND parent) const {
  const Node* n = Find(parent);
  return n ? UINT(n->children.size()) : 0;
}

SWND SWindowTree::GetChild(SWND parent, UINT index) const {
  const Node* n = Find(parent);
  return n && index < n->children.size() ? n->children[index] : 0;
}

bool SWindowTree::IsDescendant(SWND swnd, SWND ancestor) const {
  if (!Contains(swnd) || !Find(ancestor) || swnd == ancestor) return false;
  for (SWND p = GetParent(swnd);; p = GetParent(p)) {
    if (p == ancestor) return true;
    if (p == 0) return false;
  }
}

bool SWindowTree::SetRect(SWND swnd, const RECT& rc) {
  Node* n = swnd ? Find(swnd) : nullptr;
  if (!n) return false;
  n->rc = rc;
  return true;
}

bool SWindowTree::GetRect(SWND swnd, RECT* rc) const {
  const Node* n = swnd ? Find(swnd) : nullptr;
  if (!n || !rc) return false;
  *rc = n->rc;
  return true;
}

bool SWindowTree::SetVisible(SWND swnd, bool visible) {
  Node* n = swnd ? Find(swnd) : nullptr;
  if (!n) return false;
  n->visible = visible;
  DropUnusableFocus();
  return true;
}

bool SWindowTree::IsVisible(SWND swnd, bool checkParents) const { return AllUp(swnd, checkParents, &Node::visible); }

bool SWindowTree::SetEnabled(SWND swnd, bool enabled) {
  Node* n = swnd ? Find(swnd) : nullptr;
  if (!n) return false;
  n->enabled = enabled;
  DropUnusableFocus();
  return true;
}

bool SWindowTree::IsEnabled(SWND swnd, bool checkParents) const { return AllUp(swnd, checkParents, &Node::enabled); }

bool SWindowTree::AllUp(SWND swnd, bool checkParents, bool Node::*flag) const {
  const Node* n = swnd ? Find(swnd) : nullptr;
  if (!n) return false;
  for (;;) {
    if (!(n->*flag)) return false;
    if (!checkParents || n->parent == 0) return true;
    n = &m_nodes.at(n->parent);
  }
}

SWND SWindowTree::HitTest(POINT pt) const { return Descend(0, pt); }

SWND SWindowTree::Descend(SWND from, POINT pt) const {
  SWND hit = from;
  for (;;) {
    SWND next = 0;
    const auto& kids = m_nodes.at(hit).children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
      const Node& child = m_nodes.at(*it);
      if (!child.visible || !PtInRect(&child.rc, pt)) continue;
      // A disabled window is opaque to the point but takes nothing itself.
      if (!child.enabled) return hit;
      next = *it;
      break;
    }
    if (!next) return hit;
    hit = next;
  }
}

SWND SWindowTree::HitTestFrom(SWND top, POINT pt) const {
  const Node* n = top ? Find(top) : nullptr;
  if (!n || !n->visible || !n->enabled || !PtInRect(&n->rc, pt)) return 0;
  return Descend(top, pt);
}

SWND SWindowTree::MouseTarget(POINT pt) const { return m_capture ? m_capture : HitTest(pt); }

bool SWindowTree::Usable(SWND swnd) const { return IsVisible(swnd, true) && IsEnabled(swnd, true); }

void SWindowTree::DropUnusableFocus() {
  if (m_focus && !Usable(m_focus)) m_focus = 0;
}

bool SWindowTree::SetFocus(SWND swnd) {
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
  if (!swnd || m_capture != swnd) return false;
  m_capture = 0;
  return true;
}

}  // namespace KUVO
