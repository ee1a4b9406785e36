#include "qjsevents.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "qjsanchor.h"

namespace qjsbind {

// The spare IEvtArgs object of one context, kept for the next delivery. Its anchor reports the
// spare to the collector and frees it when the context ends.
class EventSpare final : public AnchoredSide {
 public:
  // The spare of `ctx` among this thread's (`t`), made on first use; null when the event class
  // is not registered or the context has no anchor to give.
  static EventSpare* Of(ThreadEvents& t, JSContext* ctx);
  static EventSpare* Find(ThreadEvents& t, JSContext* ctx);

  JSContext* context() const { return ctx_; }
  // Takes the spare object; false when there is none.
  bool Take(JSValue* obj, JSShapeToken** shape, JsProxy<KUVO::IEvtArgs>** holder) {
    if (!shape_) return false;
    *obj = obj_;
    *shape = shape_;
    *holder = holder_;
    shape_ = nullptr;
    return true;
  }
  // Keeps `obj` (its reference) as the spare; false when there is one already.
  bool Put(JSValue obj, JSShapeToken* shape, JsProxy<KUVO::IEvtArgs>* holder) {
    if (shape_) return false;
    obj_ = obj;
    shape_ = shape;
    holder_ = holder;
    return true;
  }

 private:
  explicit EventSpare(JSContext* ctx) : ctx_(ctx), rt_(JS_GetRuntime(ctx)) {}

  void MarkAnchored(JS_MarkFunc* mark) const override {
    if (shape_) JS_MarkValue(rt_, obj_, mark);
  }
  void AnchorGone() override;

  JSContext* ctx_;
  JSRuntime* rt_;
  ScriptAnchor anchor_;
  JSValue obj_ = JS_UNDEFINED;  // held while shape_ is set
  JSShapeToken* shape_ = nullptr;
  JsProxy<KUVO::IEvtArgs>* holder_ = nullptr;
  EventSpare* next_ = nullptr;
};

// Per thread: the deliveries running, innermost first, and the spares of the thread's contexts,
// the last one used first. One plain block, reached once per delivery; a thread_local with a
// destructor would outlive an unloaded library.
struct ThreadEvents {
  EventDelivery* innermost;
  EventSpare* spares;
};

namespace {
thread_local ThreadEvents t_events = {nullptr, nullptr};
}  // namespace

inline EventSpare* EventSpare::Of(ThreadEvents& t, JSContext* ctx) {
  if (t.spares && t.spares->ctx_ == ctx) return t.spares;
  return Find(t, ctx);
}

EventSpare* EventSpare::Find(ThreadEvents& t, JSContext* ctx) {
  EventSpare** link = &t.spares;
  for (EventSpare* s = t.spares; s; link = &s->next_, s = s->next_) {
    if (s->ctx_ != ctx) continue;
    if (s != t.spares) {
      *link = s->next_;
      s->next_ = t.spares;
      t.spares = s;
    }
    return s;
  }
  JSClassID id = JsClass<KUVO::IEvtArgs>::class_id_;
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return nullptr;
  auto* s = new EventSpare(ctx);
  if (!s->anchor_.Attach(ctx, s)) {
    delete s;
    return nullptr;
  }
  s->next_ = t.spares;
  t.spares = s;
  return s;
}

void EventSpare::AnchorGone() {
  anchor_.Forget();
  if (shape_) {
    JS_FreeShapeToken(rt_, shape_);
    shape_ = nullptr;
    JS_FreeValueRT(rt_, obj_);
  }
  ThreadEvents& t = t_events;
  for (EventSpare** link = &t.spares; *link; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      delete this;
      return;
    }
  }
  // A context ends on the thread that delivers its events; should another thread end it, the
  // entry stays listed there, matching no context, rather than dangle.
  ctx_ = nullptr;
}

EventDelivery::EventDelivery(KUVO::IEvtArgs* e) : evt_(e), thread_(&t_events) {
  outer_ = thread_->innermost;
  thread_->innermost = this;
}

EventDelivery::~EventDelivery() {
  thread_->innermost = outer_;
  for (int i = 0; i < count_; i++) inline_[i].forget(inline_[i].holder);
  if (more_) {
    for (int i = 0; i < moreCount_; i++) more_[i].forget(more_[i].holder);
    std::free(more_);
  }
  if (lentFrom_) {
    lentHolder_->ptr = nullptr;
    GiveBack();
  }
}

JSValue EventDelivery::WrapDelivered(JSContext* ctx, KUVO::IEvtArgs* e) {
  EventDelivery* d = t_events.innermost;
  if (d && d->evt_ == e) return d->WrapOwnEvent(ctx);
  return WrapEvent<KUVO::IEvtArgs>(ctx, e);
}

