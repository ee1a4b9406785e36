// Containers: a growable array, the string splitter built on it, and a chained hash map.
#pragma once
#include <marplo.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <new>
#include <type_traits>
#include <utility>

#include "sstring.h"

namespace KUVO {

// ---------------------------------------------------------------------------------------------
// SArray: when full it grows to max(requested, capacity + step); step = the configured growth, or
// with none, count/8 kept within 4..1024. The first storage holds max(requested, growth). When an
// allocation fails the array stays as it was and the call reports failure.
template <class T>
class SArray {
 public:
  // No storage is taken until the first element arrives; a growth of 0 means the step is computed
  // from the count at each growth.
  SArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
  explicit SArray(size_t nGrowBy) : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(nGrowBy) {}
  // Keeps the source's growth setting, then copies through Copy, which throws std::bad_alloc when
  // storage cannot be had.
  SArray(const SArray& src) : SArray(src.m_nGrowBy) { Copy(src); }
  // Takes over the source's buffer without copying elements; the source is left empty but keeps
  // its growth setting.
  SArray(SArray&& src) noexcept
      : m_pData(src.m_pData), m_nSize(src.m_nSize), m_nMaxSize(src.m_nMaxSize), m_nGrowBy(src.m_nGrowBy) {
    src.m_pData = nullptr;
    src.m_nSize = src.m_nMaxSize = 0;
  }
  SArray& operator=(const SArray& src) {
    // Copy assignment replaces the elements only; this array's own growth setting stays as it was.
    if (this != &src) Copy(src);
    return *this;
  }
  SArray& operator=(SArray&& src) noexcept {
    if (this != &src) {
      // The old elements and buffer are released before the source's buffer is taken over, so
      // nothing leaks.
      RemoveAll();
      m_pData = src.m_pData;
      m_nSize = src.m_nSize;
      m_nMaxSize = src.m_nMaxSize;
      m_nGrowBy = src.m_nGrowBy;
      src.m_pData = nullptr;
      src.m_nSize = src.m_nMaxSize = 0;
    }
    return *this;
  }
  ~SArray() { RemoveAll(); }

  size_t GetCount() const { return m_nSize; }
  size_t GetSize() const { return m_nSize; }
  size_t GetCapacity() const { return m_nMaxSize; }
  bool IsEmpty() const { return m_nSize == 0; }
  void SetGrowBy(size_t nGrowBy) { m_nGrowBy = nGrowBy; }

  // nGrowBy >= 0 also sets the configured growth. New elements are value-initialised.
  bool SetCount(size_t nNewSize, int nGrowBy = -1) {
    // A negative nGrowBy leaves the configured growth as it is.
    if (nGrowBy >= 0) m_nGrowBy = static_cast<size_t>(nGrowBy);
    // Zero frees the buffer as well, so capacity drops to 0 and the next growth follows the
    // first-storage rule.
    if (nNewSize == 0) {
      RemoveAll();
      return true;
    }
    // Shrinking destroys the tail elements but keeps the capacity.
    if (nNewSize < m_nSize) {
      for (size_t i = nNewSize; i < m_nSize; i++) m_pData[i].~T();
      m_nSize = nNewSize;
      return true;
    }
    // When GrowTo fails, neither the elements nor the count have changed.
    if (!GrowTo(nNewSize)) return false;
    for (size_t i = m_nSize; i < nNewSize; i++) new (&m_pData[i]) T();
    m_nSize = nNewSize;
    return true;
  }
  bool SetSize(size_t nNewSize, int nGrowBy = -1) { return SetCount(nNewSize, nGrowBy); }

