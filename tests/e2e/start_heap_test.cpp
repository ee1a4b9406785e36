// The launcher's start-up heap: grown once, filled, and start-up's allocations fit in it.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "StartHeap.h"

namespace {

const size_t kBytes = 256 << 10;

TEST(StartHeap, GrowsTheHeapOnceAndFillsIt) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator does not use this heap";
#endif
  mallopt(M_TRIM_THRESHOLD, 32 << 20);  // as the launcher: the freed top is kept
  KUVO::ReserveStartHeap(kBytes);
  char* end = static_cast<char*>(sbrk(0));
  size_t top = mallinfo2().keepcost;
  ASSERT_GE(top, kBytes);

  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(end - top) + page - 1) & ~(page - 1));
  std::vector<unsigned char> resident(static_cast<size_t>(end - start) / page);
  ASSERT_EQ(0, mincore(start, static_cast<size_t>(end - start), resident.data()));
  size_t missing = 0;
  for (unsigned char r : resident) missing += (r & 1) ? 0 : 1;
  EXPECT_EQ(0u, missing) << "of " << resident.size() << " pages";

  // Small blocks up to the reserved size come from it without growing the heap again.
  std::vector<void*> blocks;
  for (size_t used = 0; used + 2048 < kBytes; used += 1024) blocks.push_back(malloc(1000));
  EXPECT_EQ(end, sbrk(0));
  // The usual threshold is back: a block above it is mapped on its own, not cut from the heap.
  void* large = malloc(200 << 10);
  EXPECT_TRUE(large < static_cast<void*>(start) || large >= static_cast<void*>(end));
  free(large);
  for (void* b : blocks) free(b);
}

}  // namespace
