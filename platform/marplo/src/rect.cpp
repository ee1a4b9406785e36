// Rectangle helpers. Coordinates are 32-bit; sums are done in 64 bits and clamped so that moving
// or growing a rectangle at the edges of the range never wraps around.
#include <limits.h>

#include <algorithm>

#include "internal.h"

namespace {
// The sum is taken in 64 bits and pinned to the 32-bit range. For example, a right edge of
// INT32_MAX - 10 moved by 20 gives INT32_MAX instead of wrapping to a large negative value.
LONG clamp32(int64_t v) { return LONG(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, v))); }
void zero(RECT* r) { r->left = r->top = r->right = r->bottom = 0; }
}  // namespace

extern "C" {

// A null pointer counts as empty, and so does a zero or negative width or height. For example, {5,
// 0, 5, 10} has a width of zero and is empty.
BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }

BOOL SetRect(RECT* rc, int left, int top, int right, int bottom) {
  if (!rc) return FALSE;
  rc->left = left;
  rc->top = top;
  rc->right = right;
  rc->bottom = bottom;
  return TRUE;
}

BOOL SetRectEmpty(RECT* rc) {
  if (!rc) return FALSE;
  zero(rc);
  return TRUE;
}

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Each edge is clamped on its own, so a shift that runs past the range edge narrows the rectangle
// instead of wrapping. For example, left 100, right INT32_MAX - 5 with dx 10 gives left 110, right
// INT32_MAX.
BOOL OffsetRect(RECT* rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left = clamp32(int64_t(rc->left) + dx);
  rc->right = clamp32(int64_t(rc->right) + dx);
  rc->top = clamp32(int64_t(rc->top) + dy);
  rc->bottom = clamp32(int64_t(rc->bottom) + dy);
  return TRUE;
}

// Negative dx or dy shrinks the rectangle. A large enough shrink leaves left past right or top
// past bottom, which IsRectEmpty then reports as empty.
BOOL InflateRect(RECT* rc, int dx, int dy) {
  if (!rc) return FALSE;
  rc->left = clamp32(int64_t(rc->left) - dx);
  rc->right = clamp32(int64_t(rc->right) + dx);
  rc->top = clamp32(int64_t(rc->top) - dy);
  rc->bottom = clamp32(int64_t(rc->bottom) + dy);
  return TRUE;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  // Edges that only touch do not overlap, because right and bottom are exclusive. For example, a
  // ending at x 10 and b starting at x 10 gives a zeroed dst and FALSE. A null a or b is caught by
  // IsRectEmpty.
  if (IsRectEmpty(a) || IsRectEmpty(b) || a->left >= b->right || b->left >= a->right || a->top >= b->bottom ||
      b->top >= a->bottom) {
    zero(dst);
    return FALSE;
  }
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  *dst = r;
  return TRUE;
}

// An empty input is ignored rather than treated as a point at the origin. For example, {0,0,0,0}
// with {2,2,5,5} gives {2,2,5,5}.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    zero(dst);
    return FALSE;
  }
  if (ea) {
    *dst = *b;
    return TRUE;
  }
  if (eb) {
    *dst = *a;
    return TRUE;
  }
  RECT r{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
         std::max(a->bottom, b->bottom)};
  *dst = r;
  return TRUE;
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst) return FALSE;
  if (IsRectEmpty(a)) {
    zero(dst);
    return FALSE;
  }
  RECT r = *a, cut;
  // A null b or no overlap leaves a whole. For example, a {0,0,10,10} minus b {5,-5,20,20} gives
  // cut {5,0,10,10}. That cut spans the full height and touches the right side, so the result is
  // {0,0,5,10}.
  if (b && IntersectRect(&cut, a, b)) {
    if (EqualRect(&cut, a)) {
      zero(dst);
      return FALSE;
    }
    // Only a cut spanning a whole side leaves a rectangle; anything else leaves `a` unchanged.
    if (cut.top == r.top && cut.bottom == r.bottom) {
      if (cut.left == r.left)
        r.left = cut.right;
      else if (cut.right == r.right)
        r.right = cut.left;
    } else if (cut.left == r.left && cut.right == r.right) {
      if (cut.top == r.top)
        r.top = cut.bottom;
      else if (cut.bottom == r.bottom)
        r.bottom = cut.top;
    }
  }
  *dst = r;
  return TRUE;
}

BOOL PtInRect(const RECT* rc, POINT pt) {
  // Right and bottom are exclusive, so the point (right, top) is outside.
  return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}

}  // extern "C"