  // Returns the index of the new element, or (size_t)-1 when no room could be had.
  size_t Add(const T& elem) {
    // GrowTo may move every element into a new block and free the old one, so elem must be copied
    // before growing.
    T copy(elem);  // elem may live inside this array
    if (!GrowTo(m_nSize + 1)) return static_cast<size_t>(-1);
    new (&m_pData[m_nSize]) T(std::move(copy));
    return m_nSize++;
  }
  size_t Add(T&& elem) {
    // As above: elem is moved out before GrowTo can relocate the storage it may live in.
    T tmp(std::move(elem));
    if (!GrowTo(m_nSize + 1)) return static_cast<size_t>(-1);
    new (&m_pData[m_nSize]) T(std::move(tmp));
    return m_nSize++;
  }
  // nIndex beyond the end appends.
  bool InsertAt(size_t nIndex, const T& elem) {
    T copy(elem);
    // Clamped first, so that an index past the end takes the append branch below.
    if (nIndex > m_nSize) nIndex = m_nSize;
    if (!GrowTo(m_nSize + 1)) return false;
    if (nIndex == m_nSize) {
      new (&m_pData[m_nSize]) T(std::move(copy));
    } else {
      // The slot past the end is raw memory, so the last element is move-constructed into it; the
      // rest shift by move-assignment from the back. Example: [a,b,c] with x inserted at 1 gives
      // slot 3 = c, slot 2 = b, slot 1 = x, so [a,x,b,c].
      new (&m_pData[m_nSize]) T(std::move(m_pData[m_nSize - 1]));
      for (size_t i = m_nSize - 1; i > nIndex; i--) m_pData[i] = std::move(m_pData[i - 1]);
      m_pData[nIndex] = std::move(copy);
    }
    m_nSize++;
    return true;
  }
  // Out-of-range parts are ignored; returns false when nIndex is past the end.
  bool RemoveAt(size_t nIndex, size_t nCount = 1) {
    if (nIndex >= m_nSize) return false;
    // Example: size 5, RemoveAt(3, 10) clamps nCount to 2.
    if (nCount > m_nSize - nIndex) nCount = m_nSize - nIndex;
    // Example: size 5, RemoveAt(1, 2) moves 3 to 1 and 4 to 2, then destroys the moved-from slots
    // 3 and 4.
    for (size_t i = nIndex; i + nCount < m_nSize; i++) m_pData[i] = std::move(m_pData[i + nCount]);
    for (size_t i = m_nSize - nCount; i < m_nSize; i++) m_pData[i].~T();
    m_nSize -= nCount;
    return true;
  }
  // Elements were built with placement new in malloc'd memory, so each is destroyed explicitly
  // before the block is freed.
  void RemoveAll() {
    for (size_t i = 0; i < m_nSize; i++) m_pData[i].~T();
    ::free(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  }

  // No range check here: nIndex must be below GetCount().
  T& operator[](size_t nIndex) { return m_pData[nIndex]; }
  const T& operator[](size_t nIndex) const { return m_pData[nIndex]; }
  T& GetAt(size_t nIndex) { return m_pData[nIndex]; }
  const T& GetAt(size_t nIndex) const { return m_pData[nIndex]; }
  T* GetData() { return m_pData; }
  const T* GetData() const { return m_pData; }

 private:
  void Copy(const SArray& src) {
    RemoveAll();
    if (src.m_nSize == 0) return;
    // Copy is reached from a constructor or an assignment, which cannot return failure, so it
    // throws; the array is already empty at that point.
    if (!GrowTo(src.m_nSize)) throw std::bad_alloc();
    for (size_t i = 0; i < src.m_nSize; i++) new (&m_pData[i]) T(src.m_pData[i]);
    m_nSize = src.m_nSize;
  }

  // Example with growth 0 and 40 of 40 used: step = 40/8 = 5, so capacity becomes 45; with 16 of
  // 16, step 2 is raised to 4, giving 20. The first storage with growth 0 is exactly the size
  // requested.
  bool GrowTo(size_t nNewSize) {
    if (nNewSize <= m_nMaxSize) return true;
    size_t nNewMax;
    if (m_pData == nullptr) {
      nNewMax = nNewSize > m_nGrowBy ? nNewSize : m_nGrowBy;
    } else {
      size_t step = m_nGrowBy;
      if (step == 0) {
        step = m_nSize / 8;
        step = step < 4 ? 4 : (step > 1024 ? 1024 : step);
      }
      nNewMax = nNewSize < m_nMaxSize + step ? m_nMaxSize + step : nNewSize;
    }
    // Guards the byte count nNewMax * sizeof(T) against wrapping around.
    if (nNewMax > SIZE_MAX / sizeof(T)) return false;
    T* p = static_cast<T*>(::malloc(nNewMax * sizeof(T)));
    if (!p) return false;
    // Each element is move-constructed into the new block and its old copy destroyed before the
    // old block is freed.
    for (size_t i = 0; i < m_nSize; i++) {
      new (&p[i]) T(std::move(m_pData[i]));
      m_pData[i].~T();
    }
    ::free(m_pData);
    m_pData = p;
    m_nMaxSize = nNewMax;
    return true;
  }

  T* m_pData;
  size_t m_nSize;
  size_t m_nMaxSize;
  size_t m_nGrowBy;
};

// Appends every non-empty run of characters between separators to `parts`; returns the number of
// elements in `parts` afterwards.
template <class String, class Char>
unsigned long SplitString(const String& str, Char sep, SArray<String>& parts) {
  const Char* p = str.c_str();
  int len = str.GetLength();
  int start = 0;
  // i runs up to len so that the last run, which has no separator after it, is still added.
  // Example: "a,,b," split on ',' adds "a" and "b".
  for (int i = 0; i <= len; i++) {
    if (i == len || p[i] == sep) {
      // Two separators in a row give i == start, so empty runs are skipped.
      if (i > start) parts.Add(String(p + start, i - start));
      start = i + 1;
    }
  }
  // The count includes any elements parts already held before the call.
  return static_cast<unsigned long>(parts.GetCount());
}

// ---------------------------------------------------------------------------------------------
// Hashing of map keys: strings by h = h * 33 + character (unsigned 32-bit; bytes of 8-bit text
// taken unsigned), integers and pointers by their bits.
template <class K, class Enable = void>
struct SHashTraits {
  static uint32_t Hash(const K& key) {
    static_assert(std::is_integral<K>::value || std::is_enum<K>::value || std::is_pointer<K>::value,
                  "SHashTraits needs a specialisation for this key type");
    uint64_t v;
    if constexpr (std::is_pointer<K>::value)
      v = reinterpret_cast<uintptr_t>(key);
    else
      v = static_cast<uint64_t>(key);
    // Folds the high half into the low half. Example: 0x200000003 gives 0x200000003 ^ 0x2,
    // truncated to 1.
    return static_cast<uint32_t>(v ^ (v >> 32));
  }
  static bool Equal(const K& a, const K& b) { return a == b; }
};

template <>
struct SHashTraits<SStringW> {
  static uint32_t Hash(const SStringW& key) {
    uint32_t h = 0;
    const wchar_t* p = key.c_str();
    // Example: L"ab" gives 97, then 97*33 + 98 = 3299; the sum wraps modulo 2^32.
    for (int i = 0, n = key.GetLength(); i < n; i++) h = h * 33 + static_cast<uint32_t>(p[i]);
    return h;
  }
  static bool Equal(const SStringW& a, const SStringW& b) { return a == b; }
};

template <>
struct SHashTraits<SStringA> {
  static uint32_t Hash(const SStringA& key) {
    uint32_t h = 0;
    const char* p = key.c_str();
    // The unsigned char cast makes bytes 0x80 and above add 128..255, so 8-bit text hashes the
    // same way on every platform.
    for (int i = 0, n = key.GetLength(); i < n; i++) h = h * 33 + static_cast<unsigned char>(p[i]);
    return h;
  }
  static bool Equal(const SStringA& a, const SStringA& b) { return a == b; }
};

// A position is really a Node pointer cast to this opaque type.
typedef struct SPositionTag* SPOSITION;

// SMap: a chained hash map. Starts with 17 bins (allocated at the first insertion), grows when the
// element count passes 2.25 x bins to the prime bin count that gives a load of 0.75, shrinks below
// 0.25 x bins (never under 17 bins). Nodes come from blocks of 10 and are given back only when the
// map is emptied. Not thread-safe.
template <class K, class V, class KTraits = SHashTraits<K>>
class SMap {
 public:
  struct CPair {
    // The key is const because it fixes the node's bin; changing it would strand the node.
    const K m_key;
    V m_value;
    CPair(const K& key) : m_key(key), m_value() {}
  };

