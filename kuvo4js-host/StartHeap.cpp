#include "StartHeap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace KUVO {

namespace {
// glibc's defaults, restored once the reservation is made.
const int kDefaultTopPad = 128 * 1024;
const int kDefaultMmapThreshold = 128 * 1024;
}  // namespace

// Registering the script module and making the engine's context grow the heap a page at a time, and
// on a virtual machine each first touch of a page is a fault costing tens of microseconds, about
// thirty times what the kernel takes to fill a page when asked for a whole range. So the top of
// the heap is grown once by what start-up uses anyway and filled with one call.
void ReserveStartHeap(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  struct mallinfo2 before = mallinfo2();
  // A block just larger than the free top makes malloc grow the heap by the block and the pad; it
  // must not be big enough to be mapped on its own instead.
  size_t block = before.keepcost + page;
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(block + bytes + page));
  mallopt(M_TOP_PAD, static_cast<int>(bytes));
  void* p = malloc(block);
  free(p);  // merges back into the top of the heap, kept by the launcher's trim threshold
  mallopt(M_TOP_PAD, kDefaultTopPad);
  mallopt(M_MMAP_THRESHOLD, kDefaultMmapThreshold);
  if (!p) return;
  uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
  uintptr_t start = (end - mallinfo2().keepcost) & ~(page - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

}  // namespace KUVO
