// qjsbind event kinds: framework events lent to script for the length of their delivery.
//
// The framework owns every event and ends it once its delivery returns; script sees it through
// non-owning wrappers. A delivery (EventDelivery, opened by every road that hands an event to the
// scripts of a context) records each wrapper made of its event while it runs - the IEvtArgs
// object, its casts, the events read from its fields - and clears their pointers when it ends, so a
// wrapper kept past its delivery answers "no this pointer exist" instead of reading a finished
// event. Each context keeps its own chain of deliveries. The kinds below make and take event
// wrappers by that rule:
// - result `KUVO::IEvtArgs*` (NewValue, fields): a new IEvtArgs object recorded with the delivery;
// - argument `KUVO::IEvtArgs*`: an event object whose event is still there (else TypeError "no
//   this pointer exist"), 0, null or undefined for none, or the address of an event being
//   delivered in the context; any other number or object is refused;
// - argument `EventSource` (the casts): as above, but what is no event gives none, without error;
// - a field that shows an object without a count of its own (a text the event's raiser keeps on
//   its stack) goes out with the policy LivesWithEvent: the wrapper lasts as long as the delivery
//   of the event it was read from, as the event's own wrappers do;
// - an object a script sets into a field (the setter MemSetKeptByEvent) is kept until the event
//   ends (a reference of a counted object, else its script object): the framework tells the end
//   (KUVO::SEvtLife), after every handler has run - each slot, the named handler, the parents',
//   the host's and the hooks' - and the raiser has read the field. It is let go then, once, on
//   the context's thread, or when the context ends first. (An event the framework does not know
//   as alive keeps it for the outermost delivery of the event in the context.) An event set into
//   a field must live at least as long as the event it is set into: the same event, or one whose
//   raise is under way further out. One raised inside this one's delivery, or one that has ended,
//   is refused (TypeError, the field unchanged), and so is an object without a count that another
//   event lent (a text its raiser keeps) when that event ends first, and a wrapper whose object is
//   gone (released, or lent by a delivery that has ended): unlike an argument, it is not none;
//
// The IEvtArgs object that a delivery hands to script is taken from a spare kept per context, and
// given back when the delivery ends if the script left no trace on it (no reference kept, no weak
// reference, no property or prototype change, still extensible): reuse is then invisible. Else it
// is detached as any wrapper and the next delivery makes a new one.
#pragma once

#include <cstddef>
#include <vector>

#include "qjsclass.h"

namespace KUVO {
struct IEvtArgs;
}  // namespace KUVO

namespace qjsbind {

class EventSpare;
class EventDelivery;

// What a script set into an event's field, kept for the event: its script object (one
// reference) and, for a counted object, one reference of that object.
struct KeptObject {
  JSValue value;
  void* p;
  const CountOps* ops;  // null: no count of its own
  // Gives both references back.
  void LetGo(JSContext* ctx) const;
};

// The holder of every object of an event class: the event, never owned (read as any holder), and
// the delivery that the wrapper belongs to while that delivery runs.
struct EventHolder {
  Holder proxy;
  EventDelivery* delivery = nullptr;
};

class QJSBIND_API EventDelivery {
 public:
  // Opens the delivery of `e` to the scripts of `ctx`.
  EventDelivery(JSContext* ctx, KUVO::IEvtArgs* e);
  ~EventDelivery();
  EventDelivery(const EventDelivery&) = delete;
  EventDelivery& operator=(const EventDelivery&) = delete;

