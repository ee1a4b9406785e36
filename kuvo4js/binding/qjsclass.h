// qjsbind class registration and call trampolines.
#pragma once

#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "qjsconv.h"
#include "qjsproto.h"

#if defined(JS_NAN_BOXING) || defined(CONFIG_CHECK_JSVALUE)
#error "qjsbind expects the struct form of JSValue (64-bit builds)"
#endif

namespace qjsbind {

template <class T>
T* ThisPtr(JSContext* ctx, JSValueConst v);
template <class T>
bool GetSafeThis(JSContext* ctx, JSValueConst value, JsProxy<T>** holder);

// How an owned native object is given up when its script object is finalized. Specialise for
// counted objects that others may still hold (release the script's reference instead).
template <class T, class = void>
struct IsOwnable : std::false_type {};
template <class T>
struct IsOwnable<T, std::void_t<decltype(sizeof(T))>> : std::bool_constant<!std::is_abstract_v<T>> {};

template <class T, class = void>
struct Deleter {
  static void destroy(T* p) {
    // Interfaces (abstract, or only declared) are only ever wrapped, never owned, and may lack a
    // virtual destructor. A counted object gives back the script object's reference: whoever
    // else holds it (a wrapper that showed it to script, the framework) keeps it.
    if constexpr (IsCountedType<T>::value) {
      p->Release();
    } else if constexpr (IsOwnable<T>::value) {
      // An owned object was made by its class's own constructor, so its dynamic type is T.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdelete-non-virtual-dtor"
      delete p;
#pragma GCC diagnostic pop
    } else {
      (void)p;
    }
  }
};

// Base of native objects that call script callbacks on their own script object. `jsThis` never
// owns its value: the script object owns the native object, so it outlives it.
class QJSBIND_API JsThisOwner {
 public:
  JsThisOwner() = default;
  JsThisOwner(const JsThisOwner&) = delete;
  JsThisOwner& operator=(const JsThisOwner&) = delete;
  virtual const Value* GetJsThis() const { return &jsThis; }

  Value jsThis;

