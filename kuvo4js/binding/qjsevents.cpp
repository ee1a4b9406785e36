#include "qjsevents.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace qjsbind {

namespace {

// The deliveries running on this thread, innermost first.
thread_local EventDelivery* t_innermost = nullptr;

}  // namespace

EventDelivery::EventDelivery(KUVO::IEvtArgs* e) : evt_(e), outer_(t_innermost) { t_innermost = this; }

EventDelivery::~EventDelivery() {
  t_innermost = outer_;
  for (int i = 0; i < count_; i++) inline_[i].forget(inline_[i].holder);
  for (int i = 0; i < moreCount_; i++) more_[i].forget(more_[i].holder);
  std::free(more_);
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
  for (int i = 0; i < count_; i++)
    if (inline_[i].holder == holder) return true;
  for (int i = 0; i < moreCount_; i++)
    if (more_[i].holder == holder) return true;
  return false;
}

bool EventDelivery::IsLive(const void* e) {
  if (!e) return false;
  for (EventDelivery* d = t_innermost; d; d = d->outer_)
    if (d->evt_ == e) return true;
  return false;
}

void EventDelivery::Track(const void* e, void* holder, void (*forget)(void*), const void* source) {
  EventDelivery* owner = nullptr;
  if (source) {
    for (EventDelivery* d = t_innermost; d && !owner; d = d->outer_)
      if (d->Holds(source)) owner = d;
  }
  if (!owner) {
    // The event lives as long as its outermost delivery.
    for (EventDelivery* d = t_innermost; d; d = d->outer_)
      if (d->evt_ == e) owner = d;
  }
  if (!owner) owner = t_innermost;
  if (owner) owner->Add(Entry{holder, forget});
}

void EventDelivery::Untrack(void* holder) {
  for (EventDelivery* d = t_innermost; d; d = d->outer_)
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
  return e ? WrapEvent<KUVO::IEvtArgs>(ctx, e) : JS_NewInt32(ctx, 0);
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
