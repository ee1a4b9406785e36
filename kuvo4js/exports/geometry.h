// Point, size and rectangle value classes with the rectangle arithmetic that scripts reach through
// CPoint, CSize and CRect. Field arithmetic wraps in 32 bits, as the fields themselves do.
#pragma once

#include <marplo.h>

#include <cstdint>

namespace KUVO {

namespace geom {
// Two's-complement wrap without signed-overflow UB.
inline LONG Add(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
// Wraps like Add: Sub(INT_MIN, 1) gives INT_MAX.
inline LONG Sub(LONG a, LONG b) { return static_cast<LONG>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline LONG Min(LONG a, LONG b) { return a < b ? a : b; }
inline LONG Max(LONG a, LONG b) { return a > b ? a : b; }
}  // namespace geom

// A POINT with constructors and comparison, usable wherever the platform takes a POINT.
class CPoint : public tagPOINT {
 public:
  CPoint() {
    x = 0;
    y = 0;
  }
  CPoint(int initX, int initY) {
    x = initX;
    y = initY;
  }
  CPoint(const POINT& pt) {
    x = pt.x;
    y = pt.y;
  }

  // Moves by dx and dy, with 32-bit wrap.
  void Offset(int dx, int dy) {
    x = geom::Add(x, dx);
    y = geom::Add(y, dy);
  }
  bool operator==(const POINT& pt) const { return x == pt.x && y == pt.y; }
  bool operator!=(const POINT& pt) const { return !(*this == pt); }
};

class CSize : public tagSIZE {
 public:
  CSize() {
    cx = 0;
    cy = 0;
  }
  CSize(int initCX, int initCY) {
    cx = initCX;
    cy = initCY;
  }
  CSize(const SIZE& sz) {
    cx = sz.cx;
    cy = sz.cy;
  }

  bool operator==(const SIZE& sz) const { return cx == sz.cx && cy == sz.cy; }
  bool operator!=(const SIZE& sz) const { return !(*this == sz); }
};

// A RECT held as left, top, right, bottom; right and bottom are the first coordinates outside it,
// as PtInRect shows.
class CRect : public tagRECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CRect(const RECT& rc) {
    left = rc.left;
    top = rc.top;
    right = rc.right;
    bottom = rc.bottom;
  }
  // A corner plus a size: corner (2,3) with size (4,5) gives (2,3,6,8).
  CRect(const POINT& pt, const SIZE& sz) {
    left = pt.x;
    top = pt.y;
    right = geom::Add(pt.x, sz.cx);
    bottom = geom::Add(pt.y, sz.cy);
  }

  // Can be negative for an inverted rectangle: left 10 and right 4 give -6.
  int Width() const { return geom::Sub(right, left); }
  int Height() const { return geom::Sub(bottom, top); }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // The sums wrap in 32 bits; the division truncates toward zero.
  CPoint CenterPoint() const { return CPoint(geom::Add(left, right) / 2, geom::Add(top, bottom) / 2); }

  // The test is half-open: for (0,0,10,10) the point (9,9) is inside and (10,5) is not.
  int PtInRect(POINT pt) const { return left <= pt.x && pt.x < right && top <= pt.y && pt.y < bottom ? 1 : 0; }
  int IsRectEmpty() const { return ::IsRectEmpty(this) ? 1 : 0; }
  // True only when all four fields are zero; (5,5,5,5) is empty but not null.
  bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // A null pointer compares unequal.
  bool EqualRect(const RECT* rc) const {
    return rc && left == rc->left && top == rc->top && right == rc->right && bottom == rc->bottom;
  }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  // Empty in place: the top-left corner stays where it is.
  void SetRectEmpty() {
    right = left;
    bottom = top;
  }

  // Positive amounts push each edge outward; negative ones pull it in.
  void InflateRect(int l, int t, int r, int b) {
    left = geom::Sub(left, l);
    top = geom::Sub(top, t);
    right = geom::Add(right, r);
    bottom = geom::Add(bottom, b);
  }
  // The reverse of InflateRect for the same amounts.
  void DeflateRect(int l, int t, int r, int b) {
    left = geom::Add(left, l);
    top = geom::Add(top, t);
    right = geom::Sub(right, r);
    bottom = geom::Sub(bottom, b);
  }
  void OffsetRect(int dx, int dy) {
    left = geom::Add(left, dx);
    right = geom::Add(right, dx);
    top = geom::Add(top, dy);
    bottom = geom::Add(bottom, dy);
  }
  // Right is set first, from the width before left changes: (10,0,30,5) moved to x 100 becomes
  // (100,0,120,5).
  void MoveToX(int x) {
    right = geom::Add(x, Width());
    left = x;
  }
  void MoveToY(int y) {
    bottom = geom::Add(y, Height());
    top = y;
  }
  void MoveToXY(int x, int y) {
    MoveToX(x);
    MoveToY(y);
  }

  // a and b may be this rectangle: both are read in full before anything is written.
  int IntersectRect(const RECT* a, const RECT* b) {
    if (!a || !b) return 0;
    const RECT ra = *a, rb = *b;
    if (::IsRectEmpty(&ra) || ::IsRectEmpty(&rb) || !Overlap(ra, rb)) {
      SetRectEmpty();
      return 0;
    }
    // (0,0,10,10) with (5,5,20,20) gives (5,5,10,10). (0,0,10,10) with (10,0,20,10) only touches,
    // so the result is empty and 0.
    left = geom::Max(ra.left, rb.left);
    right = geom::Min(ra.right, rb.right);
    top = geom::Max(ra.top, rb.top);
    bottom = geom::Min(ra.bottom, rb.bottom);
    return 1;
  }

  int UnionRect(const RECT* a, const RECT* b) {
    if (!a || !b) return 0;
    const RECT ra = *a, rb = *b;
    const bool ea = ::IsRectEmpty(&ra), eb = ::IsRectEmpty(&rb);
    // An empty input takes no part: the result is the other rectangle as it stands, and 0 comes
    // only when both are empty.
    if (ea && eb) {
      SetRectEmpty();
      return 0;
    }
    if (ea) {
      Assign(rb);
      return 1;
    }
    if (eb) {
      Assign(ra);
      return 1;
    }
    // (0,0,10,10) with (20,20,30,30) gives (0,0,30,30), which covers the gap between them.
    left = geom::Min(ra.left, rb.left);
    right = geom::Max(ra.right, rb.right);
    top = geom::Min(ra.top, rb.top);
    bottom = geom::Max(ra.bottom, rb.bottom);
    return 1;
  }

  // a with the part that b covers cut away, where what is left is still a rectangle. A null a is
  // empty; a null b covers nothing.
  int SubtractRect(const RECT* a, const RECT* b) {
    if (!a || ::IsRectEmpty(a)) {
      SetRectEmpty();
      return 0;
    }
    const RECT ra = *a;
    if (!b || ::IsRectEmpty(b) || !Overlap(ra, *b)) {
      Assign(ra);
      return 1;
    }
    const RECT rb = *b;
    // A b that covers all of a leaves nothing: the result is empty and 0.
    if (rb.left <= ra.left && rb.top <= ra.top && rb.right >= ra.right && rb.bottom >= ra.bottom) {
      SetRectEmpty();
      return 0;
    }
    Assign(ra);
    // Only a b that spans the full height or full width of a and covers one of its edges moves
    // that edge. A b inside a, or over a corner, leaves a unchanged. Example: a (0,0,10,10) and b
    // (-5,-5,4,20) give (4,0,10,10).
    if (rb.top <= ra.top && rb.bottom >= ra.bottom) {
      if (rb.left <= ra.left)
        left = rb.right;
      else if (rb.right >= ra.right)
        right = rb.left;
    } else if (rb.left <= ra.left && rb.right >= ra.right) {
      if (rb.top <= ra.top)
        top = rb.bottom;
      else if (rb.bottom >= ra.bottom)
        bottom = rb.top;
    }
    return 1;
  }

  bool operator==(const RECT& rc) const { return EqualRect(&rc); }
  bool operator!=(const RECT& rc) const { return !EqualRect(&rc); }
  // Lets a CRect go straight to calls that take RECT*.
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }

 private:
  // Rectangles that only touch do not overlap.
  static bool Overlap(const RECT& a, const RECT& b) {
    // (0,0,10,10) and (10,0,20,10) share only an edge, so they do not overlap.
    return !(a.left >= b.right || b.left >= a.right || a.top >= b.bottom || b.top >= a.bottom);
  }
  void Assign(const RECT& rc) {
    left = rc.left;
    top = rc.top;
    right = rc.right;
    bottom = rc.bottom;
  }
};

}  // namespace KUVO