 protected:
  ~JsThisOwner() { jsThis.release(); }
};

// Reports a held script value to the collector (for Mark hooks).
inline void MarkValue(const Value& v, JS_MarkFunc* mark) {
  if (v.context()) JS_MarkValue(JS_GetRuntime(v.context()), v.get(), mark);
}

// ---- internals shared by the templates -----------------------------------------------------------

namespace detail {

inline JSValue BitsValue(uint64_t bits) {
  JSValue v;
  v.tag = JS_TAG_FLOAT64;
  std::memcpy(&v.u, &bits, sizeof bits);
  return v;
}
inline uint64_t ValueBits(JSValueConst v) {
  uint64_t bits;
  std::memcpy(&bits, &v.u, sizeof bits);
  return bits;
}
// A plain function pointer stored in one raw data value.
template <class F>
inline JSValue FuncData(F fn) {
  static_assert(sizeof(F) == sizeof(uint64_t), "function pointer size");
  uint64_t bits;
  std::memcpy(&bits, &fn, sizeof bits);
  return BitsValue(bits);
}
template <class F>
inline F DataFunc(JSValueConst v) {
  uint64_t bits = ValueBits(v);
  F fn;
  std::memcpy(&fn, &bits, sizeof fn);
  return fn;
}

template <class F>
struct MemTraits;
#define QJSBIND_MEMTRAITS(CV)             \
  template <class C, class R, class... A> \
  struct MemTraits<R (C::*)(A...) CV> {   \
    typedef R Ret;                        \
    typedef C Class;                      \
    template <class T>                    \
    using Rebind = R (T::*)(A...) CV;     \
  };
QJSBIND_MEMTRAITS()
QJSBIND_MEMTRAITS(const)
QJSBIND_MEMTRAITS(noexcept)
QJSBIND_MEMTRAITS(const noexcept)
#undef QJSBIND_MEMTRAITS

// How many script arguments a parameter reads: 1, or the holder's kSlots.
template <class H, class = void>
struct SlotsOf : std::integral_constant<int, 1> {};
template <class H>
struct SlotsOf<H, std::void_t<decltype(H::kSlots)>> : std::integral_constant<int, H::kSlots> {};

// The argument slot of each parameter, and (last) the number of script arguments read.
template <class... H>
constexpr std::array<int, sizeof...(H) + 1> SlotIndexes() {
  std::array<int, sizeof...(H) + 1> out{};
  int next = 0;
  size_t k = 0;
  ((out[k++] = next, next += SlotsOf<H>::value), ...);
  out[k] = next;
  return out;
}

template <class H, class = void>
struct HasLive : std::false_type {};
template <class H>
struct HasLive<H, std::void_t<decltype(std::declval<const H&>().Live())>> : std::true_type {};

// False, with a TypeError, when the object of an argument went while later arguments converted.
template <class H>
inline bool ArgLive(CallState& st, const H& h, int slot) {
  if constexpr (HasLive<H>::value) {
    if (!st.failed && !h.Live()) {
      JS_ThrowTypeError(st.ctx, "argument %d was released while the arguments were converted", slot + 1);
      st.failed = true;
    }
  }
  return !st.failed;
}

// Converts every argument, in order, then calls `fn` with them unless a conversion failed or
// converting ran script that gave up `this` (`self`, the holder of `this`) or an object argument.
template <class R, class... A, class Fn, size_t... I>
inline JSValue CallWith(CallState& st, const ArgList& args, Fn&& fn, std::index_sequence<I...>,
                        const Holder* self = nullptr) {
  constexpr auto kSlot = SlotIndexes<ArgOf<A>...>();
  std::tuple<ArgOf<A>...> held{ArgOf<A>(st, args, kSlot[I])...};
  (void)kSlot;
  (void)held;
  if (st.failed) return JS_EXCEPTION;
  if (self && !self->ptr) {
    ThrowNoThis(st.ctx);
    st.failed = true;
    return JS_EXCEPTION;
  }
  (void)(ArgLive(st, std::get<I>(held), kSlot[I]) && ...);
  if (st.failed) return JS_EXCEPTION;
  if constexpr (std::is_void<R>::value) {
    fn(std::get<I>(held).get()...);
    return JS_UNDEFINED;
  } else {
    return MakeJs(st.ctx, fn(std::get<I>(held).get()...));
  }
}

template <class T, class R, class... A>
inline JSValue InvokeMember(CallState& st, T* obj, R (T::*f)(A...), const ArgList& args, const Holder* self = nullptr) {
  return CallWith<R, A...>(
      st, args, [obj, f](auto&&... a) -> R { return (obj->*f)(std::forward<decltype(a)>(a)...); },
      std::index_sequence_for<A...>(), self);
}
template <class T, class R, class... A>
inline JSValue InvokeMember(CallState& st, T* obj, R (T::*f)(A...) const, const ArgList& args,
                            const Holder* self = nullptr) {
  return CallWith<R, A...>(
      st, args, [obj, f](auto&&... a) -> R { return (obj->*f)(std::forward<decltype(a)>(a)...); },
      std::index_sequence_for<A...>(), self);
}
template <class T, class R, class... A>
inline JSValue InvokeMember(CallState& st, T* obj, R (T::*f)(A...) noexcept, const ArgList& args,
                            const Holder* self = nullptr) {
  R (T::*g)(A...) = f;
  return InvokeMember(st, obj, g, args, self);
}
template <class T, class R, class... A>
inline JSValue InvokeMember(CallState& st, T* obj, R (T::*f)(A...) const noexcept, const ArgList& args,
                            const Holder* self = nullptr) {
  R (T::*g)(A...) const = f;
  return InvokeMember(st, obj, g, args, self);
}
template <class R, class... A>
inline JSValue InvokeFree(CallState& st, R (*f)(A...), const ArgList& args) {
  return CallWith<R, A...>(
      st, args, [f](auto&&... a) -> R { return f(std::forward<decltype(a)>(a)...); }, std::index_sequence_for<A...>());
}

template <class F>
struct SelfParam;
template <class R, class S, class... A>
struct SelfParam<R (*)(S, A...)> {
  typedef S type;
};

template <class F>
struct FreeTraits;
template <class R, class... A>
struct FreeTraits<R (*)(A...)> {
  typedef R Ret;
  // The number of script arguments the function reads.
  static constexpr int kArity = SlotIndexes<ArgOf<A>...>()[sizeof...(A)];
};
template <class R, class... A>
struct FreeTraits<R (*)(A...) noexcept> : FreeTraits<R (*)(A...)> {};

// How a typed row receives `this`: as the native object (a pointer to the class or to one of its
// bases) or as the holder of the script object (rows that look at ownership).
template <class T, class S>
struct SelfOf;
template <class T, class B>
struct SelfOf<T, B*> {
  static_assert(std::is_convertible<T*, B*>::value, "the first parameter must be the class or one of its bases");
  static B* Pass(Holder* h) { return static_cast<T*>(h->ptr); }
};
template <class T>
struct SelfOf<T, JsProxy<T>&> {
  static JsProxy<T>& Pass(Holder* h) { return *reinterpret_cast<JsProxy<T>*>(h); }
};

template <class T, class R, class S, class... A>
inline JSValue InvokeSelf(CallState& st, R (*f)(S, A...), Holder* self, const ArgList& args) {
  return CallWith<R, A...>(
      st, args, [f, self](auto&&... a) -> R { return f(SelfOf<T, S>::Pass(self), std::forward<decltype(a)>(a)...); },
      std::index_sequence_for<A...>(), self);
}

// A native call running on an object: the object stays until the call ends (ObjectTable).
class CallOn {
 public:
  explicit CallOn(const Holder* h) : t_(ObjectTable::BeginCall(h)) {}
  ~CallOn() { ObjectTable::EndCall(t_); }
  CallOn(const CallOn&) = delete;
  CallOn& operator=(const CallOn&) = delete;

