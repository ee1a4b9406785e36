#include "qjsanchor.h"

#include <mutex>

namespace qjsbind {

namespace {

JSClassID g_anchorClass = 0;

void AnchorFinalizer(JSRuntime*, JSValue val) {
  auto* side = static_cast<AnchoredSide*>(JS_GetOpaque(val, g_anchorClass));
  if (side) side->AnchorGone();
}

void AnchorMark(JSRuntime*, JSValueConst val, JS_MarkFunc* mark) {
  auto* side = static_cast<AnchoredSide*>(JS_GetOpaque(val, g_anchorClass));
  if (side) side->MarkAnchored(mark);
}

// The anchor class of the runtime of `ctx`; 0 when it cannot be registered.
JSClassID AnchorClass(JSContext* ctx) {
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  if (g_anchorClass == 0) JS_NewClassID(&g_anchorClass);
  JSRuntime* rt = JS_GetRuntime(ctx);
  if (!JS_IsRegisteredClass(rt, g_anchorClass)) {
    JSClassDef def{};
    def.class_name = "ScriptAnchor";
    def.finalizer = &AnchorFinalizer;
    def.gc_mark = &AnchorMark;
    if (JS_NewClass(rt, g_anchorClass, &def) < 0) return 0;
  }
  return g_anchorClass;
}

}  // namespace

bool ScriptAnchor::Attach(JSContext* ctx, AnchoredSide* side) {
  Context* c = Context::From(ctx);
  JSClassID id = c ? AnchorClass(ctx) : 0;
  if (!id || attached()) return false;
  JSValue obj = JS_NewObjectClass(ctx, static_cast<int>(id));
  if (JS_IsException(obj)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  JS_SetOpaque(obj, side);
  ctx_ = ctx;
  obj_ = obj;
  c->KeepAlive(Value(ctx, obj));  // the context's reference is the only one
  return true;
}

void ScriptAnchor::Release() {
  if (!attached()) return;
  Context* c = Context::From(ctx_);
  if (!c) return;
  Value held = Value::Dup(ctx_, obj_);
  c->LetGo(held);
  // `held` is now the last reference: the finalizer runs as it goes (AnchorGone calls Forget).
}

}  // namespace qjsbind