JSValue EventDelivery::WrapOwnEvent(JSContext* ctx) {
  if (!lentFrom_) {
    // Only the outermost delivery of an event lends: a wrapper lasts as long as that one, and
    // a lent object must be free again when its own delivery ends.
    bool outermost = true;
    for (EventDelivery* o = outer_; o && outermost; o = o->outer_) outermost = o->evt_ != evt_;
    if (outermost) {
      JSValue obj = Lend(ctx);
      if (!JS_IsUndefined(obj)) return obj;
    }
  }
  return WrapEvent<KUVO::IEvtArgs>(ctx, evt_);
}

JSValue EventDelivery::Lend(JSContext* ctx) {
  EventSpare* spare = EventSpare::Of(*thread_, ctx);
  if (!spare) return JS_UNDEFINED;
  JSValue obj;
  JSShapeToken* shape;
  JsProxy<KUVO::IEvtArgs>* h;
  if (spare->Take(&obj, &shape, &h)) {
    h->ptr = evt_;
  } else {
    obj = JS_NewObjectClass(ctx, static_cast<int>(JsClass<KUVO::IEvtArgs>::class_id_));
    if (JS_IsException(obj)) return obj;
    shape = JS_GetShapeToken(ctx, obj);
    if (!shape) {
      // A shape of its own cannot be watched: a plain wrapper then.
      JS_FreeValue(ctx, obj);
      return JS_UNDEFINED;
    }
    h = new JsProxy<KUVO::IEvtArgs>{evt_, false};
    JS_SetOpaque(obj, h);
  }
  // Not listed with the other wrappers: the delivery clears it itself as it ends.
  lentFrom_ = spare;
  lent_ = obj;
  lentShape_ = shape;
  lentHolder_ = h;
  return JS_DupValue(ctx, obj);
}

void EventDelivery::GiveBack() {
  // The holder was cleared with the other wrappers; what the script kept of the object answers
  // "no this pointer exist" as any wrapper of a finished delivery.
  JSContext* ctx = lentFrom_->context();
  if (JS_IsObjectUnobserved(ctx, lent_, lentShape_) && lentFrom_->Put(lent_, lentShape_, lentHolder_)) return;
  JS_FreeShapeToken(JS_GetRuntime(ctx), lentShape_);
  JS_FreeValue(ctx, lent_);
}

void EventDelivery::Add(const Entry& e) {
  if (count_ < kInline) {
    inline_[count_++] = e;
    return;
  }
  if (moreCount_ == capacity_) {
    int cap = capacity_ ? capacity_ * 2 : 8;
    auto* grown = static_cast<Entry*>(std::realloc(more_, sizeof(Entry) * static_cast<size_t>(cap)));
    if (!grown) throw std::bad_alloc();
    more_ = grown;
    capacity_ = cap;
  }
  more_[moreCount_++] = e;
}

bool EventDelivery::Remove(void* holder) {
  for (int i = 0; i < count_; i++) {
    if (inline_[i].holder == holder) {
      inline_[i] = inline_[--count_];
      return true;
    }
  }
  for (int i = 0; i < moreCount_; i++) {
    if (more_[i].holder == holder) {
      more_[i] = more_[--moreCount_];
      return true;
    }
  }
  return false;
}

bool EventDelivery::Holds(const void* holder) const {
  if (lentFrom_ && holder == lentHolder_) return true;
  for (int i = 0; i < count_; i++)
    if (inline_[i].holder == holder) return true;
  for (int i = 0; i < moreCount_; i++)
    if (more_[i].holder == holder) return true;
  return false;
}

bool EventDelivery::IsLive(const void* e) {
  if (!e) return false;
  for (EventDelivery* d = t_events.innermost; d; d = d->outer_)
    if (d->evt_ == e) return true;
  return false;
}

void EventDelivery::Track(const void* e, void* holder, void (*forget)(void*), const void* source) {
  EventDelivery* owner = nullptr;
  if (source) {
    for (EventDelivery* d = t_events.innermost; d && !owner; d = d->outer_)
      if (d->Holds(source)) owner = d;
  }
  if (!owner) {
    // The event lives as long as its outermost delivery.
    for (EventDelivery* d = t_events.innermost; d; d = d->outer_)
      if (d->evt_ == e) owner = d;
  }
  if (!owner) owner = t_events.innermost;
  if (owner) owner->Add(Entry{holder, forget});
}

void EventDelivery::Untrack(void* holder) {
  for (EventDelivery* d = t_events.innermost; d; d = d->outer_)
    if (d->Remove(holder)) return;
}

void KeepClassShape(JSContext* ctx, JSClassID id) {
  Context* c = Context::From(ctx);
  if (!c || id == 0) return;
  Value keeper(ctx, JS_NewObjectClass(ctx, static_cast<int>(id)));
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
    JSClassID evtClass = JsClass<KUVO::IEvtArgs>::class_id_;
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
    // Only the address of an event being delivered names an event: a made-up number never
    // reaches the framework.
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
    if (EventDelivery::IsLive(p)) {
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