 private:
  Tracked* t_;
};

// Creating function from a typed one: converts the arguments in the running constructor's scope.
template <class R, class... A>
R* CreateTyped(R* (*fn)(A...), ArgList& args) {
  CallScope* sc = CallScope::Current();
  CallState local(args.context());
  CallState& st = sc ? static_cast<CallState&>(*sc) : local;
  R* made = nullptr;
  CallWith<void, A...>(
      st, args, [&made, fn](auto&&... a) { made = fn(std::forward<decltype(a)>(a)...); },
      std::index_sequence_for<A...>());
  if (!sc && local.failed) NoteConversionFailure();
  return made;
}

template <class... Pol>
inline void ApplyPolicies(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, JSValueConst result) {
  if constexpr (sizeof...(Pol) > 0) {
    if (JS_IsException(result)) return;
    (Pol::After(ctx, self, argc, argv, result), ...);
  }
}

}  // namespace detail

// ---- lifetime policies of a row (pybind11's keep_alive) -------------------------------------------
// A policy is a type with `static void After(ctx, this, argc, argv, result)`, run once the row's
// call has succeeded. Rows take them as trailing arguments: AddFunc("Root", &SXmlDoc::root, P()).

constexpr int kThis = -1;  // the call's `this`; 0, 1, ... name the arguments

// Gives `result` a link to the owner of `source`: an owned object of class `ownerClass` is its own
// owner; any other object passes on the link it holds itself. The link is the property
// `linkName` of `result` (not enumerable, writable or configurable).
QJSBIND_API void LinkOwner(JSContext* ctx, JSValueConst source, JSValueConst result, JSClassID ownerClass,
                           const char* linkName);

// The result keeps alive the owner of what `From` designates (see LinkOwner). `Link` names the
// owner class (`Link::Owner`) and the link property (`Link::kName`). A wrapper result lives no
// longer than the native object it lives in: when that object goes, the result goes dead too.
template <class Link, int From = kThis>
struct KeepsOwner {
  static void After(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, JSValueConst result) {
    JSValueConst source = From == kThis ? self : (From < argc ? argv[From] : JS_UNDEFINED);
    LinkOwner(ctx, source, result, JsClass<typename Link::Owner>::Id(), Link::kName);
    ObjectTable::Depends(ctx, source, result);
  }
};

// The row's result comes with a reference that its producer added for the caller: it belongs to
// the script, which gives it back with Release (a create or load operation).
struct GivesRef {
  static void After(JSContext* ctx, JSValueConst, int, JSValueConst*, JSValueConst result) {
    ObjectTable::HandedOver(ctx, result);
  }
};

// The holder of `this` when it is an object of class T or a descendant whose native object is
// there; null otherwise.
template <class T>
inline Holder* ThisHolder(JSContext* ctx, JSValueConst v) {
  JSClassID want = JsClass<T>::Id();
  if (!JS_IsObject(v) || want == 0) return nullptr;
  void* h = JS_GetOpaque(v, want);  // the common case: exactly this class
  if (!h) h = HolderOf(ctx, v, want, nullptr);
  return h && static_cast<Holder*>(h)->ptr ? static_cast<Holder*>(h) : nullptr;
}

// The native object behind `this` when it is of class T or a descendant; null otherwise.
template <class T>
inline T* ThisPtr(JSContext* ctx, JSValueConst v) {
  Holder* h = ThisHolder<T>(ctx, v);
  return h ? static_cast<T*>(h->ptr) : nullptr;
}

// The holder of an object of class T (or a descendant); false for anything else. The context is
// the one of the running native entry.
template <class T>
bool GetSafeThis(JSContext* ctx, JSValueConst value, JsProxy<T>** holder) {
  if (!JS_IsObject(value) || JsClass<T>::Id() == 0) return false;
  void* h = HolderOf(ctx, value, JsClass<T>::Id(), nullptr);
  if (!h) return false;
  *holder = static_cast<JsProxy<T>*>(h);
  return true;
}

// Lists a new holder in the object table of its context.
template <class T>
void NoteWrapped(JSContext* ctx, JSValueConst obj, JsProxy<T>* h) {
  if (ObjectTable* table = ObjectTable::Of(ctx)) table->Wrapped(ctx, obj, AsHolder(h), Counted<T>::ops());
}

// A new script object of class `id` holding `p`.
template <class T>
JSValue WrapObject(JSContext* ctx, JSClassID id, T* p, bool owned) {
  JSValue obj = NewClassObject(ctx, id);
  if (JS_IsException(obj)) {
    if (owned) Deleter<T>::destroy(p);
    return obj;
  }
  auto* h = new JsProxy<T>{p, owned};
  JS_SetOpaque(obj, h);
  NoteWrapped(ctx, obj, h);
  return obj;
}

// An address handed to script as a pointer of type P*.
template <class P>
JSValue AddressToJs(JSContext* ctx, P* p) {
  RegisterObjectAddress(ctx, p, typeid(P*), Counted<P>::ops());
  return JS_NewBigUint64(ctx, reinterpret_cast<uintptr_t>(p));
}

template <class P, class E>
JSValue PtrToJs<P, E>::make(JSContext* ctx, P* p) {
  if (!p) return JS_NewInt32(ctx, 0);
  JSClassID id = JsClass<P>::Id();
  if (id != 0 && JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return WrapObject<P>(ctx, id, p, false);
  return AddressToJs(ctx, p);
}

template <class S>
JSValue MakeStructCopy(JSContext* ctx, const S& v) {
  JSClassID id = JsClass<S>::Id();
  if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return JS_UNDEFINED;
  return WrapObject<S>(ctx, id, new S(v), true);
}

// ---- trampolines ---------------------------------------------------------------------------------
// Every entry from script runs its native part in detail::ScopedCall (qjsscope.h). The entries on an
// object (method rows, property rows) are one function, MethodEntry, with the row's kind as a type.

namespace detail {

// A member pointer kept as its raw words (function address or virtual slot, and this-adjustment).
template <class F>
inline F MemberOf(const JSValue* data) {
  uint64_t bits[2] = {ValueBits(data[0]), ValueBits(data[1])};
  F f;
  static_assert(sizeof(F) == sizeof bits, "member function pointer layout");
  std::memcpy(&f, bits, sizeof f);
  return f;
}

// The member of `obj` at byte offset `magic` (a property row).
template <class M>
inline M& MemberAt(void* obj, int magic) {
  return *reinterpret_cast<M*>(static_cast<char*>(obj) + static_cast<uint16_t>(magic));
}

// The kinds of rows on an object: `Run(state, holder of this, args, magic, data)` is the native part.
// A member of T or of one of its bases, kept in the row's data.
template <class T, class F>
struct MemberRow {
  static JSValue Run(CallState& st, Holder* h, const ArgList& args, int, const JSValue* data) {
    typename MemTraits<F>::Class* self = static_cast<T*>(h->ptr);  // the upcast applies the base's offset
    return InvokeMember(st, self, MemberOf<F>(data), args, h);
  }
};
// A typed hand-written row: R fn(T* or a base, Args...), or R fn(JsProxy<T>&, Args...); the
// arguments convert as a member's do, and the row may fail the call itself (RefuseArg).
template <class T, class F>
struct SelfRow {
  static JSValue Run(CallState& st, Holder* h, const ArgList& args, int, const JSValue* data) {
    return InvokeSelf<T>(st, DataFunc<F>(data[0]), h, args);
  }
};
// A data member's getter and setter; `magic` is its offset.
template <class T, class M>
struct FieldGet {
  static JSValue Run(CallState& st, Holder* h, const ArgList&, int magic, const JSValue*) {
    return MakeJs(st.ctx, MemberAt<const M>(static_cast<T*>(h->ptr), magic));
  }
};
template <class T, class M>
struct FieldSet {
  static JSValue Run(CallState& st, Holder* h, const ArgList& args, int magic, const JSValue*) {
    ArgOf<M> a(st, args, 0);
    if (!st.failed && !h->ptr) {
      ThrowNoThis(st.ctx);  // converting the value gave up `this`
      st.failed = true;
    }
    if (!st.failed && ArgLive(st, a, 0)) MemberAt<M>(static_cast<T*>(h->ptr), magic) = a.get();
    return JS_UNDEFINED;
  }
};

}  // namespace detail

// The entry of a row on an object of class T: `this` must be of T or below with its native object
// there (else "no this pointer exist"); the object stays while the call runs; the row runs scoped,
// and the row's policies follow a result.
template <class T, class Row, class... Pol>
JSValue MethodEntry(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic, JSValue* data) {
  Holder* h = ThisHolder<T>(ctx, this_val);
  if (!h) return ThrowNoThis(ctx);
  detail::CallOn running(h);
  ArgList args(ctx, argc, argv);
  JSValue r = detail::ScopedCall(ctx, [&](CallScope& scope) { return Row::Run(scope, h, args, magic, data); });
  detail::ApplyPolicies<Pol...>(ctx, this_val, argc, argv, r);
  return r;
}

template <class T, class M, class... Pol>
JSValue MemGet(JSContext* ctx, JSValueConst this_val, int magic) {
  return MethodEntry<T, detail::FieldGet<T, M>, Pol...>(ctx, this_val, 0, nullptr, magic, nullptr);
}

template <class T, class M>
JSValue MemSet(JSContext* ctx, JSValueConst this_val, JSValueConst val, int magic) {
  JSValueConst one[1] = {val};
  return MethodEntry<T, detail::FieldSet<T, M>>(ctx, this_val, 1, one, magic, nullptr);
}

// A setter that tells the object once the member is set.
template <class T, class M, void (T::*Changed)()>
JSValue MemSetTold(JSContext* ctx, JSValueConst this_val, JSValueConst val, int magic) {
  JSValue r = MemSet<T, M>(ctx, this_val, val, magic);
  if (JS_IsException(r)) return r;
  if (Holder* h = ThisHolder<T>(ctx, this_val))
    if (T* obj = static_cast<T*>(h->ptr)) (obj->*Changed)();
  return r;
}

// A module function: R fn(Args...), any `this`.
template <class F, class... Pol>
JSValue CallCFun(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int, JSValue* data) {
  F fn = detail::DataFunc<F>(data[0]);
  ArgList args(ctx, argc, argv);
  JSValue r = detail::ScopedCall(ctx, [&](CallState& st) { return detail::InvokeFree(st, fn, args); });
  detail::ApplyPolicies<Pol...>(ctx, this_val, argc, argv, r);
  return r;
}

template <class T, class C, T* (*Create)(ArgList&), class... Pol>
JSValue ObjConstructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int magic) {
  JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
  if (JS_IsException(proto)) return proto;
  Value obj(ctx, JS_NewObjectProtoClass(ctx, proto, C::Id()));
  JS_FreeValue(ctx, proto);
  if (obj.IsException()) return obj.release();
  ArgList args(ctx, argc, argv);
  JSValue r = detail::ScopedCall(ctx, [&](CallScope& scope) -> JSValue {
    T* p = Create(args);
    if (!p && !scope.failed) return JS_ThrowOutOfMemory(ctx);
    if (p) {
      auto* h = new JsProxy<T>{p, true};
      JS_SetOpaque(obj.get(), h);
      NoteWrapped(ctx, obj.get(), h);
    }
    if (scope.failed) return JS_EXCEPTION;  // `obj` goes, and its finalizer gives up what was made
    if constexpr (std::is_base_of<JsThisOwner, T>::value) {
      if (magic == 1) p->jsThis.Attach(ctx, obj.get());
    }
    return obj.release();
  });
  detail::ApplyPolicies<Pol...>(ctx, JS_UNDEFINED, argc, argv, r);
  return r;
}

// Creating function for ObjConstructor from a typed function `T* Fn(Args...)`.
template <auto Fn>
typename detail::FreeTraits<decltype(Fn)>::Ret CreateFrom(ArgList& args) {
  return detail::CreateTyped(Fn, args);
}

// Creating function that picks, among typed creating functions, the one that reads as many script
// arguments as the call has, and otherwise the one that reads none.
template <auto... Fns>
std::common_type_t<typename detail::FreeTraits<decltype(Fns)>::Ret...> ByArgCount(ArgList& args) {
  static_assert(((detail::FreeTraits<decltype(Fns)>::kArity == 0) || ...), "one form must take no arguments");
  std::common_type_t<typename detail::FreeTraits<decltype(Fns)>::Ret...> made = nullptr;
  bool chosen = false;
  auto tryForm = [&](auto fn, int64_t arity, int64_t want) {
    if (!chosen && arity == want) {
      made = detail::CreateTyped(fn, args);
      chosen = true;
    }
  };
  (tryForm(Fns, detail::FreeTraits<decltype(Fns)>::kArity, args.size()), ...);
  if (!chosen) (tryForm(Fns, detail::FreeTraits<decltype(Fns)>::kArity, 0), ...);
  return made;
}

// Creating function for ObjConstructor: converts the arguments to Args and returns new T(args...).
// Returns null (no object made) when a conversion failed.
template <class T, class... Args>
T* constructor(ArgList& args) {
  CallScope* sc = CallScope::Current();
  CallState local(args.context());
  CallState& st = sc ? static_cast<CallState&>(*sc) : local;
  T* made = nullptr;
  detail::CallWith<void, Args...>(
      st, args, [&made](auto&&... a) { made = new T(std::forward<decltype(a)>(a)...); },
      std::index_sequence_for<Args...>());
  if (!sc && local.failed) NoteConversionFailure();
  return made;
}

template <class T>
void ObjFinalizer(JSRuntime*, JSValue val) {
  JSClassID id = JS_GetObjectClassID(val);
  if (id == 0) return;
  auto* h = static_cast<JsProxy<T>*>(JS_GetOpaque(val, id));
  if (!h) return;
  FinalizingScope finalizing;
  ObjectTable::Finalized(AsHolder(h));
  if (h->owned && h->ptr) Deleter<T>::destroy(h->ptr);
  delete h;
  JS_SetOpaque(val, nullptr);
}

// The mark hook of a class that reports the script values its native object holds.
template <class T, void (T::*Mark)(JS_MarkFunc*)>
void ObjMark(JSRuntime*, JSValueConst val, JS_MarkFunc* mark_func) {
  JSClassID id = JS_GetObjectClassID(val);
  if (id == 0) return;
  auto* h = static_cast<JsProxy<T>*>(JS_GetOpaque(val, id));
  if (h && h->owned && h->ptr) (h->ptr->*Mark)(mark_func);
}

// The mark hook of a callback native: its held script values.
template <class T>
void ObjMarkScript(JSRuntime*, JSValueConst val, JS_MarkFunc* mark_func) {
  JSClassID id = JS_GetObjectClassID(val);
  if (id == 0) return;
  auto* h = static_cast<JsProxy<T>*>(JS_GetOpaque(val, id));
  if (h && h->owned && h->ptr) h->ptr->MarkScript(mark_func);
}

namespace detail {
template <class T, class = void>
struct MarksScript : std::false_type {};
template <class T>
struct MarksScript<T, std::void_t<decltype(std::declval<const T&>().MarkScript(static_cast<JS_MarkFunc*>(nullptr)))>>
    : std::true_type {};
}  // namespace detail

// ---- registration --------------------------------------------------------------------------------

template <class T>
class JsClass {
 public:
  // One process-wide id per native type, shared by every library that registers or converts T:
  // the registry's slot, since a template's static member is one per library wherever the
  // compiler and loader do not merge them.
  static JSClassID& Id() {
    static JSClassID& slot = ClassIdSlot(typeid(T*));
    return slot;
  }

