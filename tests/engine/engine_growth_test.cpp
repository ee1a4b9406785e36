// The engine's growable arrays keep their sizes within an int. Reaching most of the limits takes
// gigabytes; a char range (the set of code points a regular expression's class stands for) takes its
// allocator as a parameter, so a range can be given a size near its limit without the memory, and
// asked to grow: the allocator records what it was asked for and gives nothing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

extern "C" {
#include "libunicode.h"
}

namespace {

struct Asked {
  size_t bytes = 0;  // of the last request; 0 when none was made
};

void* RecordingRealloc(void* opaque, void*, size_t size) {
  static_cast<Asked*>(opaque)->bytes = size;
  return nullptr;
}

}  // namespace

// Half as much again, as long as the count and its bytes fit an int (536,870,911 points of 4 bytes):
// so the lengths that the range operations add up (two ranges' lengths, a length plus 2) stay ints.
TEST(EngineGrowth, CharRangesGrowWithinTheirIntSize) {
  const int kMostPoints = INT32_MAX / 4;
  struct Case {
    const char* what;
    int size, wanted;
    size_t bytesAsked;  // 0: refused before asking
  } cases[] = {
      {"half as much again", 1000, 1001, 1500 * 4},
      {"what is asked, when more than half as much again", 1000, 5000, 5000 * 4},
      {"half as much again would pass the limit: the limit", 400000000, 400000001, size_t{kMostPoints} * 4},
      {"the limit itself", 10, kMostPoints, size_t{kMostPoints} * 4},
      {"beyond the limit", 10, kMostPoints + 1, 0},
      {"a size whose half again overflows an int", 1500000000, 1500000001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Asked asked;
    CharRange cr;
    cr_init(&cr, &asked, RecordingRealloc);
    cr.size = c.size;  // never allocated: the allocator gives nothing, so nothing is written
    EXPECT_EQ(cr_realloc(&cr, c.wanted), -1);
    EXPECT_EQ(asked.bytes, c.bytesAsked);
    EXPECT_EQ(cr.size, c.size);
  }
}
