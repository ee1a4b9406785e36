#include "natives/SFuncSlot.h"

#include <cstring>

#include "qjsevents.h"

namespace KUVO {

namespace {

JSContext* ContextOf(const qjsbind::Value& a, const qjsbind::Value& b) {
  return a.context() ? a.context() : b.context();
}

// The same engine value of the same context (for objects and functions: the same object).
bool SameValue(const qjsbind::Value& a, const qjsbind::Value& b) {
  JSValue x = a.get(), y = b.get();
  return a.context() == b.context() && JS_VALUE_GET_TAG(x) == JS_VALUE_GET_TAG(y) &&
         std::memcmp(&x.u, &y.u, sizeof x.u) == 0;
}

}  // namespace

SFuncSlot::SFuncSlot(const qjsbind::Value& fnValue, const qjsbind::Value& thisValue)
    : ScriptCallbacks(ContextOf(fnValue, thisValue), qjsbind::CallbackThis::kHandler, {&fn}) {
  JSContext* ctx = ContextOf(fnValue, thisValue);
  if (ctx && anchor_.Attach(ctx, this)) {
    fn = fnValue;
    cbHandler = thisValue;
  } else {
    // Nothing to hold, or nowhere to report it: the slot calls nothing.
    ends_.store(1);
    GiveUpScript();
  }
}

void SFuncSlot::OnFinalRelease() {
  // On the script thread the values go now; elsewhere they wait for the end of the context.
  if (ScriptReachable() && anchor_.attached()) anchor_.Release();
  EndOne();
}

void SFuncSlot::AnchorGone() {
  anchor_.Forget();
  GiveUpScript();
  EndOne();
}

void SFuncSlot::EndOne() {
  if (ends_.fetch_add(1) == 1) delete this;
}

BOOL SFuncSlot::Run(IEvtArgs* e) {
  if (!ScriptReachable() || !fn.IsFunction()) return FALSE;
  JSContext* ctx = fn.context();
  // Every event of a subscribed window comes this way, so the call is Invoke's made directly:
  // the event is the only argument and is no counted object (nothing to lend). The call holds
  // its function and `this`, not the slot: should the script end the slot meanwhile (destroying
  // its window), nothing of the slot is touched after the call.
  qjsbind::EventDelivery delivery(ctx, e);
  JSValue arg = e ? delivery.WrapOwnEvent(ctx) : JS_NewInt32(ctx, 0);
  if (JS_IsException(arg)) return Failed(ctx);
  JSValue func = JS_DupValue(ctx, fn.get()), self = JS_DupValue(ctx, cbHandler.get());
  JSValue r = JS_Call(ctx, func, self, 1, &arg);
  JS_FreeValue(ctx, arg);
  JS_FreeValue(ctx, self);
  JS_FreeValue(ctx, func);
  if (JS_IsException(r)) return Failed(ctx);
  BOOL handled = JS_ToBool(ctx, r) > 0 ? TRUE : FALSE;
  JS_FreeValue(ctx, r);
  return handled;
}

BOOL SFuncSlot::Failed(JSContext* ctx) {
  if (qjsbind::Context* c = qjsbind::Context::From(ctx)) c->DumpError();  // written out once
  return FALSE;
}

IEvtSlot* SFuncSlot::Clone() const {
  // Script values are copied on their own thread only; elsewhere the copy holds none.
  if (!ScriptReachable()) return new SFuncSlot(qjsbind::Value(), qjsbind::Value());
  return new SFuncSlot(fn, cbHandler);
}

BOOL SFuncSlot::Equal(const IEvtSlot* other) const {
  if (!other || other->GetSlotType() != GetSlotType()) return FALSE;
  auto* slot = dynamic_cast<const SFuncSlot*>(other);
  if (!slot) return FALSE;
  return SameValue(fn, slot->fn) && SameValue(cbHandler, slot->cbHandler) ? TRUE : FALSE;
}

}  // namespace KUVO
