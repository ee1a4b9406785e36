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
// where each host's root is a top-level window. Windows are not counted: the tree keeps the
// pointer it is given and hands it back. A window is known by its handle alone. Handle 0 stands
// for the tree itself, the parent of the top-level windows. Rectangles are in the host's client
// coordinates. Children are kept bottom first; the last child is drawn on top and is hit first.
// Windows nest at most kMaxDepth levels (a top-level window is at level 1): the code that walks a
// window's descendants recurses, so deeper trees are refused rather than left to overflow the stack.
class KUVO_EXPORT SWindowTree {
 public:
  static constexpr UINT kMaxDepth = 128;

  SWindowTree();
  ~SWindowTree();
  SWindowTree(const SWindowTree&) = delete;
  SWindowTree& operator=(const SWindowTree&) = delete;

  // The tree of the calling thread's windows (ended with the thread).
  static SWindowTree& ForThread();

  // ---- structure ----
  // Adds `swnd` under `parent`, above the sibling `insertAfter` (or SWND_FIRST / SWND_LAST).
  // A new window is visible and enabled, with an empty rectangle. False when `swnd` is 0 or
  // in the tree already, when the parent or the sibling is not there, or past kMaxDepth.
  bool Insert(SWND swnd, IWindow* window, SWND parent, SWND insertAfter = SWND_LAST);
  // Takes the window out with all its descendants, clearing the focus and the capture they held.
  // Returns the handles taken out, children before their parents; empty when it is not there.
  std::vector<SWND> Remove(SWND swnd);
  // The same without listing the handles; false when it is not there.
  bool Erase(SWND swnd);
  // Moves the window (with its descendants) under another parent; false for a move into its
  // own subtree or one that would nest a window past kMaxDepth.
  bool SetParent(SWND swnd, SWND parent, SWND insertAfter = SWND_LAST);
  // Moves the window among its siblings: above `insertAfter`, or to the bottom or top.
  bool SetZOrder(SWND swnd, SWND insertAfter);

  bool Contains(SWND swnd) const;
  size_t GetCount() const { return m_count; }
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
  // The level of the window: 1 at the top level, 0 for one not in the tree.
  UINT GetDepth(SWND swnd) const;
  // The levels of the window's subtree, its own among them (0 for one not in the tree).
  UINT GetHeight(SWND swnd) const;

  // ---- state ----
  // Sets the rectangle, answering the one it had in `old` when given.
  bool SetRect(SWND swnd, const RECT& rc, RECT* old = nullptr);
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

 private:
  // Nodes live in one pool (a slot map), linked by index: a window costs no allocation of its
  // own, and linking or unlinking a child touches only its neighbours. Freed nodes are reused.
  typedef uint32_t Index;
  static constexpr Index kNone = (Index)-1;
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
  };

  Index IndexOf(SWND swnd) const;  // kNone when not there; 0 (the tree) for handle 0
  SWND HandleOf(Index i) const { return i == kNone ? 0 : m_pool[i].swnd; }
  // A node for a handle not yet in the index; kNone when it is there.
  Index NewNode(SWND swnd, IWindow* window);
  void FreeNode(Index i);
  // Whether `insertAfter` names a place among `parent`'s children; Link puts `child` there.
  bool CanLink(Index parent, SWND insertAfter) const;
  void Link(Index child, Index parent, SWND insertAfter);
  void Unlink(Index child);
  UINT DepthOf(Index n) const;   // 0 for the tree itself
  UINT HeightOf(Index n) const;  // the levels of n's subtree, n's own among them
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
  Index m_freeList = kNone;     // freed nodes, chained through `next`
  THandleTable<Index> m_index;  // handles to pool indexes
  size_t m_count = 0;           // windows in the tree
  // The last child found by position, so that walking children by index stays linear.
  mutable Index m_cursorParent = kNone, m_cursorChild = kNone;
  mutable UINT m_cursorPos = 0;
  SWND m_focus = 0;
  SWND m_capture = 0;
};

}  // namespace KUVO
