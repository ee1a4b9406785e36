// CSTree: an in-memory tree of items of type T, each item a node whose address is its handle.
// The invisible root above the top-level items has no node; it is STVI_ROOT.
//
// Handles come from script and from views, so the tree remembers which nodes are alive: a handle
// that is not a live node of this tree (made up, deleted, of another tree) leads to no node and is
// never read. Freeing walks the subtree without recursion, so a deep chain cannot exhaust the stack.
#pragma once
#include <kuvo4/IAdapter.h>

#include <new>
#include <unordered_set>

namespace KUVO {

template <class T>
class CSTree {
 public:
  struct _STREENODE {
    _STREENODE* hParent;
    _STREENODE* hChildFirst;
    _STREENODE* hChildLast;
    _STREENODE* hPrevSibling;
    _STREENODE* hNextSibling;
    T data;
  };
  typedef _STREENODE* HSTREENODE;

  // Receives every payload the tree frees.
  struct IDataFreer {
    virtual void OnDataFree(T& data) = 0;
  };

  CSTree() = default;
  CSTree(const CSTree&) = delete;
  CSTree& operator=(const CSTree&) = delete;
  // Frees every top-level subtree, first to last; nothing is told.
  virtual ~CSTree() { FreeTopLevel(); }

  // Frees an item with its subtree (STVI_ROOT: every item) and mends the links around it.
  virtual void DeleteItem(HSTREEITEM hItem) {
    if (hItem == STVI_ROOT) {
      FreeTopLevel();
      return;
    }
    HSTREENODE node = NodeOf(hItem);
    if (!node) return;
    HSTREENODE parent = node->hParent, prev = node->hPrevSibling, next = node->hNextSibling;
    FreeNode(node);
    if (prev) prev->hNextSibling = next;
    if (next) next->hPrevSibling = prev;
    HSTREENODE& first = parent ? parent->hChildFirst : m_hRootFirst;
    HSTREENODE& last = parent ? parent->hChildLast : m_hRootLast;
    if (first == node) first = next;
    if (last == node) last = prev;
  }

  // Hands a freed payload to the data freer.
  virtual void OnNodeFree(T& data) {
    if (m_pDataFreer) m_pDataFreer->OnDataFree(data);
  }

  // Frees a node with its subtree, children before their parent, first child to last; the links
  // into the subtree are left to the caller.
  void FreeNode(HSTREENODE top) {
    HSTREENODE node = top;
    while (node) {
      while (node->hChildFirst) node = node->hChildFirst;
      // A leaf: free it, then go on with its next sibling's subtree, or back up to its parent,
      // which has become a leaf.
      HSTREENODE next = node == top ? nullptr : node->hNextSibling;
      HSTREENODE up = node == top ? nullptr : node->hParent;
      if (up && up->hChildFirst == node) up->hChildFirst = next;
      Release(node);
      node = next ? next : up;  // a parent without children left is a leaf now
    }
  }

  void SetDataFreer(IDataFreer* freer) { m_pDataFreer = freer; }

  // A new leaf under `hParent` (STVI_ROOT or 0: the top level) after `hInsertAfter` (STVI_FIRST,
  // STVI_LAST, or a child of that parent); 0 when the parent is not an item of this tree, the
  // insert-after item is not its child, or there is no memory.
  HSTREEITEM InsertItem(const T& data, HSTREEITEM hParent, HSTREEITEM hInsertAfter) {
    HSTREENODE parent = nullptr;
    if (hParent != STVI_ROOT && hParent != 0) {
      parent = NodeOf(hParent);
      if (!parent) return 0;
    }
    HSTREENODE after = nullptr;
    if (hInsertAfter != STVI_FIRST && hInsertAfter != STVI_LAST) {
      after = NodeOf(hInsertAfter);
      if (!after || after->hParent != parent) return 0;
    }
    HSTREENODE node = new (std::nothrow) _STREENODE{parent, nullptr, nullptr, nullptr, nullptr, data};
    if (!node) return 0;
    try {
      m_live.insert(node);
    } catch (...) {
      delete node;
      return 0;
    }
    HSTREENODE& first = parent ? parent->hChildFirst : m_hRootFirst;
    HSTREENODE& last = parent ? parent->hChildLast : m_hRootLast;
    if (hInsertAfter == STVI_FIRST) {
      node->hNextSibling = first;
      if (first) first->hPrevSibling = node;
      first = node;
      if (!last) last = node;
    } else if (hInsertAfter == STVI_LAST || after == last) {
      node->hPrevSibling = last;
      if (last) last->hNextSibling = node;
      last = node;
      if (!first) first = node;
    } else {
      node->hPrevSibling = after;
      node->hNextSibling = after->hNextSibling;
      after->hNextSibling->hPrevSibling = node;
      after->hNextSibling = node;
    }
    return Handle(node);
  }

  // The live node of a handle, null for anything else (STVI_ROOT included).
  HSTREENODE NodeOf(HSTREEITEM hItem) const {
    if (hItem == 0 || m_live.empty()) return nullptr;
    auto* node = reinterpret_cast<HSTREENODE>(hItem);
    return m_live.count(node) ? node : nullptr;
  }
  bool IsItem(HSTREEITEM hItem) const { return NodeOf(hItem) != nullptr; }
  static HSTREEITEM Handle(HSTREENODE node) { return reinterpret_cast<HSTREEITEM>(node); }

  // The payload of a live item, null for anything else.
  T* GetItemPt(HSTREEITEM hItem) const {
    HSTREENODE node = NodeOf(hItem);
    return node ? &node->data : nullptr;
  }
  // STVI_ROOT for a top-level item; 0 for STVI_ROOT and for what is not an item.
  HSTREEITEM GetParentItem(HSTREEITEM hItem) const {
    HSTREENODE node = NodeOf(hItem);
    if (!node) return 0;
    return node->hParent ? Handle(node->hParent) : STVI_ROOT;
  }
  // The first or last child (of STVI_ROOT: top-level item); 0 when there is none.
  HSTREEITEM GetChildItem(HSTREEITEM hItem, bool first) const {
    if (hItem == STVI_ROOT) return Handle(first ? m_hRootFirst : m_hRootLast);
    HSTREENODE node = NodeOf(hItem);
    if (!node) return 0;
    return Handle(first ? node->hChildFirst : node->hChildLast);
  }
  HSTREEITEM GetNextSiblingItem(HSTREEITEM hItem) const {
    HSTREENODE node = NodeOf(hItem);
    return node ? Handle(node->hNextSibling) : 0;
  }
  HSTREEITEM GetPrevSiblingItem(HSTREEITEM hItem) const {
    HSTREENODE node = NodeOf(hItem);
    return node ? Handle(node->hPrevSibling) : 0;
  }

 private:
  void Release(HSTREENODE node) {
    m_live.erase(node);
    OnNodeFree(node->data);
    delete node;
  }
  void FreeTopLevel() {
    for (HSTREENODE node = m_hRootFirst; node;) {
      HSTREENODE next = node->hNextSibling;
      FreeNode(node);
      node = next;
    }
    m_hRootFirst = m_hRootLast = nullptr;
  }

  IDataFreer* m_pDataFreer = nullptr;
  HSTREENODE m_hRootFirst = nullptr;
  HSTREENODE m_hRootLast = nullptr;
  std::unordered_set<HSTREENODE> m_live;  // the nodes that handles may name
};

}  // namespace KUVO
