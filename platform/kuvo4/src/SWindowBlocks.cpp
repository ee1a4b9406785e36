#include "SWindowBlocks.h"

#include <new>

namespace KUVO {
namespace internal {

__thread ThreadBlocks t_blocks = {nullptr, false};

Bins::~Bins() {
  t_blocks = {nullptr, true};
  for (size_t i = 0; i < used; i++)
    for (FreeBlock* b = bins[i].head; b;) {
      FreeBlock* next = b->next;
      ::operator delete(b);
      b = next;
    }
}

namespace {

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

void* NewWindowBlockElsewhere(size_t size) {
  if (kKeepBlocks)
    if (Bins* kept = t_blocks.bins) {
      // The last window's size is mostly the first bin's.
      Bin* bin = kept->bins[0].size == size ? &kept->bins[0] : FindBin(*kept, size);
      if (bin && bin->head) return bin->Take();
    }
  return ::operator new(size);
}

void FreeWindowBlockElsewhere(void* block, size_t size) {
  if (!block) return;
  if (kKeepBlocks && size >= sizeof(FreeBlock)) {
    Bin* bin = BinToKeep(size);
    if (bin && bin->Keep(block)) return;
  }
  ::operator delete(block);
}

}  // namespace internal
}  // namespace KUVO
