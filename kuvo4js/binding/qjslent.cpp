#include "qjslent.h"

#include "qjsanchor.h"
#include "qjsbind.h"

namespace qjsbind {
namespace detail {

// The spare wrappers of one context, one per class. Its anchor reports them to the collector and
// frees them when the context ends.
class LentSpares final : public AnchoredSide {
 public:
  // The spares of `ctx`, made on first use; null when the context has no anchor to give.
  static LentSpares* Of(JSContext* ctx);

  // Takes the spare of class `id` into `out`; false when there is none.
  bool Take(JSClassID id, LentObject* out) {
    for (int i = 0; i < count_; i++) {
      if (spares_[i].classId != id) continue;
      *out = spares_[i];
      spares_[i] = spares_[--count_];
      return true;
    }
    return false;
  }
  // Keeps `lent` (its reference and shape) as the spare of its class; false when there is one
  // already, or no room.
  bool Put(const LentObject& lent) {
    for (int i = 0; i < count_; i++)
      if (spares_[i].classId == lent.classId) return false;
    if (count_ == kSlots) return false;
    spares_[count_++] = lent;
    return true;
  }

 private:
  static constexpr int kSlots = 8;

  explicit LentSpares(JSContext* ctx) : ctx_(ctx), rt_(JS_GetRuntime(ctx)) {}

  void MarkAnchored(JS_MarkFunc* mark) const override {
    for (int i = 0; i < count_; i++) JS_MarkValue(rt_, spares_[i].obj, mark);
  }
  void AnchorGone() override;

  JSContext* ctx_;
  JSRuntime* rt_;
  ScriptAnchor anchor_;
  LentObject spares_[kSlots];
  int count_ = 0;
};

LentSpares* LentSpares::Of(JSContext* ctx) {
  Context* c = Context::From(ctx);
  if (!c) return nullptr;
  if (LentSpares* s = c->lentSpares()) return s;
  auto* s = new LentSpares(ctx);
  if (!s->anchor_.Attach(ctx, s)) {
    delete s;
    return nullptr;
  }
  c->lentSpares() = s;
  return s;
}

void LentSpares::AnchorGone() {
  anchor_.Forget();
  for (int i = 0; i < count_; i++) {
    JS_FreeShapeToken(rt_, spares_[i].shape);
    JS_FreeValueRT(rt_, spares_[i].obj);
  }
  count_ = 0;
  Context* c = Context::From(ctx_);
  if (c && c->lentSpares() == this) c->lentSpares() = nullptr;
  delete this;
}

}  // namespace detail

using detail::LentSpares;

void LendObject(JSContext* ctx, JSClassID id, void* p, const CountOps* ops, Holder* (*make)(void* p), LentObject* out) {
  LentSpares* spares = LentSpares::Of(ctx);
  if (spares && spares->Take(id, out)) {
    out->holder->ptr = p;
  } else {
    JSValue obj = NewClassObject(ctx, id);
    if (JS_IsException(obj)) {
      out->obj = obj;
      return;
    }
    Holder* h = make(p);
    JS_SetOpaque(obj, h);
    out->obj = obj;
    out->holder = h;
    // Without a shape of its own to watch (or a place to keep it), it is lent once only.
    out->shape = spares ? JS_GetShapeToken(ctx, obj) : nullptr;
    out->classId = id;
  }
  out->ctx = ctx;
  out->holder->lent = kLent;
  if (ObjectTable* table = ObjectTable::Of(ctx)) table->ListLent(out->holder, ops);
}

void EndLentObject(LentObject* lent) {
  JSContext* ctx = lent->ctx;
  lent->ctx = nullptr;
  if (ObjectTable* table = ObjectTable::Of(ctx)) table->EndLentValues(lent->holder);
  ObjectTable::EndLent(lent->holder);
  // Still lent (not kept by an AddRef) and unseen: the next call may have it.
  if (lent->holder->lent == kLent && lent->shape && JS_IsObjectUnobserved(ctx, lent->obj, lent->shape)) {
    LentSpares* spares = LentSpares::Of(ctx);
    if (spares && spares->Put(*lent)) return;
  }
  JS_FreeShapeToken(JS_GetRuntime(ctx), lent->shape);
  JS_FreeValue(ctx, lent->obj);
}

}  // namespace qjsbind