 private:
  // pNext links either a bin chain or the free list. nHash keeps the full hash, so re-binning and
  // lookups never rehash keys. buf holds a CPair only while the node is in use.
  struct Node {
    Node* pNext;
    uint32_t nHash;
    alignas(CPair) unsigned char buf[sizeof(CPair)];
    // std::launder is needed because CPair has a const member and is rebuilt repeatedly in the
    // same storage.
    CPair* Pair() { return std::launder(reinterpret_cast<CPair*>(buf)); }
  };
  // Every node allocation starts with this header, chaining the blocks so RemoveAll can free them.
  struct Block {
    Block* pNext;
  };

 public:
  // A bin count or block size of 0 falls back to the defaults.
  explicit SMap(uint32_t nBins = 17, float fOptimalLoad = 0.75f, float fLoThreshold = 0.25f, float fHiThreshold = 2.25f,
                uint32_t nBlockSize = 10)
      : m_ppBins(nullptr),
        m_nElements(0),
        m_nBins(nBins ? nBins : 17),
        m_fOptimalLoad(fOptimalLoad),
        m_fLoThreshold(fLoThreshold),
        m_fHiThreshold(fHiThreshold),
        m_nHiRehashThreshold(0),
        m_nLoRehashThreshold(0),
        m_nLockCount(0),
        m_nBlockSize(nBlockSize ? nBlockSize : 10),
        m_pBlocks(nullptr),
        m_pFree(nullptr) {
    // With 17 bins the upper threshold is 38 (2.25 x 17, truncated) and the lower one 4, which is
    // zeroed, so a new map never shrinks.
    SetThresholds();
  }
  ~SMap() { RemoveAll(); }
  SMap(const SMap&) = delete;
  SMap& operator=(const SMap&) = delete;