  // A module's class: its prototype is planned here and made when a script first needs it
  // (qjsproto.h). Row names must outlive the context (literals).
  JsClass(Module* module, const char* name) : ctx_(module->context()), module_(module), created_(false), name_(name) {
    if (Context* c = Context::From(ctx_)) {
      plans_ = &c->protoPlans();
      planIndex_ = plans_->Add();
    } else {
      proto_ = Value(ctx_, JS_NewObject(ctx_));
    }
  }
  // A class made outside the module's registration, when it is first needed: it exports nothing, so
  // it takes no constructor, and its prototype is made at once.
  JsClass(JSContext* ctx, const char* name)
      : ctx_(ctx), proto_(ctx_, JS_NewObject(ctx_)), module_(nullptr), created_(false), name_(name) {}
  // The chain's rows go into their plan's block (or, short of memory, when next needed).
  ~JsClass() {
    if (plans_) plans_->Close();
  }
  JsClass(const JsClass&) = delete;
  JsClass& operator=(const JsClass&) = delete;

  JSContext* context() const { return ctx_; }
  Module* module() const { return module_; }
  // The prototype, made now if it was only planned: rows added after this go straight onto it.
  const Value& prototype() {
    if (plans_) {
      proto_ = Value(ctx_, detail::PlannedProto(ctx_, planIndex_));
      plans_ = nullptr;
    }
    return proto_;
  }
  const char* name() const { return name_; }
  bool created() const { return created_; }
  // True once the class is made in `ctx`: registered in its runtime (the id is the process's) and
  // with its prototype in the context.
  static bool MadeIn(JSContext* ctx) { return detail::ClassProtoMade(ctx, Id()); }

