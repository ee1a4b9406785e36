// Coordinates are ints whatever a layout, a script or an adapter gives, and a rectangle may span
// the whole int range: sums and spans are computed wider and stay at the range's ends.
#pragma once
#include <marplo.h>

#include <climits>
#include <cstdint>

namespace KUVO {

inline int ClampToInt(int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v; }
// a + b and a - b.
inline int Sum(int a, int b) { return ClampToInt((int64_t)a + b); }
inline int Diff(int a, int b) { return ClampToInt((int64_t)a - b); }
// a * b (a count of rows times their height).
inline int Product(int a, int b) { return ClampToInt((int64_t)a * b); }
// `v` scaled by `percent` (100 keeps it), truncated toward zero.
inline int Scaled(int v, int percent) { return ClampToInt((int64_t)v * percent / 100); }
// `a` moved back by `count` steps: a count (a scroll page in positions) may pass the int range.
inline int Back(int a, unsigned count) { return ClampToInt((int64_t)a - count); }
// The distance from `from` to `to`.
inline int Span(int from, int to) { return Diff(to, from); }
inline int RectWidth(const RECT& rc) { return Span(rc.left, rc.right); }
inline int RectHeight(const RECT& rc) { return Span(rc.top, rc.bottom); }
// Halfway from `from` to `to` (always within the range).
inline int Middle(int from, int to) { return (int)(from + ((int64_t)to - from) / 2); }

// Cells of one `size` (> 0: rows, or the columns of an indent) laid from the start of content that
// a view beginning at `start` shows scrolled by `pos`; such content may reach past the int range,
// so these two are computed wider.
// The cell under `v`, a point of the view: counted from the content's start, divided toward zero.
inline int CellAt(int v, int start, int pos, int size) { return ClampToInt(((int64_t)v - start + pos) / size); }
// Where a page of `page` at `pos` scrolls to show cell `cell` whole: to its top when it starts above
// the page, else to its bottom when it ends below it, else nowhere (`pos`).
inline int PosShowingCell(int cell, int size, int pos, int page) {
  int64_t top = (int64_t)cell * size, bottom = top + size;
  if (top < pos) return ClampToInt(top);
  if (bottom > (int64_t)pos + page) return ClampToInt(bottom - page);
  return pos;
}

// A point moved by `d`, or back by `d`.
inline POINT PointPlus(POINT pt, POINT d) { return POINT{Sum(pt.x, d.x), Sum(pt.y, d.y)}; }
inline POINT PointMinus(POINT pt, POINT d) { return POINT{Diff(pt.x, d.x), Diff(pt.y, d.y)}; }
// A rectangle moved by `d`, or back by `d`.
inline RECT RectPlus(const RECT& rc, POINT d) {
  return RECT{Sum(rc.left, d.x), Sum(rc.top, d.y), Sum(rc.right, d.x), Sum(rc.bottom, d.y)};
}
inline RECT RectMinus(const RECT& rc, POINT d) {
  return RECT{Diff(rc.left, d.x), Diff(rc.top, d.y), Diff(rc.right, d.x), Diff(rc.bottom, d.y)};
}
// The rectangle of `cx` by `cy` whose top-left corner is (x, y).
inline RECT RectAt(int x, int y, int cx, int cy) { return RECT{x, y, Sum(x, cx), Sum(y, cy)}; }
// `rc` grown or shrunk by `percent` (taken within 0..2^30) about its centre.
inline RECT ScaledAboutCentre(const RECT& rc, int percent) {
  percent = percent < 0 ? 0 : percent > (1 << 30) ? (1 << 30) : percent;
  int64_t w = (int64_t)rc.right - rc.left, h = (int64_t)rc.bottom - rc.top;
  int64_t w2 = w * percent / 100, h2 = h * percent / 100;
  int64_t left = rc.left + (w - w2) / 2, top = rc.top + (h - h2) / 2;
  return RECT{ClampToInt(left), ClampToInt(top), ClampToInt(left + w2), ClampToInt(top + h2)};
}

}  // namespace KUVO
