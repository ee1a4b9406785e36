// Script classes IAnimation (the framework's view animations) and IInterpolator (timing curves).
// Their objects are non-owning wrappers.
#include <kuvo4/kuvo4.h>

#include "animators.h"
#include "exports.h"

using namespace KUVO;

namespace {

// The transformation and listener arguments take 0 only (NoneGiven): anything else would have the
// framework write to or call into an object of another type.
int IAnimation_getTransformation2(IAnimation* a, unsigned long time, const qjsbind::Value& t, float scale) {
  // getTransformation runs only after NoneGiven accepts argument 1, and then with a null
  // transformation. When NoneGiven refuses, it has already raised the error for argument 1, and 0
  // is returned without calling the animation.
  return NoneGiven(t, 1, "0 (no transformation)") ? a->getTransformation(time, nullptr, scale) : 0;
}
// Makes the same check as getTransformation2, then calls the overload that takes no scale.
int IAnimation_getTransformation(IAnimation* a, unsigned long time, const qjsbind::Value& t) {
  return NoneGiven(t, 1, "0 (no transformation)") ? a->getTransformation(time, nullptr) : 0;
}
// There is no result to report, so a refused argument only skips the call.
void IAnimation_applyTransformation(IAnimation* a, float time, const qjsbind::Value& t) {
  if (NoneGiven(t, 1, "0 (no transformation)")) a->applyTransformation(time, nullptr);
}
// Here the listener is argument 0, so a refusal names index 0. An accepted value reaches the
// animation as nullptr.
void IAnimation_setAnimationListener(IAnimation* a, const qjsbind::Value& l) {
  if (NoneGiven(l, 0, "0 (no listener)")) a->setAnimationListener(nullptr);
}

}  // namespace

// The parent is IObject, so IAnimation objects also carry the IObject rows.
void Exp_IAnimation(qjsbind::Module* module) {
  qjsbind::JsClass<IAnimation> k(module, "IAnimation");
  k.NewClass(qjsbind::JsClass<IObject>::Id());
  // clone hands the script a reference to the new animation (GivesRef). getInterpolator uses
  // KeepsAnimator: after const i = anim.getInterpolator(), holding i keeps anim's script object
  // alive even if anim is dropped.
  k.AddFunc("clone", &IAnimation::clone, qjsbind::GivesRef())
      .AddFunc("copy", &IAnimation::copy)
      .AddFunc("reset", &IAnimation::reset)
      .AddFunc("cancel", &IAnimation::cancel)
      .AddFunc("setInterpolator", &IAnimation::setInterpolator)
      .AddFunc("getInterpolator", &IAnimation::getInterpolator, KeepsAnimator())
      .AddFunc("setDuration", &IAnimation::setDuration)
      .AddFunc("scaleCurrentDuration", &IAnimation::scaleCurrentDuration)
      .AddFunc("setFillBefore", &IAnimation::setFillBefore)
      .AddFunc("setFillAfter", &IAnimation::setFillAfter)
      .AddFunc("getFillBefore", &IAnimation::getFillBefore)
      .AddFunc("getFillAfter", &IAnimation::getFillAfter)
      .AddFunc("setStartOffset", &IAnimation::setStartOffset)
      .AddFunc("isFillEnabled", &IAnimation::isFillEnabled)
      .AddFunc("setFillEnabled", &IAnimation::setFillEnabled)
      .AddFunc("setStartTime", &IAnimation::setStartTime)
      .AddFunc("start", &IAnimation::start)
      .AddFunc("startNow", &IAnimation::startNow)
      .AddFunc("setRepeatMode", &IAnimation::setRepeatMode)
      .AddFunc("setRepeatCount", &IAnimation::setRepeatCount)
      .AddFunc("setZAdjustment", &IAnimation::setZAdjustment)
      .AddFunc("getStartTime", &IAnimation::getStartTime)
      .AddFunc("getDuration", &IAnimation::getDuration)
      .AddFunc("getStartOffset", &IAnimation::getStartOffset)
      .AddFunc("getRepeatMode", &IAnimation::getRepeatMode)
      .AddFunc("getRepeatCount", &IAnimation::getRepeatCount)
      .AddFunc("getZAdjustment", &IAnimation::getZAdjustment)
      .AddFunc("setAnimationListener", &IAnimation_setAnimationListener)
      .AddFunc("computeDurationHint", &IAnimation::computeDurationHint)
      .AddFunc("getTransformation2", &IAnimation_getTransformation2)
      .AddFunc("getTransformation", &IAnimation_getTransformation)
      .AddFunc("hasStarted", &IAnimation::hasStarted)
      .AddFunc("hasEnded", &IAnimation::hasEnded)
      .AddFunc("applyTransformation", &IAnimation_applyTransformation)
      .AddFunc("hasAlpha", &IAnimation::hasAlpha)
      .AddFunc("initialize", &IAnimation::initialize)
      .AddFunc("setUserData", &IAnimation::setUserData)
      .AddFunc("getUserData", &IAnimation::getUserData);
}

// IInterpolator also has IObject as parent. Its single row maps an input to the curve's output
// through the interface directly.
void Exp_IInterpolator(qjsbind::Module* module) {
  qjsbind::JsClass<IInterpolator> k(module, "IInterpolator");
  k.NewClass(qjsbind::JsClass<IObject>::Id());
  k.AddFunc("getInterpolation", &IInterpolator::getInterpolation);
}