  void NewClass(JSClassDef* def, unsigned parentId) {
    if (Id() == 0) JS_NewClassID(&Id());
    MarkBoundClass(Id(), name_, typeid(T*));
    JS_NewClass(JS_GetRuntime(ctx_), Id(), def);  // a second definition keeps the first
    created_ = true;
    if (plans_) {
      detail::PlanClass(ctx_, planIndex_, Id(), parentId);
      return;
    }
    JS_SetClassProto(ctx_, Id(), proto_.dup());
    if (parentId != 0) detail::LinkParent(ctx_, Id(), parentId, proto_.get());
  }
  // The usual class definition: this class's finalizer, and the mark hook of a callback native
  // (qjscallback.h), which reports its callbacks; other classes have none.
  void NewClass(unsigned parentId = 0) {
    JSClassDef def{};
    def.class_name = name_;
    def.finalizer = &ObjFinalizer<T>;
    if constexpr (detail::MarksScript<T>::value) def.gc_mark = &ObjMarkScript<T>;
    NewClass(&def, parentId);
  }
  // The same with the mark hook of a class that holds script values: k.NewClass<&T::Mark>(parent).
  template <void (T::*Mark)(JS_MarkFunc*)>
  void NewClass(unsigned parentId = 0) {
    JSClassDef def{};
    def.class_name = name_;
    def.finalizer = &ObjFinalizer<T>;
    def.gc_mark = &ObjMark<T, Mark>;
    NewClass(&def, parentId);
  }

