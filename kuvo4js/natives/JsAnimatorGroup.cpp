/*
 * A framework animator group that is its own listener and forwards its end, with its script
 * object, to the script callback.
 */
#include "JsAnimatorGroup.h"

JsAnimatorGroup::JsAnimatorGroup(JSContext* ctx)
    : KUVO::SAnimatorGroup(0), ScriptCallbacks(ctx, qjsbind::CallbackThis::kHandlerOrSelf, {&onAnimatorGroupEnd}) {
  SetListener(this);
}

void JsAnimatorGroup::OnAnimatorGroupEnd(KUVO::IAnimatorGroup*, int nID) {
  if (!ScriptReachable()) return;
  qjsbind::Value self = jsThis;
  Invoke(onAnimatorGroupEnd, self, nID);
}