  size_t GetCount() const { return m_nElements; }
  bool IsEmpty() const { return m_nElements == 0; }
  uint32_t GetHashTableSize() const { return m_nBins; }

  bool Lookup(const K& key, V& value) const {
    const Node* n = Find(key, KTraits::Hash(key));
    if (!n) return false;
    // Pair() is not const, hence the cast; the value is copied out.
    value = const_cast<Node*>(n)->Pair()->m_value;
    return true;
  }
  CPair* Lookup(const K& key) {
    Node* n = Find(key, KTraits::Hash(key));
    return n ? n->Pair() : nullptr;
  }
  const CPair* Lookup(const K& key) const { return const_cast<SMap*>(this)->Lookup(key); }

  // Stores value under key (replacing an existing value). Null when memory ran out.
  SPOSITION SetAt(const K& key, const V& value) {
    uint32_t h = KTraits::Hash(key);
    Node* n = Find(key, h);
    // A missing key gets a node whose value is default-made, then assigned below.
    if (!n) {
      n = NewNode(key, h);
      if (!n) return nullptr;
    }
    n->Pair()->m_value = value;
    // The position is the node itself, valid until that key is removed or the map is emptied;
    // re-binning relinks nodes without moving them.
    return reinterpret_cast<SPOSITION>(n);
  }
  // The value of key, default-made when absent; throws std::bad_alloc when memory ran out.
  V& operator[](const K& key) {
    uint32_t h = KTraits::Hash(key);
    Node* n = Find(key, h);
    if (!n) {
      n = NewNode(key, h);
      if (!n) throw std::bad_alloc();
    }
    return n->Pair()->m_value;
  }

  bool RemoveKey(const K& key) {
    if (!m_ppBins) return false;
    uint32_t h = KTraits::Hash(key);
    // pp holds the link that points at n, so unlinking needs no separate previous pointer.
    Node** pp = &m_ppBins[h % m_nBins];
    for (Node* n = *pp; n; pp = &n->pNext, n = n->pNext) {
      if (n->nHash == h && KTraits::Equal(n->Pair()->m_key, key)) {
        *pp = n->pNext;
        // FreeNode may re-bin the map or empty it entirely after this.
        FreeNode(n);
        return true;
      }
    }
    return false;
  }