  // Objects of this class are taken where objects of class `classId` are (the class-parent table),
  // without linking to its prototype: the other class's methods do not show on this one. For a
  // class that implements an interface at its start but registers without a parent.
  JsClass& CountsAs(unsigned classId) {
    Context* c = Context::From(ctx_);
    if (c && Id() != 0 && classId != 0) c->AddClassId(Id(), classId);
    return *this;
  }

  // Objects of this class also serve as arguments of type I* where I, an interface that T
  // implements, has no script class of its own (a script-made factory for the application's
  // setter of such factories). Without this, such an argument takes only 0 or an address.
  template <class I>
  JsClass& ServesAs() {
    static_assert(std::is_convertible<T*, I*>::value, "the class must implement the interface");
    if (Id() != 0)
      AddBoundClassCast(Id(), typeid(I*), [](void* p) -> void* { return static_cast<I*>(static_cast<T*>(p)); });
    return *this;
  }

  // A bound method calling a member function of T (or of a base of T). The member pointer is kept
  // as its raw words (function address or virtual slot, and this-adjustment).
  // Policies (KeepsOwner and the like) may follow the member.
  template <class F, class... Pol, std::enable_if_t<std::is_member_function_pointer<F>::value, int> = 0>
  JsClass& AddFunc(const char* name, F member, Pol...) {
    static_assert(std::is_base_of<typename detail::MemTraits<F>::Class, T>::value,
                  "the member must belong to the class or one of its bases");
    uint64_t bits[2];
    static_assert(sizeof(F) == sizeof bits, "member function pointer layout");
    std::memcpy(bits, &member, sizeof bits);
    DefineMethod(name, &MethodEntry<T, detail::MemberRow<T, F>, Pol...>, 2, bits);
    return *this;
  }

