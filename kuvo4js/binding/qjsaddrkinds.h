// qjsbind kinds for pointers that cross as addresses or that belong to interfaces without a
// script class of their own (adapters, item locators, skins before their class exists, icons).
// Each takes a parameter slot like a plain pointer and reaches the row as a const reference.
#pragma once

#include <cstdint>
#include <string>

#include "qjsconv.h"

namespace qjsbind {

// Objects without a script class that go out to script as plain numbers are remembered by the
// kind (interface) they went out as, so that a number comes back only as that kind: an address
// handed out as one interface is never called as another. An object that ends forgets its
// address, so that a number kept past its end is refused.
QJSBIND_API void RememberAddressAs(const char* kind, const void* p);
QJSBIND_API bool IsAddressOf(const char* kind, const void* p);
QJSBIND_API void ForgetAddress(const void* p);

// An object that wraps no native object (a plain object, an array, a function) is no pointer
// at all: "no this pointer exist", as for `this`.
inline bool RefuseUnwrapped(CallState& st, const ArgList& a, int i, JSClassID cls) {
  JSValueConst x = a[i].get();
  if (!JS_IsObject(x)) return false;
  bool bound = false;
  if (HolderOf(st.ctx, x, cls, &bound) || bound) return false;
  ThrowNoThis(st.ctx);
  st.failed = true;
  return true;
}

// A pointer argument: 0/null, an address the system handed out (a number or BigInt), or - when
// kObjects and P has a script class - an object of that class (or a class below it). Objects are
// otherwise refused, so no object of another class can ever reach native code as a P.
template <class P, bool kObjects>
class CheckedPtr : public ArgKind {
 public:
  CheckedPtr(CallState& st, const ArgList& a, int i) {
    JSClassID cls = kObjects ? JsClass<P>::Id() : 0;
    if (st.failed || RefuseUnwrapped(st, a, i, cls)) return;
    if (JS_IsObject(a[i].get()) && cls == 0) {
      ThrowArgType(st.ctx, i, "0 or an address handed out by the system");
      st.failed = true;
      return;
    }
    Arg<P*> conv(st, a, i);
    p_ = conv.get();
  }
  P* get() const { return p_; }

 private:
  P* p_ = nullptr;
};

// An object of P's script class, 0/null, or an address the system handed out.
template <class P>
using ClassedPtr = CheckedPtr<P, true>;

// 0/null or an address the system handed out; objects are refused.
template <class P>
using AddressOnly = CheckedPtr<P, false>;

// A structure by value: a copy of the structure of an object of S's own script class. While S has
// no script class every value is refused, so no object of another class is read as an S.
template <class S>
class ClassedStruct : public ArgKind {
 public:
  ClassedStruct(CallState& st, const ArgList& a, int i) {
    if (st.failed || RefuseUnwrapped(st, a, i, JsClass<S>::Id())) return;
    if (JsClass<S>::Id() != 0 && JS_IsObject(a[i].get())) {
      if (void* h = HolderOf(st.ctx, a[i].get(), JsClass<S>::Id(), nullptr)) {
        v_ = **static_cast<S**>(h);
        return;
      }
    }
    ThrowArgType(st.ctx, i,
                 JsClass<S>::Id() ? BoundClassName(JsClass<S>::Id()).c_str()
                                       : "a structure of a class that scripts cannot make");
    st.failed = true;
  }
  const S& get() const { return v_; }

 private:
  S v_{};
};

// A pointer result that goes out as a plain Number holding its address (an int32 when it fits,
// else a double, which holds any user-space address exactly; 0 for null), remembered as handed
// out as `kind` (and as `alsoKind`, an interface it extends at the same address).
struct NumberAddress {
  const void* p;
  const char* kind;
  const char* alsoKind = nullptr;
};
template <>
struct ToJs<NumberAddress> {
  static JSValue make(JSContext* ctx, const NumberAddress& a) {
    if (!a.p) return JS_NewInt32(ctx, 0);
    RememberAddressAs(a.kind, a.p);
    RememberAddressAs(a.alsoKind, a.p);
    uintptr_t v = reinterpret_cast<uintptr_t>(a.p);
    return v <= static_cast<uintptr_t>(INT32_MAX) ? JS_NewInt32(ctx, static_cast<int32_t>(v))
                                                  : JS_NewFloat64(ctx, static_cast<double>(v));
  }
};

// The kind name of an interface whose addresses go out as numbers: a specialisation with
// `static constexpr const char* kName`.
template <class P>
struct AddressKind;

// As ClassedPtr, but a number (or BigInt) is taken only when it went out as P's kind (a
// NumberAddress) and was not forgotten since; 0 gives none.
template <class P>
class KindedAddress : public ArgKind {
 public:
  KindedAddress(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    const char* kind = AddressKind<P>::kName;
    JSValueConst x = a[i].get();
    if (JS_IsObject(x) || JS_IsUndefined(x) || JS_IsNull(x)) {
      ClassedPtr<P> obj(st, a, i);
      p_ = obj.get();
      return;
    }
    int64_t v = 0;
    if (!ConvInt64(st.ctx, x, &v)) {
      st.failed = true;
      return;
    }
    const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(v));
    if (v != 0 && !IsAddressOf(kind, p)) {
      ThrowArgType(st.ctx, i, (std::string("0, an object or a number handed out as ") + kind).c_str());
      st.failed = true;
      return;
    }
    p_ = static_cast<P*>(const_cast<void*>(p));
  }
  P* get() const { return p_; }

 private:
  P* p_ = nullptr;
};

}  // namespace qjsbind
