// qjsbind conversions between script values and native types: the primitive conversions, argument
// holders (script value to native parameter), result makers (native value to script value),
// NewValue and SetValue.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "qjsaddresses.h"
#include "qjsholders.h"
#include "qjsobjects.h"
#include "qjsregistry.h"
#include "qjsscope.h"
#include "qjsvalue.h"

namespace qjsbind {

template <class T>
class JsClass;

// ---- primitive conversions (false = an engine exception is pending) ----------------------------

QJSBIND_API bool ConvInt32Slow(JSContext* ctx, JSValueConst v, int32_t* out);
inline bool ConvInt32(JSContext* ctx, JSValueConst v, int32_t* out) {
  if (JS_VALUE_GET_TAG(v) == JS_TAG_INT) {
    *out = JS_VALUE_GET_INT(v);
    return true;
  }
  return ConvInt32Slow(ctx, v, out);
}
QJSBIND_API bool ConvInt64(JSContext* ctx, JSValueConst v, int64_t* out);
inline bool ConvDouble(JSContext* ctx, JSValueConst v, double* out) {
  int tag = JS_VALUE_GET_TAG(v);
  if (tag == JS_TAG_INT) {
    *out = JS_VALUE_GET_INT(v);
    return true;
  }
  if (tag == JS_TAG_FLOAT64) {
    *out = JS_VALUE_GET_FLOAT64(v);
    return true;
  }
  if (JS_ToFloat64(ctx, out, v) < 0) {
    *out = 0;
    return false;
  }
  return true;
}
QJSBIND_API char ConvChar(JSContext* ctx, JSValueConst v);
QJSBIND_API wchar_t ConvWChar(JSContext* ctx, JSValueConst v);
// UTF-8 text of a string value into `out`; false for non-strings (out emptied).
QJSBIND_API bool ConvUtf8(JSContext* ctx, JSValueConst v, std::string& out);
// Wide text of a string value; false for non-strings or text the engine cannot convert.
QJSBIND_API bool ConvWide(JSContext* ctx, JSValueConst v, std::wstring& out);

QJSBIND_API std::wstring Utf8ToWide(const char* s, size_t len);
QJSBIND_API std::string WideToUtf8(const wchar_t* s, size_t len);

// ---- type classification -----------------------------------------------------------------------

template <class T, class = void>
struct is_complete : std::false_type {};
template <class T>
struct is_complete<T, decltype(void(sizeof(T)))> : std::true_type {};

// Interface-like: polymorphic classes, wrapped without ownership and passed back as pointers;
// numbers are accepted as their addresses.
template <class T, class = void>
struct is_iface : std::false_type {};
template <class T>
struct is_iface<T, typename std::enable_if<is_complete<T>::value && std::is_class<T>::value>::type>
    : std::is_polymorphic<T> {};

// Structures: complete non-polymorphic classes, copied by value; never read from a number.
template <class T, class = void>
struct is_struct : std::false_type {};
template <class T>
struct is_struct<T, typename std::enable_if<is_complete<T>::value && std::is_class<T>::value>::type>
    : std::integral_constant<bool, !std::is_polymorphic<T>::value> {};

template <class T>
struct is_text_ptr : std::false_type {};
template <>
struct is_text_ptr<const char*> : std::true_type {};
template <>
struct is_text_ptr<const wchar_t*> : std::true_type {};

// ---- results: native value to script value -----------------------------------------------------

// Pointer results. Specialise for the named exceptions (a type that always goes out as an address,
// or as undefined when unregistered).
template <class P, class = void>
struct PtrToJs {
  static JSValue make(JSContext* ctx, P* p);
};

template <class T, class = void>
struct ToJs;  // static JSValue make(JSContext*, const T&)

#define QJSBIND_INT_TOJS(T, EXPR)              \
  template <>                                  \
  struct ToJs<T> {                             \
    static JSValue make(JSContext* ctx, T v) { \
      (void)ctx;                               \
      return EXPR;                             \
    }                                          \
  };
QJSBIND_INT_TOJS(bool, JS_NewBool(ctx, v))
QJSBIND_INT_TOJS(char, JS_NewInt32(ctx, v))
QJSBIND_INT_TOJS(signed char, JS_NewInt32(ctx, v))
QJSBIND_INT_TOJS(unsigned char, JS_NewInt32(ctx, v))
QJSBIND_INT_TOJS(short, JS_NewInt32(ctx, v))
QJSBIND_INT_TOJS(unsigned short, JS_NewInt32(ctx, v))
QJSBIND_INT_TOJS(int, JS_NewInt32(ctx, v))
QJSBIND_INT_TOJS(unsigned int, JS_NewUint32(ctx, v))
QJSBIND_INT_TOJS(wchar_t, JS_NewUint32(ctx, static_cast<uint32_t>(v)))
QJSBIND_INT_TOJS(long, JS_NewBigInt64(ctx, v))
QJSBIND_INT_TOJS(long long, JS_NewBigInt64(ctx, v))
QJSBIND_INT_TOJS(unsigned long, JS_NewBigUint64(ctx, v))
QJSBIND_INT_TOJS(unsigned long long, JS_NewBigUint64(ctx, v))
QJSBIND_INT_TOJS(float, JS_NewFloat64(ctx, v))
QJSBIND_INT_TOJS(double, JS_NewFloat64(ctx, v))
#undef QJSBIND_INT_TOJS

template <class E>
struct ToJs<E, typename std::enable_if<std::is_enum<E>::value>::type> {
  static JSValue make(JSContext* ctx, E v) { return JS_NewInt32(ctx, static_cast<int32_t>(v)); }
};
template <>
struct ToJs<const char*> {
  static JSValue make(JSContext* ctx, const char* s) { return JS_NewString(ctx, s ? s : ""); }
};
template <>
struct ToJs<std::string> {
  static JSValue make(JSContext* ctx, const std::string& s) { return JS_NewStringLen(ctx, s.data(), s.size()); }
};
template <>
struct ToJs<const wchar_t*> {
  static JSValue make(JSContext* ctx, const wchar_t* s) {
    if (!s) return JS_NewString(ctx, "");
    std::string u = WideToUtf8(s, wcslen(s));
    return JS_NewStringLen(ctx, u.data(), u.size());
  }
};
template <>
struct ToJs<std::wstring> {
  static JSValue make(JSContext* ctx, const std::wstring& s) {
    std::string u = WideToUtf8(s.data(), s.size());
    return JS_NewStringLen(ctx, u.data(), u.size());
  }
};
template <>
struct ToJs<Value> {
  static JSValue make(JSContext*, const Value& v) { return v.dup(); }
};
template <>
struct ToJs<WeakValue> {
  static JSValue make(JSContext* ctx, const WeakValue& v) { return JS_DupValue(ctx, v.get()); }
};
// Untyped addresses go out as BigInt.
template <>
struct ToJs<void*> {
  static JSValue make(JSContext* ctx, void* p) { return JS_NewBigUint64(ctx, reinterpret_cast<uintptr_t>(p)); }
};
template <>
struct ToJs<const void*> {
  static JSValue make(JSContext* ctx, const void* p) { return JS_NewBigUint64(ctx, reinterpret_cast<uintptr_t>(p)); }
};
// Text buffers go out as BigInt; script cannot give memory back (pointer arguments to characters
// take only 0).
template <class Ch>
struct ToJs<Ch*, typename std::enable_if<std::is_same<Ch, char>::value || std::is_same<Ch, wchar_t>::value>::type> {
  static JSValue make(JSContext* ctx, Ch* p) { return JS_NewBigUint64(ctx, reinterpret_cast<uintptr_t>(p)); }
};
// Function addresses go out as BigInt and are remembered with their type, so script may hand them
// back where that type is expected.
template <class R, class... A>
struct ToJs<R (*)(A...)> {
  static JSValue make(JSContext* ctx, R (*fn)(A...)) {
    if (fn) RegisterFuncAddress(reinterpret_cast<const void*>(fn), typeid(R(*)(A...)));
    return JS_NewBigUint64(ctx, reinterpret_cast<uintptr_t>(fn));
  }
};
// Other pointers: wrappers of bound classes, else addresses.
template <class P>
struct ToJs<P*, typename std::enable_if<!std::is_void<P>::value && !std::is_function<P>::value &&
                                        !std::is_same<typename std::remove_cv<P>::type, char>::value &&
                                        !std::is_same<typename std::remove_cv<P>::type, wchar_t>::value>::type> {
  static JSValue make(JSContext* ctx, P* p) {
    return PtrToJs<typename std::remove_cv<P>::type>::make(ctx, const_cast<typename std::remove_cv<P>::type*>(p));
  }
};
// Values with a script class (structures, and value classes such as the XML handles that
// implement an interface): an owned copy; undefined while the class is not registered.
template <class S>
JSValue MakeStructCopy(JSContext* ctx, const S& v);
template <class S>
struct ToJs<S, typename std::enable_if<is_struct<S>::value && !std::is_same<S, std::string>::value &&
                                       !std::is_same<S, std::wstring>::value>::type> {
  static JSValue make(JSContext* ctx, const S& v) { return MakeStructCopy<S>(ctx, v); }
};
template <class S>
struct ToJs<S, typename std::enable_if<is_iface<S>::value && !std::is_abstract<S>::value &&
                                       std::is_copy_constructible<S>::value>::type> {
  static JSValue make(JSContext* ctx, const S& v) { return MakeStructCopy<S>(ctx, v); }
};
#ifdef QJSBIND_HAVE_SSTRING
template <>
struct ToJs<KUVO::SStringA> {
  static JSValue make(JSContext* ctx, const KUVO::SStringA& s) {
    return JS_NewStringLen(ctx, s.c_str(), s.GetLength());
  }
};
template <>
struct ToJs<KUVO::SStringW> {
  static JSValue make(JSContext* ctx, const KUVO::SStringW& s) {
    std::string u = WideToUtf8(s.c_str(), s.GetLength());
    return JS_NewStringLen(ctx, u.data(), u.size());
  }
};
#endif

template <class T>
inline JSValue MakeJs(JSContext* ctx, T&& v) {
  return ToJs<typename std::decay<T>::type>::make(ctx, std::forward<T>(v));
}

// NewValue<T>: a pointer to T wraps (or gives its address), a T value is copied.
template <class T>
Value NewValue(Context& c, T* p) {
  return Value(c.context(), ToJs<T*>::make(c.context(), p));
}
template <class T>
Value NewValue(Context& c, const T& v) {
  return Value(c.context(), MakeJs(c.context(), v));
}

// ---- arguments: script value to native parameter ------------------------------------------------

// Arg<T>(state, args, index) converts slot `index`; get() gives the native value. A holder owns any
// storage its value needs until the native call returns. A holder with `kSlots = 0` reads no
// script argument (the context, the whole list): the parameters after it take the slots in order.
template <class T, class = void>
struct Arg;

// Marks a class as an argument kind (qjskinds.h): it converts itself from (state, args, index) and
// reaches the row as a const reference.
struct ArgKind {};
template <class K>
struct Arg<K, typename std::enable_if<std::is_base_of<ArgKind, K>::value>::type> : K {
  Arg(CallState& st, const ArgList& a, int i) : K(st, a, i) {}
  Arg(Arg&&) = default;
  const K& get() const { return *this; }
};

template <class T>
struct Arg<T, typename std::enable_if<(std::is_integral<T>::value || std::is_enum<T>::value) &&
                                      !std::is_same<T, bool>::value && !std::is_same<T, char>::value &&
                                      !std::is_same<T, wchar_t>::value && (sizeof(T) <= 4)>::type> {
  T v;
  Arg(CallState& st, const ArgList& a, int i) {
    int32_t x = 0;
    if (!st.failed && !ConvInt32(st.ctx, a[i].get(), &x)) st.failed = true;
    v = static_cast<T>(x);
  }
  T get() const { return v; }
};
template <class T>
struct Arg<T, typename std::enable_if<std::is_integral<T>::value && (sizeof(T) == 8)>::type> {
  T v;
  Arg(CallState& st, const ArgList& a, int i) {
    int64_t x = 0;
    if (!st.failed && !ConvInt64(st.ctx, a[i].get(), &x)) st.failed = true;
    v = static_cast<T>(x);
  }
  T get() const { return v; }
};
template <>
struct Arg<bool> {
  bool v;
  Arg(CallState& st, const ArgList& a, int i) : v(!st.failed && JS_ToBool(st.ctx, a[i].get()) > 0) {}
  bool get() const { return v; }
};
template <>
struct Arg<char> {
  char v;
  Arg(CallState& st, const ArgList& a, int i) : v(st.failed ? 0 : ConvChar(st.ctx, a[i].get())) {}
  char get() const { return v; }
};
template <>
struct Arg<wchar_t> {
  wchar_t v;
  Arg(CallState& st, const ArgList& a, int i) : v(st.failed ? 0 : ConvWChar(st.ctx, a[i].get())) {}
  wchar_t get() const { return v; }
};
// Narrowed to the nearest float; beyond the float range that is an infinity.
inline float NarrowToFloat(double d) {
  if (d > static_cast<double>(FLT_MAX)) return HUGE_VALF;
  if (d < -static_cast<double>(FLT_MAX)) return -HUGE_VALF;
  return static_cast<float>(d);
}
template <class T>
struct Arg<T, typename std::enable_if<std::is_floating_point<T>::value>::type> {
  T v;
  Arg(CallState& st, const ArgList& a, int i) {
    double d = 0;
    if (!st.failed && !ConvDouble(st.ctx, a[i].get(), &d)) st.failed = true;
    if constexpr (std::is_same<T, float>::value)
      v = NarrowToFloat(d);
    else
      v = static_cast<T>(d);
  }
  T get() const { return v; }
};
template <>
struct Arg<const char*> {
  JSContext* ctx;
  const char* s = nullptr;
  Arg(CallState& st, const ArgList& a, int i) : ctx(st.ctx) {
    if (!st.failed && a[i].IsString()) {
      s = JS_ToCStringLen2(ctx, nullptr, a[i].get(), 0);
      if (!s) st.failed = true;
    }
  }
  Arg(Arg&& o) noexcept : ctx(o.ctx), s(o.s) { o.s = nullptr; }
  ~Arg() {
    if (s) JS_FreeCString(ctx, s);
  }
  const char* get() const { return s; }
};
template <>
struct Arg<const wchar_t*> {
  std::wstring text;
  bool ok = false;
  Arg(CallState& st, const ArgList& a, int i) {
    if (!st.failed) ok = ConvWide(st.ctx, a[i].get(), text);
  }
  Arg(Arg&&) = default;
  const wchar_t* get() const { return ok ? text.c_str() : nullptr; }
};
template <>
struct Arg<std::string> {
  std::string text;
  Arg(CallState& st, const ArgList& a, int i) {
    if (!st.failed) ConvUtf8(st.ctx, a[i].get(), text);
  }
  Arg(Arg&&) = default;
  const std::string& get() const { return text; }
};
template <>
struct Arg<std::wstring> {
  std::wstring text;
  Arg(CallState& st, const ArgList& a, int i) {
    if (!st.failed) ConvWide(st.ctx, a[i].get(), text);
  }
  Arg(Arg&&) = default;
  const std::wstring& get() const { return text; }
};
#ifdef QJSBIND_HAVE_SSTRING
QJSBIND_API bool ConvSStringA(JSContext* ctx, JSValueConst v, KUVO::SStringA& out);
template <>
struct Arg<KUVO::SStringA> {
  KUVO::SStringA text;
  Arg(CallState& st, const ArgList& a, int i) {
    if (!st.failed && !ConvSStringA(st.ctx, a[i].get(), text)) st.failed = true;
  }
  Arg(Arg&&) = default;
  const KUVO::SStringA& get() const { return text; }
};
template <>
struct Arg<KUVO::SStringW> {
  KUVO::SStringW text;
  Arg(CallState& st, const ArgList& a, int i) {
    std::wstring w;
    if (!st.failed && ConvWide(st.ctx, a[i].get(), w)) text = KUVO::SStringW(w.c_str(), static_cast<int>(w.size()));
  }
  Arg(Arg&&) = default;
  const KUVO::SStringW& get() const { return text; }
};
#endif
template <>
struct Arg<Value> {
  const Value& v;
  Arg(CallState&, const ArgList& a, int i) : v(a[i]) {}
  Value& get() const { return const_cast<Value&>(v); }
};
template <>
struct Arg<WeakValue> {
  const Value& v;
  Arg(CallState&, const ArgList& a, int i) : v(a[i]) {}
  WeakValue get() const { return v; }
};
template <>
struct Arg<Context*> {
  static constexpr int kSlots = 0;
  Context* c;
  Arg(CallState& st, const ArgList&, int) : c(Context::From(st.ctx)) {}
  Context* get() const { return c; }
};
template <>
struct Arg<ArgList> {
  static constexpr int kSlots = 0;
  const ArgList& a;
  Arg(CallState&, const ArgList& l, int) : a(l) {}
  ArgList& get() const { return const_cast<ArgList&>(a); }
};

// Interface pointers: a bound object of the expected class (or a descendant), or of a class that
// serves as the interface when the interface has no script class of its own, gives its native
// object; any other bound object is refused; an object whose native object is gone gives null; an
// object without a holder gives null where the interface has a script class and is refused where
// it has none; numbers and BigInt are taken as addresses handed out earlier as this interface.
template <class P>
struct Arg<P*, typename std::enable_if<is_iface<typename std::remove_cv<P>::type>::value>::type> : HeldObject {
  typedef typename std::remove_cv<P>::type I;
  P* v = nullptr;
  Arg(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    JSValueConst x = a[i].get();
    if (JS_IsObject(x)) {
      bool bound = false;
      Holder* h = nullptr;
      v = static_cast<P*>(ObjectFor(st.ctx, x, JsClass<I>::Id(), typeid(I*), &h, &bound));
      if (v) holder = h;
      if (!v && (bound ? !(h && !h->ptr) : !HasScriptClass(st.ctx, JsClass<I>::Id()))) {
        ThrowArgType(st.ctx, i, ClassOrAddress(st.ctx, JsClass<I>::Id()).c_str());
        st.failed = true;
      }
    } else if (!JS_IsUndefined(x) && !JS_IsNull(x)) {
      v = static_cast<P*>(KnownAddressArg(st, x, i, typeid(I*)));
    }
  }
  P* get() const { return v; }
};

// Structure pointers: only a bound object of the structure's class. A const pointer may be absent
// (undefined, null or 0 give null); a non-const pointer is an out-parameter and needs an object.
template <class P>
struct Arg<P*, typename std::enable_if<is_struct<typename std::remove_cv<P>::type>::value>::type> : HeldObject {
  P* v = nullptr;
  Arg(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    typedef typename std::remove_cv<P>::type S;
    JSValueConst x = a[i].get();
    if (JS_IsObject(x)) {
      Holder* h = nullptr;
      v = static_cast<P*>(ObjectFor(st.ctx, x, JsClass<S>::Id(), typeid(S*), &h, nullptr));
      if (v) holder = h;
    } else if (std::is_const<P>::value &&
               (JS_IsUndefined(x) || JS_IsNull(x) || (JS_VALUE_GET_TAG(x) == JS_TAG_INT && JS_VALUE_GET_INT(x) == 0))) {
      return;
    }
    if (!v) {
      ThrowArgType(st.ctx, i, BoundClassName(JsClass<S>::Id()).c_str());
      st.failed = true;
    }
  }
  P* get() const { return v; }
};

// Structures by value or by const reference: a copy of a bound object's structure.
template <class S>
struct Arg<S, typename std::enable_if<is_struct<S>::value && !std::is_same<S, std::string>::value &&
                                      !std::is_same<S, std::wstring>::value && !std::is_same<S, Value>::value &&
                                      !std::is_same<S, WeakValue>::value && !std::is_same<S, ArgList>::value &&
                                      !std::is_base_of<ArgKind, S>::value>::type> {
  S v{};
  Arg(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    JSValueConst x = a[i].get();
    S* p = JS_IsObject(x) ? static_cast<S*>(ObjectFor(st.ctx, x, JsClass<S>::Id(), typeid(S*), nullptr, nullptr))
                          : nullptr;
    if (p) {
      v = *p;
    } else {
      ThrowArgType(st.ctx, i, BoundClassName(JsClass<S>::Id()).c_str());
      st.failed = true;
    }
  }
  const S& get() const { return v; }
};

// Callback addresses: 0 or an address the system handed to script as this function type.
template <class R, class... A>
struct Arg<R (*)(A...)> {
  R (*v)(A...) = nullptr;
  Arg(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    JSValueConst x = a[i].get();
    if (JS_IsUndefined(x) || JS_IsNull(x)) return;
    int64_t addr = 0;
    if (JS_IsObject(x) || !ConvInt64(st.ctx, x, &addr) ||
        (addr != 0 &&
         !IsKnownFuncAddress(reinterpret_cast<const void*>(static_cast<uintptr_t>(addr)), typeid(R(*)(A...))))) {
      if (!JS_IsException(x)) ThrowArgType(st.ctx, i, "native function address");
      st.failed = true;
      return;
    }
    v = reinterpret_cast<R (*)(A...)>(static_cast<uintptr_t>(addr));
  }
  R (*get() const)(A...) { return v; }
};

// Out-parameters of pointer type cannot be given from script.
template <class P>
struct Arg<P**> {
  Arg(CallState& st, const ArgList&, int i) {
    if (st.failed) return;
    ThrowArgType(st.ctx, i, "out-parameter (needs a hand-written wrapper)");
    st.failed = true;
  }
  P** get() const { return nullptr; }
};

// Other pointers. `void*` is untyped user data, passed through and never read by the binding: a
// bound object gives its native object, a number or BigInt its value. Memory (pointers to numbers
// or characters) is never given from script: only 0. Opaque handles (pointers to incomplete
// types) are 0 or addresses the system handed out as that type.
template <class P>
struct Arg<P*,
           typename std::enable_if<!is_iface<typename std::remove_cv<P>::type>::value &&
                                   !is_struct<typename std::remove_cv<P>::type>::value && !std::is_function<P>::value &&
                                   !std::is_pointer<P>::value && !is_text_ptr<P*>::value>::type> : HeldObject {
  typedef typename std::remove_cv<P>::type U;
  P* v = nullptr;
  Arg(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    JSValueConst x = a[i].get();
    if (JS_IsUndefined(x) || JS_IsNull(x)) return;
    if constexpr (std::is_void<U>::value) {
      if (JS_IsObject(x)) {
        Holder* h = static_cast<Holder*>(HolderOf(st.ctx, x, 0, nullptr));
        if (h && h->ptr) {
          holder = h;
          v = h->ptr;
        }
      } else {
        int64_t addr = 0;
        if (!ConvInt64(st.ctx, x, &addr)) st.failed = true;
        v = reinterpret_cast<P*>(static_cast<uintptr_t>(addr));
      }
    } else if constexpr (std::is_arithmetic<U>::value) {
      int64_t addr = 1;
      if (JS_IsObject(x) || !ConvInt64(st.ctx, x, &addr) || addr != 0) {
        if (!JS_IsException(x)) ThrowArgType(st.ctx, i, "0 (memory is never given from script)");
        st.failed = true;
      }
    } else if (JS_IsObject(x)) {
      ThrowArgType(st.ctx, i, "0 or an address handed out by the system for it");
      st.failed = true;
    } else {
      v = static_cast<P*>(KnownAddressArg(st, x, i, typeid(U*)));
    }
  }
  P* get() const { return v; }
};

// The holder type for a parameter type: references and top-level const are stripped, except that
// `const char*`/`const wchar_t*` keep their meaning.
template <class T>
using ArgOf = Arg<typename std::remove_cv<typename std::remove_reference<T>::type>::type>;

// ---- setters into native strings ---------------------------------------------------------------

template <class S>
void SetValue(S& target, const Value& value);
template <>
QJSBIND_API void SetValue<std::string>(std::string& target, const Value& value);
#ifdef QJSBIND_HAVE_SSTRING
template <>
QJSBIND_API void SetValue<KUVO::SStringA>(KUVO::SStringA& target, const Value& value);
#endif

}  // namespace qjsbind
