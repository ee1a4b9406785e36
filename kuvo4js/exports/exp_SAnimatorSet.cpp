// Script class SAnimatorSet (natives/JsAnimatorSet.h).
#include "../natives/JsAnimatorSet.h"
#include "animators.h"
#include "exports.h"

using namespace qjsbind;

namespace {

// Each set is built over the JSContext of the Context that constructs it.
JsAnimatorSet* NewAnimatorSet(Context* context) { return new JsAnimatorSet(context->context()); }

// Members are script animators (SValueAnimator, SPropertyAnimator, SAnimatorSet) or 0; anything
// else is refused.
typedef OrNone<JsValueAnimator> Animator;
// get() hands the framework call the script's animator, or null when the script passed 0.
void JsAnimatorSet_AddAnimator(JsAnimatorSet* s, const Animator& a) { s->AddAnimator(a.get()); }
// Both arguments go through the same Animator conversion, so 0 is accepted for either one, and a
// value of any other class is refused for either one.
void JsAnimatorSet_AddAnimatorAfter(JsAnimatorSet* s, const Animator& a, const Animator& after) {
  s->AddAnimatorAfter(a.get(), after.get());
}
void JsAnimatorSet_AddAnimatorWith(JsAnimatorSet* s, const Animator& a, const Animator& with) {
  s->AddAnimatorWith(a.get(), with.get());
}
void JsAnimatorSet_RemoveAnimator(JsAnimatorSet* s, const Animator& a) { s->RemoveAnimator(a.get()); }

}  // namespace

void Exp_SAnimatorSet(Module* module) {
  JsClass<JsAnimatorSet> k(module, "SAnimatorSet");
  // With SValueAnimator's class as its parent, a set is itself an Animator, so one set can be
  // added as a member of another set.
  k.NewClass(JsClass<JsValueAnimator>::Id());
  // The interface answered here, like the one from GetAnimatorAt, goes through KeepsAnimator, the
  // same policy the other animator classes use for their interface getters.
  k.AddFunc("GetIAnimatorSet", &JsAnimatorSet::GetIAnimatorSet, KeepsAnimator())
      .AddFunc("AddAnimator", &JsAnimatorSet_AddAnimator)
      .AddFunc("AddAnimatorAfter", &JsAnimatorSet_AddAnimatorAfter)
      .AddFunc("AddAnimatorWith", &JsAnimatorSet_AddAnimatorWith)
      .AddFunc("RemoveAnimator", &JsAnimatorSet_RemoveAnimator)
      .AddFunc("RemoveAllAnimators", &JsAnimatorSet::RemoveAllAnimators)
      .AddFunc("GetAnimatorCount", &JsAnimatorSet::GetAnimatorCount)
      .AddFunc("GetAnimatorAt", &JsAnimatorSet::GetAnimatorAt, KeepsAnimator())
      .AddFunc("SetPlayMode", &JsAnimatorSet::SetPlayMode)
      .AddFunc("GetPlayMode", &JsAnimatorSet::GetPlayMode);
  k.AddCtor<&NewAnimatorSet>(1);
}
