#include "qjslent.h"

#include "qjsanchor.h"
#include "qjsbind.h"

namespace qjsbind {

namespace {

// The spare wrappers of one context, one per class. Its anchor reports them to the collector and
// frees them when the context ends.
class LentSpares final : public AnchoredSide {
 public:
  // The spares of `ctx` among this thread's, made on first use; null when the context has no
  // anchor to give.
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
  static LentSpares* Find(JSContext* ctx);

  void MarkAnchored(JS_MarkFunc* mark) const override {
    for (int i = 0; i < count_; i++) JS_MarkValue(rt_, spares_[i].obj, mark);
  }
  void AnchorGone() override;

  JSContext* ctx_;
  JSRuntime* rt_;
  ScriptAnchor anchor_;
  LentObject spares_[kSlots];
  int count_ = 0;
  LentSpares* next_ = nullptr;
};

// This thread's spare sets, the last one used first. Reached twice per lent argument: initial-exec
// spares a call into the loader, for 8 bytes of the static TLS reserve.
__attribute__((tls_model("initial-exec"))) thread_local LentSpares* t_spares = nullptr;

inline LentSpares* LentSpares::Of(JSContext* ctx) {
  LentSpares* s = t_spares;
  if (s && s->ctx_ == ctx) return s;
  return Find(ctx);
}

LentSpares* LentSpares::Find(JSContext* ctx) {
  LentSpares** link = &t_spares;
  for (LentSpares* s = t_spares; s; link = &s->next_, s = s->next_) {
    if (s->ctx_ != ctx) continue;
    *link = s->next_;
    s->next_ = t_spares;
    t_spares = s;
    return s;
  }
  auto* s = new LentSpares(ctx);
  if (!s->anchor_.Attach(ctx, s)) {
    delete s;
    return nullptr;
  }
  s->next_ = t_spares;
  t_spares = s;
  return s;
}

void LentSpares::AnchorGone() {
  anchor_.Forget();
  for (int i = 0; i < count_; i++) {
    JS_FreeShapeToken(rt_, spares_[i].shape);
    JS_FreeValueRT(rt_, spares_[i].obj);
  }
  count_ = 0;
  for (LentSpares** link = &t_spares; *link; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      delete this;
      return;
    }
  }
  // A context ends on the thread that runs its calls; should another thread end it, the entry
  // stays listed there, matching no context, rather than dangle.
  ctx_ = nullptr;
}

}  // namespace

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
