#include "SWindowBlocks.h"

#include <new>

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
// One window class each; sizes past these go straight to the heap.
constexpr size_t kBins = 16;

// A kept block holds the link to the next one of its size.
struct FreeBlock {
  FreeBlock* next;
};
struct Bin {
  size_t size;
  FreeBlock* head;
  size_t count;
};

// The thread's kept blocks. The bins live in an object of the thread made on the first kept
// block; the thread's own block holds only where they are and whether they have ended (the thread
// ends; windows ended after it, by static destructors, go straight to the heap): plain data, read
// without a guard or a look-up of the library's storage.
struct Bins {
  Bin bins[kBins] = {};  // bins[0] is read before any is used: a size no window has
  size_t used = 0;
  ~Bins();
};
struct ThreadBlocks {
  Bins* bins;
  bool ended;
};
__attribute__((tls_model("initial-exec"))) thread_local ThreadBlocks t_blocks = {nullptr, false};

Bins::~Bins() {
  t_blocks = {nullptr, true};
  for (size_t i = 0; i < used; i++)
    for (FreeBlock* b = bins[i].head; b;) {
      FreeBlock* next = b->next;
      ::operator delete(b);
      b = next;
    }
}

Bin* FindBin(Bins& kept, size_t size) {
  for (size_t i = 0; i < kept.used; i++)
    if (kept.bins[i].size == size) return &kept.bins[i];
  return nullptr;
}

// The bin of the size for a block to keep, made when there is room; null otherwise.
Bin* BinToKeep(size_t size) {
  ThreadBlocks& tb = t_blocks;
  if (!tb.bins) {
    if (tb.ended) return nullptr;
    static thread_local Bins bins;
    tb.bins = &bins;
  }
  Bins& kept = *tb.bins;
  if (kept.used && kept.bins[0].size == size) return &kept.bins[0];
  if (Bin* bin = FindBin(kept, size)) return bin;
  if (kept.used == kBins) return nullptr;
  Bin* bin = &kept.bins[kept.used++];
  *bin = Bin{size, nullptr, 0};
  return bin;
}

}  // namespace

void* NewWindowBlock(size_t size) {
  if (kKeepBlocks)
    if (Bins* kept = t_blocks.bins) {
      // The last window's size is mostly the first bin's.
      Bin* bin = kept->bins[0].size == size ? &kept->bins[0] : FindBin(*kept, size);
      if (bin && bin->head) {
        FreeBlock* b = bin->head;
        bin->head = b->next;
        bin->count--;
        return b;
      }
    }
  return ::operator new(size);
}

void FreeWindowBlock(void* block, size_t size) {
  if (!block) return;
  if (kKeepBlocks && size >= sizeof(FreeBlock)) {
    Bin* bin = BinToKeep(size);
    if (bin && bin->count < kMaxKeptPerSize) {
      FreeBlock* b = static_cast<FreeBlock*>(block);
      b->next = bin->head;
      bin->head = b;
      bin->count++;
      return;
    }
  }
  ::operator delete(block);
}

}  // namespace internal
}  // namespace KUVO
