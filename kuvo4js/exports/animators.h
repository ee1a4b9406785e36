// What the animation families share: the link by which a wrapper of something an animator or an
// animation holds keeps alive the script object that keeps it, and the pointer arguments that no
// script class yields.
#pragma once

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
