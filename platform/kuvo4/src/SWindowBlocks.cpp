#include "SWindowBlocks.h"

#include <new>
#include <vector>

namespace KUVO {
namespace internal {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;  // every block back to the checked heap: use after end shows
#else
constexpr bool kKeepBlocks = true;
#endif

// Enough for a large layout's windows; past it, blocks go back to the heap.
constexpr size_t kMaxKeptPerSize = 4096;

// The thread's cache once made, and whether it has ended (the thread ends; windows ended after
// it, by static destructors, go straight to the heap). Plain data: one look-up per use.
class BlockCache;
struct ThreadBlocks {
  BlockCache* cache;
  bool ended;
};
thread_local ThreadBlocks t_blocks = {nullptr, false};

class BlockCache {
 public:
  ~BlockCache() {
    t_blocks = {nullptr, true};
    for (Bin& bin : m_bins)
      for (void* block : bin.blocks) ::operator delete(block);
  }
  void* Take(size_t size) {
    Bin* bin = Find(size);
    if (!bin || bin->blocks.empty()) return nullptr;
    void* block = bin->blocks.back();
    bin->blocks.pop_back();
    return block;
  }
  bool Keep(void* block, size_t size) {
    Bin* bin = Find(size);
    if (!bin) {
      m_bins.push_back(Bin{size, {}});
      bin = &m_bins.back();
    }
    if (bin->blocks.size() >= kMaxKeptPerSize) return false;
    bin->blocks.push_back(block);
    return true;
  }

 private:
  struct Bin {
    size_t size;  // one window class each: a few bins per thread
    std::vector<void*> blocks;
  };
  Bin* Find(size_t size) {
    for (Bin& b : m_bins)
      if (b.size == size) return &b;
    return nullptr;
  }
  std::vector<Bin> m_bins;
};

BlockCache* Cache() {
  if (!kKeepBlocks) return nullptr;
  ThreadBlocks& blocks = t_blocks;
  if (blocks.cache || blocks.ended) return blocks.cache;
  static thread_local BlockCache cache;
  blocks.cache = &cache;
  return &cache;
}

}  // namespace

void* NewWindowBlock(size_t size) {
  if (BlockCache* cache = Cache())
    if (void* block = cache->Take(size)) return block;
  return ::operator new(size);
}

void FreeWindowBlock(void* block, size_t size) {
  if (!block) return;
  BlockCache* cache = Cache();
  if (cache && cache->Keep(block, size)) return;
  ::operator delete(block);
}

}  // namespace internal
}  // namespace KUVO
