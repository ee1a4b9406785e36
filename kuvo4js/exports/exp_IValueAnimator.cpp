// Script classes IValueAnimator (the framework's value animators) and IAnimatorGroup. Their
// objects are non-owning wrappers.
#include <kuvo4/kuvo4.h>

#include "animators.h"
#include "exports.h"

using namespace KUVO;

namespace {

// The timeline manager and group listener arguments take 0 only (NoneGiven): the thread's own
// timeline, no listener.
void IValueAnimator_start(IValueAnimator* a, const qjsbind::Value& mgr) {
  // Only a 0 (or absent) first argument gets past NoneGiven. In that case start receives nullptr,
  // the thread's own timeline. For any other value, start is never called, so the animator stays
  // as it was.
  if (NoneGiven(mgr, 0, "0 (the thread's timeline)")) a->start(nullptr);
}
// The same guard as start. A script listener object is never handed to the group, so from script
// this method can only clear the listener.
void IAnimatorGroup_SetListener(IAnimatorGroup* g, const qjsbind::Value& l) {
  if (NoneGiven(l, 0, "0 (no listener)")) g->SetListener(nullptr);
}

}  // namespace

// Each class is registered inside its own block, so the local name k can be reused.
// IValueAnimator's prototype parent is IObject's class, while IAnimatorGroup's is IObjRef's.
void Exp_IValueAnimator(qjsbind::Module* module) {
  {
    qjsbind::JsClass<IValueAnimator> k(module, "IValueAnimator");
    k.NewClass(qjsbind::JsClass<IObject>::Id());
    // Most methods bind directly to the interface. getInterpolator's result is bound with the
    // KeepsAnimator policy from animators.h. clone uses GivesRef, so the new animator's creation
    // reference passes to its script object. start goes through the guarded wrapper.
    k.AddFunc("setDuration", &IValueAnimator::setDuration)
        .AddFunc("getDuration", &IValueAnimator::getDuration)
        .AddFunc("getTotalDuration", &IValueAnimator::getTotalDuration)
        .AddFunc("setCurrentPlayTime", &IValueAnimator::setCurrentPlayTime)
        .AddFunc("setCurrentFraction", &IValueAnimator::setCurrentFraction)
        .AddFunc("getAnimatedFraction", &IValueAnimator::getAnimatedFraction)
        .AddFunc("getCurrentPlayTime", &IValueAnimator::getCurrentPlayTime)
        .AddFunc("getStartDelay", &IValueAnimator::getStartDelay)
        .AddFunc("setStartDelay", &IValueAnimator::setStartDelay)
        .AddFunc("setRepeatCount", &IValueAnimator::setRepeatCount)
        .AddFunc("getRepeatCount", &IValueAnimator::getRepeatCount)
        .AddFunc("setRepeatMode", &IValueAnimator::setRepeatMode)
        .AddFunc("getRepeatMode", &IValueAnimator::getRepeatMode)
        .AddFunc("setInterpolator", &IValueAnimator::setInterpolator)
        .AddFunc("getInterpolator", &IValueAnimator::getInterpolator, KeepsAnimator())
        .AddFunc("start", &IValueAnimator_start)
        .AddFunc("end", &IValueAnimator::end)
        .AddFunc("isRunning", &IValueAnimator::isRunning)
        .AddFunc("isStarted", &IValueAnimator::isStarted)
        .AddFunc("reverse", &IValueAnimator::reverse)
        .AddFunc("clone", &IValueAnimator::clone, qjsbind::GivesRef());
  }
  {
    qjsbind::JsClass<IAnimatorGroup> k(module, "IAnimatorGroup");
    k.NewClass(qjsbind::JsClass<IObjRef>::Id());
    // AddAnimator and RemoveAnimator bind directly. SetListener goes through the wrapper that
    // accepts only 0.
    k.AddFunc("AddAnimator", &IAnimatorGroup::AddAnimator)
        .AddFunc("RemoveAnimator", &IAnimatorGroup::RemoveAnimator)
        .AddFunc("SetListener", &IAnimatorGroup_SetListener);
  }
}
