/*
 * Table-driven tests of the marplo rectangle helpers: emptiness and point tests, intersection,
 * union and subtraction, and offset and inflate arithmetic that is expected to clamp at the LONG
 * limits instead of wrapping. Each row is run through the function under test and compared with
 * EqualRect, and str prints the actual rectangle when a row fails. Most helpers answer FALSE for a
 * null pointer, but IsRectEmpty treats a null rectangle as empty.
 */
#include <gtest/gtest.h>
#include <limits.h>

#include "marplo.h"

namespace {

// Arguments follow the RECT field order, left, top, right, bottom, so table rows read like the
// struct.
RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }
// Equality goes through EqualRect itself, so every table comparison also exercises it.
bool same(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }
// Formats as (left,top,right,bottom), e.g. R(4,0,10,10) prints "(4,0,10,10)", for failure
// messages.
std::string str(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

TEST(Rect, EmptinessAndPoints) {
  struct Case {
    RECT rc;
    BOOL empty;
  };
  // A rectangle is empty when right <= left or bottom <= top; the full-range row has a width that
  // does not fit in an int and must still count as non-empty.
  const Case cases[] = {{R(0, 0, 1, 1), FALSE},
                        {R(0, 0, 0, 5), TRUE},
                        {R(5, 0, 4, 5), TRUE},
                        {R(0, 5, 5, 5), TRUE},
                        {R(INT_MIN, INT_MIN, INT_MAX, INT_MAX), FALSE}};
  for (const auto& c : cases) EXPECT_EQ(IsRectEmpty(&c.rc), c.empty) << str(c.rc);
  // Null is the one input where the expected answer is TRUE rather than FALSE.
  EXPECT_TRUE(IsRectEmpty(nullptr));
  RECT r = R(0, 0, 10, 10);
  EXPECT_TRUE(PtInRect(&r, POINT{0, 0}));
  EXPECT_FALSE(PtInRect(&r, POINT{10, 5}));  // right and bottom edges are outside
  EXPECT_FALSE(PtInRect(&r, POINT{5, 10}));
  EXPECT_FALSE(PtInRect(nullptr, POINT{0, 0}));
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(CopyRect(&r, nullptr));
  EXPECT_FALSE(EqualRect(&r, nullptr));
}

TEST(Rect, SetOperations) {
  enum Op { Intersect, Union, Subtract };
  struct Case {
    const char* name;
    Op op;
    RECT a, b;
    BOOL ok;
    RECT out;
  };
  const LONG MX = INT_MAX, MN = INT_MIN;
  // Edges are half-open, so rectangles that share only x = 10 do not meet. A failed intersection,
  // union or subtraction is expected to write an all-zero rectangle. Union skips an empty operand.
  // Subtract only shrinks a when b covers a whole side strip; for example b spanning x -5..4 over
  // the full height moves a's left edge to 4, while a hole or a corner leaves a unchanged and
  // still returns TRUE.
  const Case cases[] = {
      {"overlap", Intersect, R(0, 0, 10, 10), R(5, 5, 15, 15), TRUE, R(5, 5, 10, 10)},
      {"touching edges do not meet", Intersect, R(0, 0, 10, 10), R(10, 0, 20, 10), FALSE, R(0, 0, 0, 0)},
      {"disjoint", Intersect, R(0, 0, 1, 1), R(5, 5, 6, 6), FALSE, R(0, 0, 0, 0)},
      {"with empty", Intersect, R(0, 0, 10, 10), R(3, 3, 3, 8), FALSE, R(0, 0, 0, 0)},
      {"full range", Intersect, R(MN, MN, MX, MX), R(-1, -1, 1, 1), TRUE, R(-1, -1, 1, 1)},
      {"union box", Union, R(0, 0, 1, 1), R(5, 5, 6, 6), TRUE, R(0, 0, 6, 6)},
      {"union ignores empty", Union, R(-50, -50, -50, 100), R(1, 2, 3, 4), TRUE, R(1, 2, 3, 4)},
      {"union of empties", Union, R(0, 0, 0, 0), R(4, 4, 2, 2), FALSE, R(0, 0, 0, 0)},
      {"union at limits", Union, R(MN, 0, 0, 1), R(0, 0, MX, 1), TRUE, R(MN, 0, MX, 1)},
      {"cut left strip", Subtract, R(0, 0, 10, 10), R(-5, -5, 4, 15), TRUE, R(4, 0, 10, 10)},
      {"cut bottom strip", Subtract, R(0, 0, 10, 10), R(-1, 6, 11, 20), TRUE, R(0, 0, 10, 6)},
      {"hole leaves a unchanged", Subtract, R(0, 0, 10, 10), R(2, 2, 4, 4), TRUE, R(0, 0, 10, 10)},
      {"corner leaves a unchanged", Subtract, R(0, 0, 10, 10), R(5, 5, 20, 20), TRUE, R(0, 0, 10, 10)},
      {"covered entirely", Subtract, R(0, 0, 10, 10), R(-1, -1, 11, 11), FALSE, R(0, 0, 0, 0)},
      {"from empty", Subtract, R(0, 0, 0, 10), R(0, 0, 1, 1), FALSE, R(0, 0, 0, 0)},
      {"nothing shared", Subtract, R(0, 0, 10, 10), R(20, 20, 30, 30), TRUE, R(0, 0, 10, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The non-zero preset means a function that returns without writing out fails the comparison,
    // even in the rows that expect zeros.
    RECT out = R(7, 7, 7, 7);
    BOOL ok = c.op == Intersect ? IntersectRect(&out, &c.a, &c.b)
              : c.op == Union   ? UnionRect(&out, &c.a, &c.b)
                                : SubtractRect(&out, &c.a, &c.b);
    EXPECT_EQ(ok, c.ok);
    EXPECT_TRUE(same(out, c.out)) << str(out);
  }
}

TEST(Rect, ArithmeticClampsAtTheIntegerLimits) {
  enum Op { Offset, Inflate };
  struct Case {
    const char* name;
    Op op;
    RECT in;
    int dx, dy;
    RECT out;
  };
  const LONG MX = INT_MAX, MN = INT_MIN;
  // Clamping examples: MX-5 plus 10 saturates at MX; MN+1 minus 5 stops at MN. Inflate subtracts
  // dx from left and adds it to right, so deflating the full range by MN gives left MN-MN = 0 and
  // right MX+MN = -1.
  const Case cases[] = {
      {"offset plain", Offset, R(1, 2, 3, 4), 10, -10, R(11, -8, 13, -6)},
      {"offset past max", Offset, R(0, 0, MX - 5, 10), 10, 0, R(10, 0, MX, 10)},
      {"offset past min", Offset, R(MN + 1, MN + 1, 0, 0), -5, MN, R(MN, MN, -5, MN)},
      {"inflate plain", Inflate, R(10, 10, 20, 20), 2, 3, R(8, 7, 22, 23)},
      {"deflate", Inflate, R(10, 10, 20, 20), -2, -2, R(12, 12, 18, 18)},
      {"inflate at limits", Inflate, R(MN, MN, MX, MX), MX, MX, R(MN, MN, MX, MX)},
      {"deflate at limits", Inflate, R(MN, MN, MX, MX), MN, MN, R(0, 0, -1, -1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT r = c.in;
    // Both helpers return TRUE for any non-null rectangle, including at the limits.
    EXPECT_TRUE(c.op == Offset ? OffsetRect(&r, c.dx, c.dy) : InflateRect(&r, c.dx, c.dy));
    EXPECT_TRUE(same(r, c.out)) << str(r);
  }
  EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
  EXPECT_FALSE(InflateRect(nullptr, 1, 1));
}

}  // namespace