  void RemoveAll() {
    if (m_ppBins) {
      // Only nodes in bins hold a pair; free-list nodes were destroyed when freed.
      for (uint32_t i = 0; i < m_nBins; i++)
        for (Node* n = m_ppBins[i]; n; n = n->pNext) n->Pair()->~CPair();
      ::free(m_ppBins);
      m_ppBins = nullptr;
    }
    m_nElements = 0;
    m_pFree = nullptr;
    while (m_pBlocks) {
      Block* b = m_pBlocks;
      m_pBlocks = b->pNext;
      ::free(b);
    }
    // While auto-rehash is disabled the bin count is kept, and the bins are reallocated at that
    // size on the next insertion.
    if (m_nLockCount == 0) m_nBins = PickSize(0);
    SetThresholds();
  }

  // Re-bins to nBins (0: the size that suits the present count).
  void Rehash(uint32_t nBins = 0) {
    // Example: 100 elements / 0.75 = 133, and the first listed prime not below it is 163.
    if (nBins == 0) nBins = PickSize(m_nElements);
    if (nBins == m_nBins) return;
    // With no table yet, only the size is recorded; NewNode allocates it later.
    if (!m_ppBins) {
      m_nBins = nBins;
      SetThresholds();
      return;
    }
    Node** bins = static_cast<Node**>(::calloc(nBins, sizeof(Node*)));
    // If the new table cannot be had, the old one stays in use unchanged.
    if (!bins) return;
    for (uint32_t i = 0; i < m_nBins; i++) {
      Node* n = m_ppBins[i];
      while (n) {
        Node* next = n->pNext;
        // Nodes are pushed at the head of their new bin, so order within a bin may reverse.
        uint32_t b = n->nHash % nBins;
        n->pNext = bins[b];
        bins[b] = n;
        n = next;
      }
    }
    ::free(m_ppBins);
    m_ppBins = bins;
    m_nBins = nBins;
    SetThresholds();
  }
  // Calls nest: each Disable needs its own Enable. While disabled, insertions never grow the table
  // and removals never shrink it.
  void DisableAutoRehash() { m_nLockCount++; }
  void EnableAutoRehash() {
    if (m_nLockCount) m_nLockCount--;
  }

  // Iteration in bin order: pos = GetStartPosition(); while (pos) { CPair* p = GetNext(pos); }
  SPOSITION GetStartPosition() const {
    if (!m_ppBins) return nullptr;
    for (uint32_t i = 0; i < m_nBins; i++)
      if (m_ppBins[i]) return reinterpret_cast<SPOSITION>(m_ppBins[i]);
    return nullptr;
  }
  CPair* GetNext(SPOSITION& pos) {
    Node* n = reinterpret_cast<Node*>(pos);
    // An insertion or removal may re-bin nodes, which changes the order that positions walk.
    Node* next = n->pNext;
    if (!next) {
      // The bin the current node sits in follows from its cached hash, so the scan resumes at the
      // next bin.
      for (uint32_t i = n->nHash % m_nBins + 1; i < m_nBins; i++)
        if (m_ppBins[i]) {
          next = m_ppBins[i];
          break;
        }
    }
    pos = reinterpret_cast<SPOSITION>(next);
    return n->Pair();
  }
  const CPair* GetNext(SPOSITION& pos) const { return const_cast<SMap*>(this)->GetNext(pos); }
  const K& GetKeyAt(SPOSITION pos) const { return reinterpret_cast<Node*>(pos)->Pair()->m_key; }
  V& GetValueAt(SPOSITION pos) { return reinterpret_cast<Node*>(pos)->Pair()->m_value; }

 private:
  Node* Find(const K& key, uint32_t h) const {
    if (!m_ppBins) return nullptr;
    for (Node* n = m_ppBins[h % m_nBins]; n; n = n->pNext)
      if (n->nHash == h && KTraits::Equal(n->Pair()->m_key, key)) return n;
    return nullptr;
  }

