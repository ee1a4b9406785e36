// The windows of one host: parents and children in z-order, their rectangles, visibility and
// enable state, the focused window, the capture holder, and which window a point falls on.
#pragma once
#include <cstdint>
#include <vector>

#include "kuvo4/THandleTable.h"
#include "kuvo4_def.h"

namespace KUVO {

// A window's handle: unique in the process, never 0.
typedef UINT SWND;

// Insert positions among siblings, besides the handle of the sibling to go above.
constexpr SWND SWND_FIRST = 0;        // the bottom of the z-order
constexpr SWND SWND_LAST = (SWND)-1;  // the top

// Relations that GetRelative answers (the codes of IWindow::GetIWindow).
enum : int {
  GSW_FIRSTCHILD = 0,
  GSW_LASTCHILD = 1,
  GSW_PREVSIBLING = 2,
  GSW_NEXTSIBLING = 3,
  GSW_PARENT = 4,
  GSW_OWNER = 5,
};

// Not thread-safe: a host's windows live on its UI thread, in that thread's tree (ForThread),
// where each host's root is a top-level window. Windows are not counted: the tree
// keeps the pointer it is given and hands it back. Handle 0 stands for the tree itself, the
// parent of the top-level windows. Rectangles are in the host's client coordinates. Children
// are kept bottom first; the last child is drawn on top and is hit first.
class KUVO_EXPORT SWindowTree {
 public:
  SWindowTree();
  ~SWindowTree();
  SWindowTree(const SWindowTree&) = delete;
  SWindowTree& operator=(const SWindowTree&) = delete;

  // The tree of the calling thread's windows (ended with the thread).
  static SWindowTree& ForThread();

  // ---- structure ----
  // Adds `swnd` under `parent`, above the sibling `insertAfter` (or SWND_FIRST / SWND_LAST).
  // A new window is visible and enabled, with an empty rectangle. False when `swnd` is 0 or
  // in the tree already, or when the parent or the sibling is not there.
  bool Insert(SWND swnd, IWindow* window, SWND parent, SWND insertAfter = SWND_LAST);
  // Takes the window out with all its descendants, clearing the focus and the capture they held.
  // Returns the handles taken out, children before their parents; empty when it is not there.
  std::vector<SWND> Remove(SWND swnd);
  // The same without listing the handles; false when it is not there.
  bool Erase(SWND swnd);
  // Moves the window (with its descendants) under another parent; false for a move into its
  // own subtree.
  bool SetParent(SWND swnd, SWND parent, SWND insertAfter = SWND_LAST);
  // Moves the window among its siblings: above `insertAfter`, or to the bottom or top.
  bool SetZOrder(SWND swnd, SWND insertAfter);

  bool Contains(SWND swnd) const;
  size_t GetCount() const { return m_count; }
  // A count of the changes to the tree's rectangles and structure (a window's rectangle set, a
  // window joining, or moving among parents or siblings): the same count twice means none of these
  // happened in between. A window leaving is not counted: it moves no other, and ending windows
  // stay as cheap as they were.
  uint64_t Changes() const { return m_changes; }
  IWindow* GetWindow(SWND swnd) const;
  SWND GetParent(SWND swnd) const;  // 0 for a top-level window, or one not in the tree
  SWND GetRoot(SWND swnd) const;    // its top-level ancestor (itself when top-level)
  SWND GetRelative(SWND swnd, int gswCode) const;
  std::vector<SWND> GetChildren(SWND parent) const;  // bottom first
  // f(child) for each child, bottom first, without a copy: f must not change the tree.
  template <class F>
  void ForEachChild(SWND parent, F&& f) const {
    Index p = IndexOf(parent);
    if (p == kNone) return;
    for (Index c = m_pool[p].firstChild; c != kNone; c = m_pool[c].next) f(m_pool[c].swnd);
  }
  UINT GetChildCount(SWND parent) const;
  SWND GetChild(SWND parent, UINT index) const;  // counted from the bottom; 0 past the end
  bool IsDescendant(SWND swnd, SWND ancestor) const;

  // ---- state ----
  bool SetRect(SWND swnd, const RECT& rc);
  // The same, answering the rectangle it had in `old`.
  bool SetRect(SWND swnd, const RECT& rc, RECT* old);
  bool GetRect(SWND swnd, RECT* rc) const;
  bool SetVisible(SWND swnd, bool visible);
  // With `checkParents`, hidden also when an ancestor is.
  bool IsVisible(SWND swnd, bool checkParents) const;
  bool SetEnabled(SWND swnd, bool enabled);
  bool IsEnabled(SWND swnd, bool checkParents) const;