  // True while `e` is being delivered to the scripts of `ctx`.
  static bool IsLive(JSContext* ctx, const void* e);
  // Records the holder of a new wrapper of `e` in `ctx`. It lasts as long as the delivery of
  // `source` (the holder of the wrapper it was made from, when that is recorded), else as the
  // outermost delivery of `e`, else as the innermost delivery; outside any delivery it is not
  // recorded.
  static void Track(JSContext* ctx, const void* e, EventHolder* holder, const void* source = nullptr);
  // A finalized wrapper leaves its delivery.
  static void Untrack(EventHolder* holder);
  // `value` (a wrapper of an object without a count, read from the event object `source`) shows
  // its object until the delivery that `source` belongs to ends; the delivery holds it till then.
  // Outside any delivery it shows nothing.
  static void Hold(JSContext* ctx, JSValueConst source, JSValueConst value);
  // What a script set into a field of the event object `source` stays alive until that event
  // ends: its script object `value`, and with `ops` a reference of the counted object `p`. Then
  // they are let go of.
  static void Keep(JSContext* ctx, JSValueConst source, JSValueConst value, void* p, const CountOps* ops);
  // Whether the event `e` lives at least as long as the event of the event object `source`.
  static bool LastsAsLongAs(JSContext* ctx, const void* e, JSValueConst source);
  // The event whose delivery lent `value` (a wrapper given by Hold) in `ctx`, or null.
  static const void* LentBy(JSContext* ctx, JSValueConst value);
  // The IEvtArgs object of `e` for script: the context's spare when `e` is the context's innermost
  // delivery and that delivery has lent none yet, else a new wrapper. `e` is not null.
  static JSValue WrapDelivered(JSContext* ctx, KUVO::IEvtArgs* e);
  // The same for this delivery's own event (not null), which it need not look up.
  JSValue WrapOwnEvent(JSContext* ctx);
  // The context `c` ends while its deliveries still run: they end without it.
  static void ContextEnds(Context* c);

 private:
  static constexpr int kInline = 4;

  // The delivery that a wrapper of `e` made from `source` (a holder, or null) lasts as long as.
  static EventDelivery* OwnerOf(Context* c, const void* e, const void* source);
  // The delivery that the event object `source` belongs to, null outside any (or a context gone).
  static EventDelivery* OwnerOfObject(JSContext* ctx, JSValueConst source);
  void Add(EventHolder* h);
  void Remove(EventHolder* h);
  // Ends what Hold gave this delivery (the wrappers answer "no this pointer exist") and lets go
  // of what Keep gave it (for an event the framework does not know as alive).
  void EndHeld(JSContext* ctx);
  // Lends the context's spare (or a new reusable object) as this delivery's event object.
  JSValue Lend(JSContext* ctx);

  KUVO::IEvtArgs* evt_;
  Context* context_;  // null for a context without one, or once it ended
  EventDelivery* outer_;
  EventHolder* inline_[kInline];
  int count_ = 0;
  EventHolder** more_ = nullptr;  // beyond kInline entries
  int capacity_ = 0;
  int moreCount_ = 0;
  // The object lent to script, if any: the spare it came from.
  EventSpare* lentFrom_ = nullptr;
  struct HeldWrapper {
    JSValue value;      // one reference
    const void* event;  // the event it was read from
  };
  std::vector<HeldWrapper> held_;  // wrappers given by Hold
  std::vector<KeptObject> kept_;   // what Keep was given for an event the framework does not know
};

// A new non-owning wrapper of class T over the event `e`, recorded with its delivery; `source` is
// the holder of the wrapper it was made from, if any.
template <class T>
JSValue WrapEvent(JSContext* ctx, T* e, const void* source = nullptr) {
  JSClassID id = JsClass<T>::Id();
  // Before the class exists the event goes out as its address; it is never taken back as one.
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id))
    return JS_NewBigUint64(ctx, reinterpret_cast<uintptr_t>(e));
  JSValue obj = NewClassObject(ctx, id);
  if (JS_IsException(obj)) return obj;
  auto* h = new EventHolder{{static_cast<void*>(e), false}};
  JS_SetOpaque(obj, h);
  EventDelivery::Track(ctx, e, h, source);
  return obj;
}

// The same as a value: the Number 0 for no event.
template <class T>
Value NewEvent(Context& c, T* e, const void* source = nullptr) {
  JSContext* ctx = c.context();
  return Value(ctx, e ? WrapEvent<T>(ctx, e, source) : JS_NewInt32(ctx, 0));
}

// The finalizer of the event classes: the holder leaves its delivery and goes; the event is the
// framework's.
QJSBIND_API void EventFinalizer(JSRuntime*, JSValue val);

