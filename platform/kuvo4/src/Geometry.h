// Coordinates are ints whatever a layout, a script or an adapter gives, and a rectangle may span
// the whole int range: sums and spans are computed wider and stay at the range's ends.
#pragma once
#include <climits>
#include <cstdint>

#include <marplo.h>

namespace KUVO {

inline int ClampToInt(int64_t v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v; }
// The distance from `from` to `to`.
inline int Span(int from, int to) { return ClampToInt((int64_t)to - from); }
inline int RectWidth(const RECT& rc) { return Span(rc.left, rc.right); }
inline int RectHeight(const RECT& rc) { return Span(rc.top, rc.bottom); }
// Halfway from `from` to `to` (always within the range).
inline int Middle(int from, int to) { return (int)(from + ((int64_t)to - from) / 2); }

}  // namespace KUVO
