// qjsbind lent wrappers: a native object handed to a script callback as an argument, by
// LendScope's rule (the wrapper shows the object while the call runs; after it only while the
// script holds a reference that it took with AddRef), in a wrapper that is reused from call to
// call.
//
// Each context keeps one spare wrapper per class. A LentArg takes it (or makes a new one), points
// it at its object for the call and gives it back as the call ends when the script left no trace
// on it: no reference to it kept, no weak reference, no AddRef, no property or prototype change,
// still extensible. Reuse is then invisible: every call sees a clean wrapper. Else the wrapper is
// detached as any lent wrapper (it answers "no this pointer exist", or shows its object while the
// script holds the reference it took) and the next call makes a new one.
#pragma once

#include <optional>
#include <type_traits>

#include "qjscallback.h"
#include "qjsclass.h"

namespace qjsbind {

// One wrapper lent for one call: the object, where it goes back to, its shape when it was made.
struct LentObject {
  JSContext* ctx = nullptr;
  JSValue obj = JS_UNDEFINED;  // one reference
  Holder* holder = nullptr;
  JSShapeToken* shape = nullptr;  // null: it cannot be watched, never kept
  JSClassID classId = 0;
};

// Lends `p` in an object of class `id`: the context's spare of that class, else a new object
// whose holder `make` allocates. The holder is listed with the object's table as lent.
// Exception (obj) when no object could be made.
QJSBIND_API void LendObject(JSContext* ctx, JSClassID id, void* p, const CountOps* ops, Holder* (*make)(void* p),
                            LentObject* out);
// The call has ended: the wrapper becomes the context's spare again, or is detached.
QJSBIND_API void EndLentObject(LentObject* lent);

// The wrapper of a T* argument for one script call, as `value()`: 0 for null; an address, lent
// by a LendScope of its own, when the class is not registered.
template <class T>
class LentArg {
 public:
  LentArg(JSContext* ctx, T* p) {
    JSClassID id = JsClass<T>::Id();
    if (!p) {
      value_ = Value(ctx, JS_NewInt32(ctx, 0));
    } else if (id != 0 && JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) {
      LendObject(ctx, id, p, Counted<T>::ops(), &MakeHolder, &lent_);
      value_ = Value::Dup(ctx, lent_.obj);
    } else {
      scope_.emplace(ctx);
      value_ = Value(ctx, PtrToJs<T>::make(ctx, p));
      scope_->Close();
    }
  }
  ~LentArg() {
    value_ = Value();
    if (lent_.ctx) EndLentObject(&lent_);
  }
  LentArg(const LentArg&) = delete;
  LentArg& operator=(const LentArg&) = delete;

  const Value& value() const { return value_; }

 private:
  static Holder* MakeHolder(void* p) { return AsHolder(new JsProxy<T>{static_cast<T*>(p), false}); }

  LentObject lent_;
  std::optional<LendScope> scope_;
  Value value_;
};

namespace detail {
// An argument of InvokeLent: a pointer to a class in a lent wrapper, anything else as it is.
template <class A, class = void>
class LentOrPlain {
 public:
  LentOrPlain(JSContext*, A a) : a_(a) {}
  const A& get() const { return a_; }

 private:
  A a_;
};
template <class T>
class LentOrPlain<T*, std::enable_if_t<std::is_class<T>::value>> : public LentArg<T> {
 public:
  using LentArg<T>::LentArg;
  const Value& get() const { return this->value(); }
};
}  // namespace detail

// `side.Invoke(fn, args...)` with each object argument in a reused lent wrapper: for callbacks
// that a view calls once per shown item.
template <class Side, class... A>
Reply InvokeLent(const Side& side, const Value& fn, A... args) {
  if (!side.ScriptReachable() || !fn.IsFunction()) return Reply();
  JSContext* ctx = fn.context();
  return side.Invoke(fn, detail::LentOrPlain<A>(ctx, args).get()...);
}

}  // namespace qjsbind
