// Script class IAnimatorSet: the framework's animator sets, as non-owning wrappers.
#include <kuvo4/kuvo4.h>

#include "exports.h"
#include "qjskeepsself.h"

using namespace KUVO;

namespace {
// Wrappers of what an animator or animation holds keep the script object that keeps it alive.
struct AnimatorLink {
  static constexpr char kName[] = "__animator";
};
typedef qjsbind::KeepsSelf<AnimatorLink> KeepsAnimator;
}  // namespace

void Exp_IAnimatorSet(qjsbind::Module* module) {
  qjsbind::JsClass<IAnimatorSet> k(module, "IAnimatorSet");
  k.NewClass(qjsbind::JsClass<IValueAnimator>::class_id_);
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
