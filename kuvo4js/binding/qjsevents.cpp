#include "qjsevents.h"

#include <kuvo4/SEvtLife.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "qjsanchor.h"
#include "qjsregistry.h"

namespace qjsbind {

void KeptObject::LetGo(JSContext* ctx) const {
  if (ops) ops->release(p);
  JS_FreeValue(ctx, value);
}

// What the scripts of one context set into the fields of one event, kept until the framework
// tells that the event has ended (on the event's thread, the context's), or the context ends
// first. A context's records form a list that it heads.
class EventKeep final : public KUVO::IEvtEndWatcher {
 public:
  // Keeps `kept` until the event `e` ends. False, and nothing kept, when the framework does not
  // know `e` as an event alive on this thread.
  static bool Add(Context* c, const void* e, const KeptObject& kept);
  // The context ends before the events: each record leaves its event and lets go of what it keeps.
  static void ContextEnds(Context* c);

 private:
  EventKeep(Context* c, const KUVO::IEvtArgs* e) : context_(c), evt_(e), next_(c->eventKeeps()) {
    if (next_) next_->prev_ = this;
    c->eventKeeps() = this;
  }
  ~EventKeep() = default;
  void OnEvtEnd(const KUVO::IEvtArgs*) override { Finish(); }
  // Leaves the context's list, lets go of what it keeps and goes.
  void Finish();

  Context* context_;
  const KUVO::IEvtArgs* evt_;
  EventKeep* next_;
  EventKeep* prev_ = nullptr;
  std::vector<KeptObject> kept_;
};

bool EventKeep::Add(Context* c, const void* e, const KeptObject& kept) {
  auto* evt = static_cast<const KUVO::IEvtArgs*>(e);
  EventKeep* k = c->eventKeeps();
  while (k && k->evt_ != evt) k = k->next_;
  if (!k) {
    if (!KUVO::SEvtLife::IsAlive(evt)) return false;
    k = new EventKeep(c, evt);
    KUVO::SEvtLife::Watch(evt, k);
  }
  k->kept_.push_back(kept);
  return true;
}

void EventKeep::Finish() {
  if (prev_)
    prev_->next_ = next_;
  else
    context_->eventKeeps() = next_;
  if (next_) next_->prev_ = prev_;
  // Letting go may end windows, whose events may reach this context's list again: it is left first.
  std::vector<KeptObject> kept;
  kept.swap(kept_);
  JSContext* ctx = context_->context();
  delete this;
  for (const KeptObject& o : kept) o.LetGo(ctx);
}

void EventKeep::ContextEnds(Context* c) {
  while (EventKeep* k = c->eventKeeps()) {
    KUVO::SEvtLife::Unwatch(k->evt_, k);
    k->Finish();
  }
}

// The spare IEvtArgs object of one context, kept for the next delivery: the object (one reference), the shape it was
// made with and its holder. A delivery borrows it in place and returns it when it ends, if the script left no trace on
// it; else the spare lets it go and makes another when next asked. Its anchor reports the object to the collector and
// frees it when the context ends.
class EventSpare final : public AnchoredSide {
 public:
  // The spare of context `c`, made on first use; null when the event class is not registered or the context has no
  // anchor to give.
  static EventSpare* Of(Context* c);

  // Lends the object for `e`: undefined when it is out already or none can be watched, an exception when none could be
  // made.
  JSValue Lend(KUVO::IEvtArgs* e) {
    if (lent_) return JS_UNDEFINED;
    if (!shape_) return LendNew(e);
    lent_ = true;
    holder_->proxy.ptr = e;
    return JS_DupValue(ctx_, obj_);
  }
  // The delivery that lent the object ends. What the script kept of it answers "no this pointer exist", as any wrapper
  // of a finished delivery.
  void GiveBack() {
    if (!shape_) return EndLent();  // the context ended meanwhile
    lent_ = false;
    holder_->proxy.ptr = nullptr;
    if (!JS_IsObjectUnobserved(ctx_, obj_, shape_)) LetGo();
  }
  bool Holds(const void* holder) const { return lent_ && holder == holder_; }
  // A lent spare whose context ended goes when its delivery ends.
  void EndLent() {
    lent_ = false;
    if (orphan_) delete this;
  }

 private:
  explicit EventSpare(JSContext* ctx) : ctx_(ctx), rt_(JS_GetRuntime(ctx)) {}
  static EventSpare* Make(Context* c);

  // Makes the object, then lends it.
  JSValue LendNew(KUVO::IEvtArgs* e);
  void LetGo();
  void MarkAnchored(JS_MarkFunc* mark) const override {
    if (shape_) JS_MarkValue(rt_, obj_, mark);
  }
  void AnchorGone() override;