  Node* NewNode(const K& key, uint32_t h) {
    if (!m_ppBins) {
      m_ppBins = static_cast<Node**>(::calloc(m_nBins, sizeof(Node*)));
      if (!m_ppBins) return nullptr;
      // Thresholds are recomputed because Rehash may have changed m_nBins while no table existed.
      SetThresholds();
    }
    if (!m_pFree) {
      // one allocation: the block header, then the nodes; listed so they are taken in address order
      size_t hdr = (sizeof(Block) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
      Block* b = static_cast<Block*>(::malloc(hdr + sizeof(Node) * m_nBlockSize));
      if (!b) return nullptr;
      b->pNext = m_pBlocks;
      m_pBlocks = b;
      Node* nodes = reinterpret_cast<Node*>(reinterpret_cast<unsigned char*>(b) + hdr);
      // Pushing from the last node to the first leaves nodes[0] at the head of the free list.
      for (uint32_t i = m_nBlockSize; i-- > 0;) {
        nodes[i].pNext = m_pFree;
        m_pFree = &nodes[i];
      }
    }
    Node* n = m_pFree;
    new (n->buf) CPair(key);  // may throw; the node stays on the free list then
    m_pFree = n->pNext;
    n->nHash = h;
    uint32_t b = h % m_nBins;
    n->pNext = m_ppBins[b];
    m_ppBins[b] = n;
    m_nElements++;
    // Example: with 17 bins the 39th insertion passes 38; 39/0.75 = 52, giving 53 bins, an upper
    // threshold of 119 and a zeroed lower one. The returned node stays valid.
    if (m_nElements > m_nHiRehashThreshold && m_nLockCount == 0) Rehash(PickSize(m_nElements));
    return n;
  }

  void FreeNode(Node* n) {
    // The node's memory is kept on the free list for reuse, not given back.
    n->Pair()->~CPair();
    n->pNext = m_pFree;
    m_pFree = n;
    m_nElements--;
    if (m_nElements == 0) {
      // Removing the last element frees the table and every node block.
      RemoveAll();
    } else if (m_nElements < m_nLoRehashThreshold && m_nLockCount == 0) {
      // Example: 331 bins give a lower threshold of 82; dropping to 81 picks 81/0.75 = 108, so 131
      // bins.
      Rehash(PickSize(m_nElements));
    }
  }

  uint32_t PickSize(size_t nElements) const {
    static const uint32_t s_primes[] = {
        17,      23,      29,      37,       41,       53,         67,      83,      103,     131,     163,
        211,     257,     331,     409,      521,      647,        821,     1031,    1291,    1627,    2053,
        2591,    3251,    4099,    5167,     6521,     8209,       10331,   13007,   16411,   20663,   26017,
        32771,   41299,   52021,   65537,    82571,    104033,     131101,  165161,  208067,  262147,  330287,
        416147,  524309,  660563,  832291,   1048583,  1321139,    1664543, 2097169, 2642257, 3329023, 4194319,
        5284493, 6658049, 8388617, 10568993, 13316089, 4294967295u};
    float f = static_cast<float>(nElements) / m_fOptimalLoad;
    // The clamp keeps the float-to-integer conversion in range.
    uint32_t n = f >= 4294967295.0f ? 4294967295u : static_cast<uint32_t>(f);
    if (n <= 17) return 17;
    // Index 1 onward, since n already exceeds 17; the final entry is never returned, so counts
    // past 13316089 get n itself.
    for (size_t i = 1; i < sizeof(s_primes) / sizeof(s_primes[0]) - 1; i++)
      if (s_primes[i] >= n) return s_primes[i];
    return n;
  }

  void SetThresholds() {
    m_nHiRehashThreshold = static_cast<size_t>(m_fHiThreshold * m_nBins);
    m_nLoRehashThreshold = static_cast<size_t>(m_fLoThreshold * m_nBins);
    // Tables whose lower threshold would fall under 17 never shrink.
    if (m_nLoRehashThreshold < 17) m_nLoRehashThreshold = 0;
  }

  // Null until the first insertion, and again after the map is emptied.
  Node** m_ppBins;
  size_t m_nElements;
  uint32_t m_nBins;
  float m_fOptimalLoad;
  float m_fLoThreshold;
  float m_fHiThreshold;
  size_t m_nHiRehashThreshold;
  size_t m_nLoRehashThreshold;
  // How many DisableAutoRehash calls are still unmatched; nonzero blocks every automatic rehash.
  uint32_t m_nLockCount;
  uint32_t m_nBlockSize;
  Block* m_pBlocks;
  // Unused nodes from all blocks; they are reused before any new block is allocated.
  Node* m_pFree;
};

}  // namespace KUVO
