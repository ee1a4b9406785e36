// Memory for window objects: a layout makes and ends windows by the thousand, so the blocks of
// ended windows are kept per thread and size and handed to the next windows of that size.
#pragma once
#include <cstddef>

namespace KUVO {
namespace internal {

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

  // One of the kept blocks (there is one).
  void* Take() {
    FreeBlock* b = head;
    head = b->next;
    count--;
    return b;
  }
  // Keeps `block` when there is room for it.
  bool Keep(void* block) {
    if (count >= kMaxKeptPerSize) return false;
    FreeBlock* b = static_cast<FreeBlock*>(block);
    b->next = head;
    head = b;
    count++;
    return true;
  }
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
extern __thread ThreadBlocks t_blocks __attribute__((tls_model("initial-exec"), visibility("hidden")));

// The rest of NewWindowBlock and FreeWindowBlock: the other bins, the first block kept, the heap.
void* NewWindowBlockElsewhere(size_t size);
void FreeWindowBlockElsewhere(void* block, size_t size);

// The size the thread made or ended last (the first bin's) is served here, without a call.
inline void* NewWindowBlock(size_t size) {
  if (kKeepBlocks)
    if (Bins* kept = t_blocks.bins) {
      Bin& first = kept->bins[0];
      if (first.size == size && first.head) return first.Take();
    }
  return NewWindowBlockElsewhere(size);
}

inline void FreeWindowBlock(void* block, size_t size) {
  if (kKeepBlocks && block)
    if (Bins* kept = t_blocks.bins) {
      Bin& first = kept->bins[0];  // a bin's size is never below a link's
      if (first.size == size && first.Keep(block)) return;
    }
  FreeWindowBlockElsewhere(block, size);
}

}  // namespace internal
}  // namespace KUVO