  // A typed hand-written method, a row of the same chain: R fn(T* self, Args...) whose Args convert
  // as a member's do (plain types and the kinds of qjskinds.h); `self` may also be a base of T, or
  // JsProxy<T>& for rows that look at ownership. Policies may follow.
  template <class R, class S, class... A, class... Pol>
  JsClass& AddFunc(const char* name, R (*fn)(S, A...), Pol...) {
    typedef R (*F)(S, A...);
    uint64_t bits = detail::ValueBits(detail::FuncData<F>(fn));
    DefineMethod(name, &MethodEntry<T, detail::SelfRow<T, F>, Pol...>, 1, &bits);
    return *this;
  }

  template <class M, class C>
  JsClass& AddGetSet(const char* name, M C::*member) {
    return AddProp<M>(name, member, true, true);
  }
  // As AddGetSet, and `Changed` runs after each setting.
  template <void (T::*Changed)(), class M, class C>
  JsClass& AddGetSet(const char* name, M C::*member) {
    return AddProp<M>(name, member, true, true, &MemSetTold<T, M, Changed>);
  }
  template <class M, class C>
  JsClass& AddGet(const char* name, M C::*member) {
    return AddProp<M>(name, member, true, false);
  }
  // As AddGet, with a lifetime policy that follows each reading of the member.
  template <class M, class C, class Pol>
  JsClass& AddGet(const char* name, M C::*member, Pol) {
    return AddProp<M>(name, member, true, false, &MemSet<T, M>, &MemGet<T, M, Pol>);
  }
  // A member's property with a setter and a getter of the caller's (MemSet, MemGet and their kin).
  template <class M, class C>
  JsClass& AddGetSetWith(const char* name, M C::*member, JSValue (*setFn)(JSContext*, JSValueConst, JSValueConst, int),
                         JSValue (*getFn)(JSContext*, JSValueConst, int)) {
    return AddProp<M>(name, member, true, true, setFn, getFn);
  }
  template <class M, class C>
  JsClass& AddSet(const char* name, M C::*member) {
    return AddProp<M>(name, member, false, true);
  }

