/*
 * Lends a MsgHandle script object for one callback. A spare object is reused when one is offered;
 * otherwise a new one is made. The object points at the caller's flag only until the scope ends,
 * and afterwards it may be returned as the spare.
 */
#include "MsgHandle.h"

ScopedMsgHandle::ScopedMsgHandle(JSContext* ctx, MsgHandle* flag, qjsbind::Value* spare,
                                 const qjsbind::ScriptSide* owner)
    : spare_(spare), owner_(owner) {
  JSClassID id = qjsbind::JsClass<MsgHandle>::Id();
  if (spare && spare->IsObject()) {
    value_ = std::move(*spare);
  } else {
    qjsbind::Context* c = qjsbind::Context::From(ctx);
    if (!c) return;
    value_ = qjsbind::NewValue(*c, flag);
  }
  if (value_.IsObject()) holder_ = static_cast<qjsbind::JsProxy<MsgHandle>*>(JS_GetOpaque(value_.get(), id));
  if (holder_) holder_->ptr = flag;
}

ScopedMsgHandle::~ScopedMsgHandle() {
  if (!holder_) return;
  // From here on the wrapper refers to no flag, so script code that kept it cannot reach the
  // finished call's stack variable.
  holder_->ptr = nullptr;
  // Only this scope's reference left: the script kept nothing that could see the object again.
  auto* header = static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(value_.get()));
  // The object returns to the spare slot only when the owner is attached, the slot is empty and
  // the reference count shows that only this scope holds it. In every other case value_ is dropped
  // with the scope.
  if (spare_ && owner_->attached() && !spare_->IsObject() && header->ref_count == 1) *spare_ = std::move(value_);
}