// The lifetime policy of an event field that shows an object without a count of its own: the
// wrapper read lasts as long as the event's delivery (EventDelivery::Hold).
struct LivesWithEvent {
  static void After(JSContext* ctx, JSValueConst self, int, JSValueConst*, JSValueConst result) {
    EventDelivery::Hold(ctx, self, result);
  }
};

// The setter of an event field that shows an object: what is set is kept until the event ends
// (EventDelivery::Keep), so that the field never shows an object the script has let go of. A
// wrapper whose object is gone is refused, not read as none: the field keeps its value.
template <class T, class M>
JSValue MemSetKeptByEvent(JSContext* ctx, JSValueConst this_val, JSValueConst val, int magic) {
  using Object = std::remove_cv_t<std::remove_pointer_t<M>>;
  Holder* before = ThisHolder<T>(ctx, this_val);
  const M old = before && before->ptr ? detail::MemberAt<M>(static_cast<T*>(before->ptr), magic) : M();
  JSValue r = MemSet<T, M>(ctx, this_val, val, magic);
  if (JS_IsException(r)) return r;
  Holder* h = ThisHolder<T>(ctx, this_val);
  if (h && h->ptr) {
    M& field = detail::MemberAt<M>(static_cast<T*>(h->ptr), magic);
    // The conversion gives none for a wrapper whose object is gone (an event's is refused there).
    if (!field && JS_IsObject(val) && IsGoneObject(ctx, val, JsClass<Object>::Id(), typeid(Object*))) {
      field = old;
      return JS_ThrowTypeError(ctx, "an object that is gone cannot be set into a field");
    }
    if constexpr (std::is_base_of<KUVO::IEvtArgs, Object>::value) {
      if (field && field != old && !EventDelivery::LastsAsLongAs(ctx, field, this_val)) {
        field = old;
        return JS_ThrowTypeError(ctx, "an event set into a field must last as long as the event it is set into");
      }
    }
    if constexpr (!IsCountedType<Object>::value) {
      // An object without a count that an event lent (its raiser's) lasts only as long as that event.
      const void* lender = EventDelivery::LentBy(ctx, val);
      if (field != old && lender && !EventDelivery::LastsAsLongAs(ctx, lender, this_val)) {
        field = old;
        return JS_ThrowTypeError(ctx, "an object lent by an event must last as long as the event it is set into");
      }
    }
    M p = field;
    EventDelivery::Keep(ctx, this_val, val, const_cast<void*>(static_cast<const void*>(p)),
                        p ? Counted<Object>::ops() : nullptr);
  }
  return r;
}

// The class definition of an event class: its finalizer, no mark hook (an event object holds no
// script value).
inline JSClassDef EventClassDef(const char* name) {
  JSClassDef def{};
  def.class_name = name;
  def.finalizer = &EventFinalizer;
  return def;
}

// Keeps one empty object of class `id` for the life of the context: the event objects of the
// class then share its initial shape instead of making and freeing one per event.
QJSBIND_API void KeepClassShape(JSContext* ctx, JSClassID id);

// Events going out: an IEvtArgs object (the Number 0 for none).
template <>
struct QJSBIND_API PtrToJs<KUVO::IEvtArgs, void> {
  static JSValue make(JSContext* ctx, KUVO::IEvtArgs* e);
};

// The event an argument names, by the rules above. `refuse`: what is no event fails the call.
struct QJSBIND_API EventRef {
  KUVO::IEvtArgs* event = nullptr;
  const void* holder = nullptr;  // the holder of the wrapper it came from
  EventRef(CallState& st, const ArgList& a, int i, bool refuse);
};

// An event argument of a cast: what names no event gives none.
class QJSBIND_API EventSource : public ArgKind {
 public:
  EventSource(CallState& st, const ArgList& a, int i) : ref_(st, a, i, false) {}
  KUVO::IEvtArgs* get() const { return ref_.event; }
  const void* holder() const { return ref_.holder; }

 private:
  EventRef ref_;
};

template <>
struct Arg<KUVO::IEvtArgs*> {
  EventRef ref;
  Arg(CallState& st, const ArgList& a, int i) : ref(st, a, i, true) {}
  KUVO::IEvtArgs* get() const { return ref.event; }
};

}  // namespace qjsbind