  // The exported constructor (after the methods and properties). `Create` is T* fn(ArgList&)
  // (constructor<T, Args...>, ByArgCount<...>) or a typed T* fn(Args...). Magic 1 records the new
  // script object as the native object's own (JsThisOwner classes). Policies may follow.
  template <auto Create, class... Pol>
  JsClass& AddCtor(int magic = 0, Pol...) {
    JSCFunctionType ft;
    if constexpr (std::is_same<decltype(Create), T* (*)(ArgList&)>::value)
      ft.constructor_magic = &ObjConstructor<T, JsClass<T>, Create, Pol...>;
    else
      ft.constructor_magic = &ObjConstructor<T, JsClass<T>, &CreateFrom<Create>, Pol...>;
    JSValue ctor = JS_NewCFunction2(ctx_, ft.generic, name_, 0, JS_CFUNC_constructor_magic, magic);
    if (plans_) {
      plans_->At(planIndex_)->ctor = Value::Dup(ctx_, ctor);
      AddRow(detail::ProtoRow::Constructor());
      JSAtom prototype = JS_NewAtom(ctx_, "prototype");
      JS_DefineLazyPropertyValue(ctx_, ctor, prototype, &detail::MakePlannedProto,
                                 reinterpret_cast<void*>(static_cast<uintptr_t>(planIndex_)), 0);
      JS_FreeAtom(ctx_, prototype);
    } else {
      JS_SetConstructor(ctx_, ctor, proto_.get());
    }
    if (module_)
      module_->Export(name_, ctor);
    else
      JS_FreeValue(ctx_, ctor);
    return *this;
  }

 private:
  template <class M, class C>
  JsClass& AddProp(const char* name, M C::*member, bool get, bool set,
                   JSValue (*setFn)(JSContext*, JSValueConst, JSValueConst, int) = &MemSet<T, M>,
                   JSValue (*getFn)(JSContext*, JSValueConst, int) = &MemGet<T, M>) {
    static_assert(!is_text_ptr<typename std::remove_cv<M>::type>::value,
                  "a text pointer member would keep a pointer to a temporary text");
    M T::*m = member;
    ptrdiff_t off;
    static_assert(sizeof(m) == sizeof(off), "data member pointer layout");
    std::memcpy(&off, &m, sizeof off);
    if (off < 0 || off > 32767) throw std::length_error("qjsbind: data member offset too large for a property");
    // The getter and setter function objects are made when a script first uses the field, as a
    // method's is: most of the event classes' fields are never read.
    JSCFunctionType getter, setter;
    getter.getter_magic = getFn;
    setter.setter_magic = setFn;
    AddRow(detail::ProtoRow::Accessor(name, get ? getter.generic : nullptr, set ? setter.generic : nullptr,
                                      static_cast<int>(off)));
    return *this;
  }

  // Methods are not writable, enumerable or configurable. Each one's function object is made when
  // a script first uses the method, so the many methods an application never calls cost no
  // function object at start.
  void DefineMethod(const char* name, JSCFunctionData* fn, int dataLen, const uint64_t* words) {
    if (!detail::ProtoRow::Fits(dataLen, words)) throw std::length_error("qjsbind: member adjustment too large");
    AddRow(detail::ProtoRow::Method(name, fn, dataLen, words));
  }

  void AddRow(const detail::ProtoRow& row) {
    if (plans_)
      plans_->AddRow(planIndex_, row);
    else
      detail::DefineProtoRow(ctx_, proto_.get(), row);
  }

  JSContext* ctx_;
  Value proto_;  // made at once, for a class outside a module's registration
  detail::ProtoPlans* plans_ = nullptr;
  size_t planIndex_ = 0;
  Module* module_;
  bool created_;
  const char* name_;
};

// A module-level constant: the value converted as a result is.
template <class V>
bool ExportValue(Module* module, const char* name, const V& value) {
  return module->Export(name, MakeJs(module->context(), value));
}

// A module-level function: R fn(Args...), any `this`. Policies (GivesRef) may follow.
template <class R, class... A, class... Pol>
bool ExportFunc(Module* module, const char* name, R (*fn)(A...), Pol...) {
  typedef R (*F)(A...);
  JSValue data = detail::FuncData<F>(fn);
  JSValue f = JS_NewCFunctionData(module->context(), &CallCFun<F, Pol...>, 0, 0, 1, &data);
  return module->Export(name, f);
}

}  // namespace qjsbind