  // ---- input ----
  // The deepest window under `pt`: children are tried top first, and only where the point is
  // inside their parent; hidden windows are passed over. A disabled window takes no input, so
  // a point on it (or on its children) falls to its parent. 0 when no window is hit.
  SWND HitTest(POINT pt) const;
  // The same within the subtree of `top`: 0 when `top` itself is hidden, disabled or missed.
  SWND HitTestFrom(SWND top, POINT pt) const;
  // Where a mouse message at `pt` goes: the capture holder, else what the point hits.
  SWND MouseTarget(POINT pt) const;

  // The focus goes only to a window that is visible and enabled with all its ancestors, and
  // leaves it when it stops being so; 0 clears it. False (focus unchanged) when refused.
  bool SetFocus(SWND swnd);
  SWND GetFocus() const { return m_focus; }
  // Any window of the tree may take the capture; only the holder releases it.
  bool SetCapture(SWND swnd);
  bool ReleaseCapture(SWND swnd);
  SWND GetCapture() const { return m_capture; }

  // ---- by node ----
  // Nodes live in one pool, linked by index: a window costs no allocation of its own, and
  // linking or unlinking a child touches only its neighbours. A window may keep the index of its
  // node to skip the handle look-up: Locate answers it again when Holds says the node it kept is
  // no longer its own (a node is reused once its window leaves the tree).
  typedef uint32_t Index;
  static constexpr Index kNone = (Index)-1;
  // A child as GetChildNodes lists it: WindowOf finds it again while it is still in the tree.
  struct NodeRef {
    SWND swnd;
    Index index;
  };

  Index Locate(SWND swnd) const { return swnd ? IndexOf(swnd) : kNone; }
  bool Holds(Index i, SWND swnd) const { return i < m_poolSize && m_pool[i].swnd == swnd && swnd; }
  // The parent's window; null for a top-level window or kNone.
  IWindow* ParentWindowAt(Index i) const {
    if (i == kNone || i == 0) return nullptr;
    Index p = m_pool[i].parent;
    return p == kNone ? nullptr : m_pool[p].window;
  }
  bool GetRectAt(Index i, RECT* rc) const {
    if (i == kNone || i == 0) return false;
    *rc = m_pool[i].rc;
    return true;
  }
  // The rectangle of a node in use (Holds).
  const RECT& RectAt(Index i) const { return m_pool[i].rc; }
  bool SetRectAt(Index i, const RECT& rc, RECT* old) {
    if (i == kNone || i == 0) return false;
    *old = m_pool[i].rc;
    m_pool[i].rc = rc;
    m_changes++;
    return true;
  }
  UINT ChildCountAt(Index i) const { return i == kNone ? 0 : m_pool[i].childCount; }
  // The children, bottom first, to be found again one by one (the tree may change meanwhile).
  std::vector<NodeRef> GetChildNodes(Index parent) const;
  IWindow* WindowOf(const NodeRef& ref) const {
    Index i = Holds(ref.index, ref.swnd) ? ref.index : Locate(ref.swnd);
    return i == kNone ? nullptr : m_pool[i].window;
  }
  // f(child node) for each child, bottom first, without a copy: f must not change the tree.
  template <class F>
  void ForEachChildAt(Index parent, F&& f) const {
    if (parent == kNone) return;
    for (Index c = m_pool[parent].firstChild; c != kNone; c = m_pool[c].next) f(c);
  }
  IWindow* WindowAt(Index i) const { return i == kNone ? nullptr : m_pool[i].window; }
  // The first child, bottom first, for which f(window, rectangle) holds; kNone when none does.
  // f must not change the tree.
  template <class F>
  Index FindChildAt(Index parent, F&& f) const {
    if (parent == kNone) return kNone;
    const Node* pool = m_pool.data();
    for (Index c = pool[parent].firstChild; c != kNone; c = pool[c].next)
      if (f(static_cast<const IWindow*>(pool[c].window), pool[c].rc)) return c;
    return kNone;
  }
  // A walk over the children by node: the bottom child, and the sibling above (kNone past the end).
  Index FirstChildAt(Index parent) const { return parent == kNone ? kNone : m_pool[parent].firstChild; }
  Index NextSiblingAt(Index i) const { return i == kNone || i == 0 ? kNone : m_pool[i].next; }
  SWND HandleAt(Index i) const { return HandleOf(i); }
  // Insert, answering the new node (kNone when refused).
  Index InsertNode(SWND swnd, IWindow* window, SWND parent, SWND insertAfter = SWND_LAST);
  // Adds a window on top of the children of the node `parent` (the tree itself for 0 or kNone):
  // the insert of a window just made, whose handle needs no check of its place. kNone when the
  // handle is 0 or in the tree already.
  Index AddNode(SWND swnd, IWindow* window, Index parent);
  // The node that the next window made on this thread joins as its parent's top child, instead
  // of joining the top level: a layout links each window under its parent as it makes it. Taken
  // (and cleared) by that window's constructor.
  void SetNextParent(Index parent) { m_nextParent = parent; }
  // AddNode for a window just made, which takes a new process handle (SWindowMgr) in the same
  // step: the process's handle table then finds the node too, and the tree keeps no entry of its
  // own. The handle goes to `swnd`; SWindowMgr::FreeSwnd gives it up once the node is erased.
  Index AddWindow(IWindow* window, Index parent, SWND* swnd);
  Index TakeNextParent() {
    Index p = m_nextParent;
    m_nextParent = 0;
    return p;
  }
  // SetParent and Erase of the window at a node (the parent also given by its node).
  bool SetParentAt(Index n, Index parent, SWND insertAfter = SWND_LAST);
  bool EraseAt(Index n);