  JSContext* ctx_;
  JSRuntime* rt_;
  JSValue obj_ = JS_UNDEFINED;  // held while shape_ is set
  JSShapeToken* shape_ = nullptr;
  EventHolder* holder_ = nullptr;
  bool lent_ = false;
  bool orphan_ = false;  // its context ended while it was lent: the delivery deletes it
  ScriptAnchor anchor_;
};

inline EventSpare* EventSpare::Of(Context* c) {
  EventSpare* s = c->eventSpare();
  return s ? s : Make(c);
}

EventSpare* EventSpare::Make(Context* c) {
  JSContext* ctx = c->context();
  JSClassID id = JsClass<KUVO::IEvtArgs>::Id();
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return nullptr;
  auto* s = new EventSpare(ctx);
  if (!s->anchor_.Attach(ctx, s)) {
    delete s;
    return nullptr;
  }
  c->eventSpare() = s;
  return s;
}

JSValue EventSpare::LendNew(KUVO::IEvtArgs* e) {
  JSValue obj = NewClassObject(ctx_, JsClass<KUVO::IEvtArgs>::Id());
  if (JS_IsException(obj)) return obj;
  JSShapeToken* shape = JS_GetShapeToken(ctx_, obj);
  if (!shape) {
    // A shape of its own cannot be watched: plain wrappers then.
    JS_FreeValue(ctx_, obj);
    return JS_UNDEFINED;
  }
  holder_ = new EventHolder{};
  JS_SetOpaque(obj, holder_);
  obj_ = obj;
  shape_ = shape;
  return Lend(e);
}

void EventSpare::LetGo() {
  JS_FreeShapeToken(rt_, shape_);
  shape_ = nullptr;
  holder_ = nullptr;
  JSValue obj = obj_;
  obj_ = JS_UNDEFINED;
  JS_FreeValueRT(rt_, obj);
}

void EventSpare::AnchorGone() {
  anchor_.Forget();
  if (lent_) holder_->proxy.ptr = nullptr;
  if (shape_) LetGo();
  Context* c = Context::From(ctx_);
  if (c && c->eventSpare() == this) c->eventSpare() = nullptr;
  if (lent_) {
    orphan_ = true;  // a delivery still refers to it
    ctx_ = nullptr;
    return;
  }
  delete this;
}

EventDelivery::EventDelivery(JSContext* ctx, KUVO::IEvtArgs* e)
    : evt_(e), context_(Context::From(ctx)), outer_(context_ ? context_->innermostDelivery() : nullptr) {
  if (context_) context_->innermostDelivery() = this;
}

// What the script made of the event (casts, fields, further wrappers) answers "no this pointer exist" from here on; the
// lent object goes back to the spare.
EventDelivery::~EventDelivery() {
  if (context_) context_->innermostDelivery() = outer_;
  if (count_ != 0 || more_ != nullptr) {
    auto forget = [](EventHolder* h) {
      h->proxy.ptr = nullptr;
      h->delivery = nullptr;
    };
    for (int i = 0; i < count_; i++) forget(inline_[i]);
    for (int i = 0; i < moreCount_; i++) forget(more_[i]);
    std::free(more_);
  }
  if (lentFrom_) lentFrom_->GiveBack();
  if ((!held_.empty() || !kept_.empty()) && context_) EndHeld(context_->context());
}

void EventDelivery::EndHeld(JSContext* ctx) {
  std::vector<HeldWrapper> held;
  std::vector<KeptObject> kept;
  held.swap(held_);
  kept.swap(kept_);
  for (const HeldWrapper& w : held) {
    if (auto* h = static_cast<Holder*>(JS_GetOpaque(w.value, JS_GetObjectClassID(w.value)))) h->ptr = nullptr;
    JS_FreeValue(ctx, w.value);
  }
  for (const KeptObject& o : kept) o.LetGo(ctx);
}

void EventDelivery::ContextEnds(Context* c) {
  for (EventDelivery* d = c->innermostDelivery(); d; d = d->outer_) {
    d->EndHeld(c->context());
    d->context_ = nullptr;
  }
  c->innermostDelivery() = nullptr;
  EventKeep::ContextEnds(c);
}

JSValue EventDelivery::WrapDelivered(JSContext* ctx, KUVO::IEvtArgs* e) {
  Context* c = Context::From(ctx);
  EventDelivery* d = c ? c->innermostDelivery() : nullptr;
  if (d && d->evt_ == e) return d->WrapOwnEvent(ctx);
  return WrapEvent<KUVO::IEvtArgs>(ctx, e);
}

JSValue EventDelivery::WrapOwnEvent(JSContext* ctx) {
  // Only the outermost delivery of an event lends: a wrapper lasts as long as that one, and the lent object must be
  // free again when its own delivery ends. A delivery inside another one of the same context, whose object is out,
  // makes a plain wrapper.
  bool outermost = !lentFrom_ && context_ && context_->context() == ctx;
  for (EventDelivery* o = outer_; o && outermost; o = o->outer_) outermost = o->evt_ != evt_;
  if (outermost) {
    if (EventSpare* spare = EventSpare::Of(context_)) {
      JSValue obj = spare->Lend(evt_);
      if (JS_IsObject(obj)) lentFrom_ = spare;
      if (!JS_IsUndefined(obj)) return obj;
    }
  }
  return WrapEvent<KUVO::IEvtArgs>(ctx, evt_);
}

void EventDelivery::Add(EventHolder* h) {
  h->delivery = this;
  if (count_ < kInline) {
    inline_[count_++] = h;
    return;
  }
  if (moreCount_ == capacity_) {
    int cap = capacity_ ? capacity_ * 2 : 8;
    auto* grown = static_cast<EventHolder**>(std::realloc(more_, sizeof(EventHolder*) * static_cast<size_t>(cap)));
    if (!grown) {
      h->delivery = nullptr;
      throw std::bad_alloc();
    }
    more_ = grown;
    capacity_ = cap;
  }
  more_[moreCount_++] = h;
}

void EventDelivery::Remove(EventHolder* h) {
  h->delivery = nullptr;
  for (int i = 0; i < count_; i++) {
    if (inline_[i] == h) {
      inline_[i] = inline_[--count_];
      return;
    }
  }
  for (int i = 0; i < moreCount_; i++) {
    if (more_[i] == h) {
      more_[i] = more_[--moreCount_];
      return;
    }
  }
}

bool EventDelivery::IsLive(JSContext* ctx, const void* e) {
  Context* c = Context::From(ctx);
  if (!e || !c) return false;
  for (EventDelivery* d = c->innermostDelivery(); d; d = d->outer_)
    if (d->evt_ == e) return true;
  return false;
}

void EventDelivery::Track(JSContext* ctx, const void* e, EventHolder* holder, const void* source) {
  if (EventDelivery* owner = OwnerOf(Context::From(ctx), e, source)) owner->Add(holder);
}

// The event of the event object `source` (its holder's pointer), null once its delivery ended.
static const void* EventOfObject(JSValueConst source) {
  auto* from =
      JS_IsObject(source) ? static_cast<EventHolder*>(JS_GetOpaque(source, JS_GetObjectClassID(source))) : nullptr;
  return from ? from->proxy.ptr : nullptr;
}

EventDelivery* EventDelivery::OwnerOfObject(JSContext* ctx, JSValueConst source) {
  auto* from =
      JS_IsObject(source) ? static_cast<EventHolder*>(JS_GetOpaque(source, JS_GetObjectClassID(source))) : nullptr;
  EventDelivery* owner = from && from->proxy.ptr ? OwnerOf(Context::From(ctx), from->proxy.ptr, from) : nullptr;
  return owner && owner->context_ ? owner : nullptr;
}

void EventDelivery::Hold(JSContext* ctx, JSValueConst source, JSValueConst value) {
  JSClassID id = JS_IsObject(value) ? JS_GetObjectClassID(value) : 0;
  auto* h = IsBoundClass(id) ? static_cast<Holder*>(JS_GetOpaque(value, id)) : nullptr;
  // A counted object is held by the binding itself; an owned one is the script's.
  if (!h || !h->ptr || h->owned || h->track) return;
  EventDelivery* owner = OwnerOfObject(ctx, source);
  if (!owner) {
    h->ptr = nullptr;
    return;
  }
  owner->held_.push_back(HeldWrapper{JS_DupValue(ctx, value), EventOfObject(source)});
}

const void* EventDelivery::LentBy(JSContext* ctx, JSValueConst value) {
  Context* c = Context::From(ctx);
  if (!c || !JS_IsObject(value)) return nullptr;
  for (EventDelivery* d = c->innermostDelivery(); d; d = d->outer_)
    for (const HeldWrapper& w : d->held_)
      if (JS_VALUE_GET_PTR(w.value) == JS_VALUE_GET_PTR(value)) return w.event;
  return nullptr;
}

bool EventDelivery::LastsAsLongAs(JSContext* ctx, const void* e, JSValueConst source) {
  EventDelivery* target = OwnerOfObject(ctx, source);
  Context* c = Context::From(ctx);
  if (!target || !c) return false;
  // The framework knows which raises are under way further out, delivered to script or not.
  auto* than = static_cast<const KUVO::IEvtArgs*>(EventOfObject(source));
  if (KUVO::SEvtLife::IsAlive(than))
    return KUVO::SEvtLife::Outlives(static_cast<const KUVO::IEvtArgs*>(e), than) != FALSE;
  // An event lives as long as its outermost delivery.
  EventDelivery* life = nullptr;
  for (EventDelivery* d = c->innermostDelivery(); d; d = d->outer_)
    if (d->evt_ == e) life = d;
  for (EventDelivery* d = target; d && life; d = d->outer_)
    if (d == life) return true;
  return false;
}

void EventDelivery::Keep(JSContext* ctx, JSValueConst source, JSValueConst value, void* p, const CountOps* ops) {
  if (!JS_IsObject(value)) return;  // 0 or null: nothing to keep
  EventDelivery* owner = OwnerOfObject(ctx, source);
  if (!owner) return;
  const void* e = EventOfObject(source);
  if (ops) ops->addRef(p);
  KeptObject kept{JS_DupValue(ctx, value), ops ? p : nullptr, ops};
  if (!EventKeep::Add(owner->context_, e, kept)) owner->kept_.push_back(kept);
}

EventDelivery* EventDelivery::OwnerOf(Context* c, const void* e, const void* source) {
  EventDelivery* innermost = c ? c->innermostDelivery() : nullptr;
  EventDelivery* owner = nullptr;
  if (source) {
    // Made from a recorded wrapper, or from a delivery's lent object.
    owner = static_cast<const EventHolder*>(source)->delivery;
    for (EventDelivery* d = innermost; d && !owner; d = d->outer_)
      if (d->lentFrom_ && d->lentFrom_->Holds(source)) owner = d;
  }
  if (!owner) {
    // The event lives as long as its outermost delivery.
    for (EventDelivery* d = innermost; d; d = d->outer_)
      if (d->evt_ == e) owner = d;
  }
  if (!owner) owner = innermost;
  return owner;
}

void EventDelivery::Untrack(EventHolder* holder) {
  if (holder->delivery) holder->delivery->Remove(holder);
}

void EventFinalizer(JSRuntime*, JSValue val) {
  JSClassID id = JS_GetObjectClassID(val);
  auto* h = id ? static_cast<EventHolder*>(JS_GetOpaque(val, id)) : nullptr;
  if (!h) return;
  EventDelivery::Untrack(h);
  delete h;
  JS_SetOpaque(val, nullptr);
}

void KeepClassShape(JSContext* ctx, JSClassID id) {
  Context* c = Context::From(ctx);
  if (!c || id == 0) return;
  Value keeper(ctx, NewClassObject(ctx, id));
  if (keeper.IsException()) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  c->KeepAlive(keeper);
}

JSValue PtrToJs<KUVO::IEvtArgs, void>::make(JSContext* ctx, KUVO::IEvtArgs* e) {
  return e ? EventDelivery::WrapDelivered(ctx, e) : JS_NewInt32(ctx, 0);
}

EventRef::EventRef(CallState& st, const ArgList& a, int i, bool refuse) {
  if (st.failed) return;
  JSValueConst x = a[i].get();
  int tag = JS_VALUE_GET_TAG(x);
  if (JS_IsObject(x)) {
    JSClassID evtClass = JsClass<KUVO::IEvtArgs>::Id();
    bool bound = false;
    void* h = HolderOf(st.ctx, x, evtClass, &bound);
    if (h && evtClass != 0) {
      // Every event class lies on IEvtArgs at offset 0, as every bound class on its interface.
      event = *static_cast<KUVO::IEvtArgs**>(h);
      holder = h;
      if (!event) {
        ThrowNoThis(st.ctx);  // a wrapper whose delivery has ended
        st.failed = true;
      }
      return;
    }
    if (!bound) {
      ThrowNoThis(st.ctx);  // no native object behind it
      st.failed = true;
      return;
    }
  } else if (tag == JS_TAG_INT || tag == JS_TAG_FLOAT64 || tag == JS_TAG_BIG_INT) {
    // Only the address of an event being delivered names an event: a made-up number never reaches the framework.
    int64_t addr = 0;
    if (tag == JS_TAG_BIG_INT) {
      if (JS_ToBigInt64(st.ctx, &addr, x) < 0) {
        st.failed = true;
        return;
      }
    } else {
      double d = tag == JS_TAG_INT ? JS_VALUE_GET_INT(x) : JS_VALUE_GET_FLOAT64(x);
      addr = d >= -9.2e18 && d <= 9.2e18 ? static_cast<int64_t>(d) : 0;
    }
    const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(addr));
    if (!p) return;
    if (EventDelivery::IsLive(st.ctx, p)) {
      event = static_cast<KUVO::IEvtArgs*>(const_cast<void*>(p));
      return;
    }
  } else if (JS_IsUndefined(x) || JS_IsNull(x) || (tag == JS_TAG_BOOL && !JS_VALUE_GET_BOOL(x))) {
    return;
  }
  if (refuse) {
    ThrowArgType(st.ctx, i, "IEvtArgs or 0");
    st.failed = true;
  }
}

}  // namespace qjsbind
