#include "MsgHandle.h"

ScopedMsgHandle::ScopedMsgHandle(JSContext* ctx, MsgHandle* flag) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  if (c) value_ = qjsbind::NewValue(*c, flag);
}

ScopedMsgHandle::~ScopedMsgHandle() {
  qjsbind::JsProxy<MsgHandle>* h = nullptr;
  if (value_.IsObject() && qjsbind::GetSafeThis<MsgHandle>(value_.context(), value_.get(), &h)) h->ptr = nullptr;
}
