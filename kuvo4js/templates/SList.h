// SList: a doubly linked list whose nodes come from blocks of the framework heap. Nodes are taken
// a block (nBlockSize nodes) at a time, unlinked nodes go to a free chain and are reused first, and
// every block goes back to the heap once the list is empty again, so a list that fills and empties
// often allocates rarely and an empty list holds no memory.
//
// A position is a node's address: valid from the call that added the element until the element is
// removed. Positions of other elements stay valid while one is removed.
#pragma once
#include <nollia4/smem.h>
#include <stddef.h>

#include <new>
#include <utility>

namespace KUVO {

typedef struct __SLISTPOSITION* SPOSITION;

template <class T>
class SList {
 public:
  explicit SList(int nBlockSize = 10) : m_nBlockSize(nBlockSize > 0 ? nBlockSize : 10) {}
  ~SList() { RemoveAll(); }
  SList(const SList&) = delete;
  SList& operator=(const SList&) = delete;

  int GetCount() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  SPOSITION GetHeadPosition() const { return Pos(m_pNodeHead); }
  SPOSITION GetTailPosition() const { return Pos(m_pNodeTail); }
  T& GetHead() { return m_pNodeHead->data; }
  T& GetTail() { return m_pNodeTail->data; }

  // The element at `pos`; the walking forms move `pos` to its neighbour (NULL past the end).
  T& GetAt(SPOSITION pos) { return NodeOf(pos)->data; }
  const T& GetAt(SPOSITION pos) const { return NodeOf(pos)->data; }
  T& GetNext(SPOSITION& pos) const {
    Node* node = NodeOf(pos);
    pos = Pos(node->pNext);
    return node->data;
  }
  T& GetPrev(SPOSITION& pos) const {
    Node* node = NodeOf(pos);
    pos = Pos(node->pPrev);
    return node->data;
  }
  SPOSITION Next(SPOSITION pos) const { return Pos(NodeOf(pos)->pNext); }
  SPOSITION Prev(SPOSITION pos) const { return Pos(NodeOf(pos)->pPrev); }

  // The adding forms answer the new element's position, NULL when the heap has no room (the list
  // is then unchanged).
  SPOSITION AddHead(const T& v) { return Link(nullptr, m_pNodeHead, v); }
  SPOSITION AddTail(const T& v) { return Link(m_pNodeTail, nullptr, v); }
  SPOSITION InsertBefore(SPOSITION pos, const T& v) {
    if (!pos) return AddHead(v);
    Node* at = NodeOf(pos);
    return Link(at->pPrev, at, v);
  }
  SPOSITION InsertAfter(SPOSITION pos, const T& v) {
    if (!pos) return AddTail(v);
    Node* at = NodeOf(pos);
    return Link(at, at->pNext, v);
  }

  // The first position holding `v` after `startAfter` (from the head when NULL); NULL if none.
  SPOSITION Find(const T& v, SPOSITION startAfter = nullptr) const {
    Node* node = startAfter ? NodeOf(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
      if (node->data == v) return Pos(node);
    return nullptr;
  }
  // The position of the element at index `i` from the head; NULL when out of range.
  SPOSITION FindIndex(int i) const {
    if (i < 0 || i >= m_nCount) return nullptr;
    Node* node = m_pNodeHead;
    while (i-- > 0) node = node->pNext;
    return Pos(node);
  }

  void RemoveAt(SPOSITION pos) {
    Node* node = NodeOf(pos);
    if (node->pPrev)
      node->pPrev->pNext = node->pNext;
    else
      m_pNodeHead = node->pNext;
    if (node->pNext)
      node->pNext->pPrev = node->pPrev;
    else
      m_pNodeTail = node->pPrev;
    FreeNode(node);
  }
  T RemoveHead() {
    T v = std::move(m_pNodeHead->data);
    RemoveAt(Pos(m_pNodeHead));
    return v;
  }
  T RemoveTail() {
    T v = std::move(m_pNodeTail->data);
    RemoveAt(Pos(m_pNodeTail));
    return v;
  }

  // Destroys every element and gives every block back.
  void RemoveAll() {
    for (Node* node = m_pNodeHead; node; node = node->pNext) node->data.~T();
    m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
    m_nCount = 0;
    FreeBlocks();
  }

  // Blocks held now (for tests and diagnostics).
  int GetBlockCount() const {
    int n = 0;
    for (Block* b = m_pBlocks; b; b = b->pNext) n++;
    return n;
  }

 private:
  struct Node {
    Node* pNext;
    Node* pPrev;
    T data;
  };
  // A block: this header, then m_nBlockSize nodes.
  struct Block {
    Block* pNext;
    Node* Nodes() { return reinterpret_cast<Node*>(reinterpret_cast<char*>(this) + kHeader); }
  };
  static constexpr size_t kHeader = (sizeof(Block) + alignof(Node) - 1) / alignof(Node) * alignof(Node);

  static SPOSITION Pos(Node* node) { return reinterpret_cast<SPOSITION>(node); }
  static Node* NodeOf(SPOSITION pos) { return reinterpret_cast<Node*>(pos); }

  SPOSITION Link(Node* prev, Node* next, const T& v) {
    if (!m_pNodeFree && !AddBlock()) return nullptr;
    Node* node = m_pNodeFree;
    m_pNodeFree = node->pNext;
    new (&node->data) T(v);
    node->pPrev = prev;
    node->pNext = next;
    if (prev)
      prev->pNext = node;
    else
      m_pNodeHead = node;
    if (next)
      next->pPrev = node;
    else
      m_pNodeTail = node;
    m_nCount++;
    return Pos(node);
  }

  // Chains a new block's nodes onto the free list.
  bool AddBlock() {
    void* mem = kuvo_mem_wrapper::KuvoMalloc(kHeader + sizeof(Node) * m_nBlockSize);
    if (!mem) return false;
    Block* block = static_cast<Block*>(mem);
    block->pNext = m_pBlocks;
    m_pBlocks = block;
    Node* nodes = block->Nodes();
    for (int i = m_nBlockSize - 1; i >= 0; i--) {
      nodes[i].pNext = m_pNodeFree;
      m_pNodeFree = &nodes[i];
    }
    return true;
  }

  void FreeNode(Node* node) {
    node->data.~T();
    node->pNext = m_pNodeFree;
    m_pNodeFree = node;
    if (--m_nCount == 0) {
      m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
      FreeBlocks();
    }
  }

  void FreeBlocks() {
    Block* block = m_pBlocks;
    m_pBlocks = nullptr;
    while (block) {
      Block* next = block->pNext;
      kuvo_mem_wrapper::KuvoFree(block);
      block = next;
    }
  }

  Node* m_pNodeHead = nullptr;
  Node* m_pNodeTail = nullptr;
  int m_nCount = 0;
  Block* m_pBlocks = nullptr;
  Node* m_pNodeFree = nullptr;
  int m_nBlockSize;
};

}  // namespace KUVO
