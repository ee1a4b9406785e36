// Script class IAnimatorSet: the framework's animator sets, as non-owning wrappers.
#include <kuvo4/kuvo4.h>

#include "animators.h"
#include "exports.h"

using namespace KUVO;

// The parent is IValueAnimator's class, so a set also carries every IValueAnimator row.
void Exp_IAnimatorSet(qjsbind::Module* module) {
  qjsbind::JsClass<IAnimatorSet> k(module, "IAnimatorSet");
  k.NewClass(qjsbind::JsClass<IValueAnimator>::Id());
  // GetAnimatorAt returns its child with KeepsAnimator, so the child's wrapper keeps the set's
  // script object alive while script holds it. The add and remove rows call the set directly.
  k.AddFunc("AddAnimator", &IAnimatorSet::AddAnimator)
      .AddFunc("AddAnimatorAfter", &IAnimatorSet::AddAnimatorAfter)
      .AddFunc("AddAnimatorWith", &IAnimatorSet::AddAnimatorWith)
      .AddFunc("RemoveAnimator", &IAnimatorSet::RemoveAnimator)
      .AddFunc("RemoveAllAnimators", &IAnimatorSet::RemoveAllAnimators)
      .AddFunc("GetAnimatorCount", &IAnimatorSet::GetAnimatorCount)
      .AddFunc("GetAnimatorAt", &IAnimatorSet::GetAnimatorAt, KeepsAnimator())
      .AddFunc("SetPlayMode", &IAnimatorSet::SetPlayMode)
      .AddFunc("GetPlayMode", &IAnimatorSet::GetPlayMode);
}
