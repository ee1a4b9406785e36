// What the animation families share: the link by which a wrapper of something an animator or an
// animation holds keeps alive the script object that keeps it, and the pointer arguments that no
// script class yields.
#pragma once

#include <vector>

#include "qjskeepsself.h"
#include "qjskinds.h"

// Wrappers of what an animator or animation holds keep the script object that keeps it alive.
struct AnimatorLink {
  static constexpr char kName[] = "__animator";
};
typedef qjsbind::KeepsSelf<AnimatorLink> KeepsAnimator;

// No script class yields a transformation, an animation or group listener or a timeline manager:
// 0 (none; undefined, null and 0n too) is the only such pointer a script can rightly pass as
// argument `index`. True for none; anything else refuses the call with `what`.
inline bool NoneGiven(const qjsbind::Value& v, int index, const char* what) {
  if (v.IsUndefined() || v.IsNull() || ((v.IsNumber() || v.IsBigInt()) && v.ToInt64() == 0)) return true;
  qjsbind::RefuseArg(index, what);
  return false;
}

// The first `count` elements of argument `index`, an Array or array-like object of holders, all
// read before any is converted: reading may run script (a getter that lets a holder go), the
// conversion does not, and `out` keeps each element (and so its holder) until the caller's native
// call has returned. More than 2^20 elements refuse the call (RangeError): a length alone is no
// reason to take gigabytes.
inline bool ReadElements(const qjsbind::Value& list, int count, int index, std::vector<qjsbind::Value>* out) {
  constexpr int kMaxElements = 1 << 20;
  if (count > kMaxElements) {
    qjsbind::RefuseRange(index, "a list of at most 1048576 holders");
    return false;
  }
  for (int i = 0; i < count; ++i) out->push_back(list.GetProperty(static_cast<unsigned>(i)));
  return true;
}