 private:
  struct Node {
    IWindow* window = nullptr;
    SWND swnd = 0;
    Index parent = kNone;
    Index firstChild = kNone, lastChild = kNone;  // bottom and top of the z-order
    Index prev = kNone, next = kNone;             // the siblings below and above
    UINT childCount = 0;
    RECT rc{0, 0, 0, 0};
    bool visible = true;
    bool enabled = true;
    bool shared = false;  // its handle is in the process's handles, not in m_index (AddWindow)
    // To a power of two: finding a node by its index, and the pool's size, take a shift.
    unsigned char unused[sizeof(void*) == 8 ? 5 : 1] = {};
  };
  static_assert(sizeof(void*) != 8 || sizeof(Node) == 64, "a node's size is a power of two");

  Index IndexOf(SWND swnd) const;  // kNone when not there; 0 (the tree) for handle 0
  Index SharedIndexOf(SWND swnd) const;  // a node of AddWindow's, or kNone
  // The node the next new window takes: the free list's first, or a new one at the pool's end.
  Index NextNode() const { return m_freeList != kNone ? m_freeList : m_poolSize; }
  // `parent` when it is a node in use, else 0 (the tree itself; kNone too).
  Index LiveParent(Index parent) const {
    return parent < m_poolSize && (parent == 0 || m_pool[parent].swnd != 0) ? parent : 0;
  }
  // Makes node `n` (NextNode) the top child of `parent`.
  Index JoinOnTop(Index n, SWND swnd, IWindow* window, Index parent, bool shared);
  // AddWindow when no node is free: the pool grows by one first.
  Index GrowThenAddWindow(IWindow* window, Index parent, SWND* swnd);
  SWND HandleOf(Index i) const { return i == kNone ? 0 : m_pool[i].swnd; }
  // A node for a handle not yet in the index; kNone when it is there.
  Index NewNode(SWND swnd, IWindow* window);
  void FreeNode(Index i);
  // Whether `insertAfter` names a place among `parent`'s children; Link puts `child` there.
  bool CanLink(Index parent, SWND insertAfter) const;
  void Link(Index child, Index parent, SWND insertAfter);
  void Unlink(Index child);
  // The flag is set on the window, and with `checkParents` on every ancestor.
  bool AllUp(SWND swnd, bool checkParents, bool Node::*flag) const;
  bool Usable(SWND swnd) const;  // visible and enabled up to the top
  // The deepest window under `pt` below `from` (which the point is known to hit), or `from`.
  Index Descend(Index from, POINT pt) const;
  void DropUnusableFocus();
  // Takes `top`'s subtree out of the handle index and the pool, children before parents;
  // each handle goes to `gone` when given.
  void EraseSubtree(Index top, std::vector<SWND>* gone);

  std::vector<Node> m_pool;     // m_pool[0]: the tree itself
  Index m_poolSize = 0;         // m_pool.size(), read without the vector's arithmetic
  Index m_freeList = kNone;     // freed nodes, chained through `next`
  THandleTable<Index> m_index;  // handles to pool indexes, but for AddWindow's (the process's table)
  size_t m_count = 0;           // windows in the tree
  uint64_t m_changes = 0;       // Changes
  // The two handles looked up last: a window's operations ask for it and its parent in turn.
  mutable SWND m_recentSwnd[2] = {0, 0};
  mutable Index m_recentIndex[2] = {0, 0};
  mutable unsigned m_recentNext = 0;
  // The last child found by position, so that walking children by index stays linear.
  mutable Index m_cursorParent = kNone, m_cursorChild = kNone;
  mutable UINT m_cursorPos = 0;
  SWND m_focus = 0;
  SWND m_capture = 0;
  Index m_nextParent = 0;  // SetNextParent
  bool m_sharesHandles = false;  // AddWindow made a node
};

}  // namespace KUVO
