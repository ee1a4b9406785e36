#include "qjscallback.h"

#include <stdexcept>

namespace qjsbind {

int32_t Reply::Int32() const {
  if (!returned()) return 0;
  int32_t x = 0;
  if (!ConvInt32(value_.context(), value_.get(), &x)) {
    if (Context* c = Context::From(value_.context())) c->DumpError();
    return 0;
  }
  return x;
}

ScriptSide::ScriptSide(JSContext* ctx, CallbackThis rule, std::initializer_list<Value*> callbacks)
    : rt_(ctx ? JS_GetRuntime(ctx) : nullptr), rule_(rule) {
  Context* c = Context::From(ctx);
  thread_ = c ? c->thread() : pthread_self();
  callbacks_[count_++] = &cbHandler;
  for (Value* v : callbacks) {
    if (count_ == kMaxCallbacks) throw std::length_error("qjsbind: too many callback members");
    callbacks_[count_++] = v;
  }
}

// DetachScript has emptied the callbacks before the last reference went; the class's own members
// are gone by now, so only cbHandler is looked at.
ScriptSide::~ScriptSide() {
  bool held = cbHandler.context() != nullptr;
  JSValue raw = cbHandler.release();
  if (held && rt_) JS_FreeValueRT(rt_, raw);
}

const Value* ScriptSide::GetJsThis() const {
  if (rule_ == CallbackThis::kHandler || cbHandler.IsObject()) return &cbHandler;
  return &jsThis;
}

void ScriptSide::MarkScript(JS_MarkFunc* mark) const {
  for (int i = 0; i < count_; i++)
    if (callbacks_[i]->context()) JS_MarkValue(rt_, callbacks_[i]->get(), mark);
}

void ScriptSide::KeepScriptObject() {
  Context* c = Context::From(jsThis.context());
  if (kept_ || !c) return;
  c->KeepAlive(jsThis);
  kept_ = true;
}

Value ScriptSide::LetGoScriptObject() {
  Context* c = Context::From(jsThis.context());
  if (!kept_ || !c) return Value();
  Value held = jsThis;
  kept_ = false;
  c->LetGo(jsThis);
  return held;
}

Reply ScriptSide::CallScript(const Value& fn, int argc, Value* argv) const {
  Context* c = Context::From(fn.context());
  if (!c) return Reply();
  Value f = fn;
  Value self = *GetJsThis();
  Value r = c->Call(self, f, argc, argv);  // an exception is written out there
  if (r.IsException()) return Reply(Reply::kThrew, Value());
  return Reply(Reply::kReturned, std::move(r));
}

void ScriptSide::GiveUpScript() {
  {
    std::lock_guard<std::mutex> guard(gate_);
    if (attached_.exchange(false)) DropQueuedReports();
  }
  kept_ = false;  // only a dying context drops a kept object: the root goes with it
  jsThis.release();
  // Freed through the runtime: the context may already be gone while the collector finalizes.
  for (int i = 0; i < count_; i++) {
    Value& v = *callbacks_[i];
    bool held = v.context() != nullptr;
    JSValue raw = v.release();
    if (held && rt_) JS_FreeValueRT(rt_, raw);
  }
}

}  // namespace qjsbind
