// XML values for script: SXmlNode and SXmlAttr results become owned copies, and every node or
// attribute taken from a document that a script object owns keeps that script object alive, so a
// handle never outlives the tree it points into.
#pragma once

#include <nollia4/sxml.h>

#include <type_traits>

#include "qjsbind.h"

namespace qjsbind {

template <>
struct ToJs<KUVO::SXmlNode> {
  static JSValue make(JSContext* ctx, const KUVO::SXmlNode& v) {
    JSClassID id = JsClass<KUVO::SXmlNode>::class_id_;
    if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return JS_UNDEFINED;
    return WrapObject<KUVO::SXmlNode>(ctx, id, new KUVO::SXmlNode(v), true);
  }
};

template <>
struct ToJs<KUVO::SXmlAttr> {
  static JSValue make(JSContext* ctx, const KUVO::SXmlAttr& v) {
    JSClassID id = JsClass<KUVO::SXmlAttr>::class_id_;
    if (id == 0 || !JS_IsRegisteredClass(JS_GetRuntime(ctx), id)) return JS_UNDEFINED;
    return WrapObject<KUVO::SXmlAttr>(ctx, id, new KUVO::SXmlAttr(v), true);
  }
};

}  // namespace qjsbind

namespace kuvo4js {
namespace xml {

// Gives `result` (an object just made from `source`) the same document link as `source`; an owned
// SXmlDoc is its own link.
void LinkDoc(JSContext* ctx, JSValueConst source, JSValueConst result);

// A method whose object result is tied to the document of `this`.
template <class T, auto F>
JSValue LinkedCall(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  T* obj = qjsbind::ThisPtr<T>(ctx, this_val);
  if (!obj) return qjsbind::ThrowNoThis(ctx);
  qjsbind::CtxStackGuard guard(ctx);
  qjsbind::ArgList args(ctx, argc, argv);
  qjsbind::CallState st(ctx);
  JSValue r;
  try {
    r = qjsbind::detail::InvokeMember(st, obj, F, args);
  } catch (...) {
    return qjsbind::detail::ThrowNativeException(ctx);
  }
  if (JS_IsObject(r)) LinkDoc(ctx, this_val, r);
  return r;
}

// An interface argument of class I: a wrapped object of that class (or below it), or none for a
// missing argument, undefined, null and 0. Numbers are refused: script never receives these
// interfaces as addresses. False (with a TypeError thrown) for anything else.
template <class I>
bool StrictIface(JSContext* ctx, JSValueConst v, int index, I** out) {
  *out = nullptr;
  if (JS_IsUndefined(v) || JS_IsNull(v) || (JS_VALUE_GET_TAG(v) == JS_TAG_INT && JS_VALUE_GET_INT(v) == 0)) return true;
  void* h = JS_IsObject(v) ? qjsbind::HolderOf(ctx, v, qjsbind::JsClass<I>::class_id_, nullptr) : nullptr;
  if (h) {
    *out = static_cast<qjsbind::JsProxy<I>*>(h)->ptr;
    return true;
  }
  qjsbind::ThrowArgType(ctx, index, qjsbind::BoundClassName(qjsbind::JsClass<I>::class_id_).c_str());
  return false;
}

// A method taking one interface argument (checked as above); an object result is tied to the
// document of `this`.
template <class T, class I, auto F>
JSValue IfaceArgCall(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  T* obj = qjsbind::ThisPtr<T>(ctx, this_val);
  if (!obj) return qjsbind::ThrowNoThis(ctx);
  I* arg = nullptr;
  if (!StrictIface<I>(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, 0, &arg)) return JS_EXCEPTION;
  qjsbind::CtxStackGuard guard(ctx);
  try {
    typedef decltype((obj->*F)(arg)) R;
    if constexpr (std::is_void<R>::value) {
      (obj->*F)(arg);
      return JS_UNDEFINED;
    } else {
      JSValue r = qjsbind::MakeJs(ctx, (obj->*F)(arg));
      if (JS_IsObject(r)) LinkDoc(ctx, this_val, r);
      return r;
    }
  } catch (...) {
    return qjsbind::detail::ThrowNativeException(ctx);
  }
}

template <class T, class I, auto F>
void AddIfaceArg(qjsbind::JsClass<T>& k, const char* name) {
  JSValue fn = JS_NewCFunction2(k.context(), &IfaceArgCall<T, I, F>, name, 0, JS_CFUNC_generic, 0);
  JS_DefinePropertyValueStr(k.context(), k.prototype().get(), name, fn, 0);
}

template <class T, auto F>
void AddLinked(qjsbind::JsClass<T>& k, const char* name) {
  JSValue fn = JS_NewCFunction2(k.context(), &LinkedCall<T, F>, name, 0, JS_CFUNC_generic, 0);
  JS_DefinePropertyValueStr(k.context(), k.prototype().get(), name, fn, 0);
}

}  // namespace xml
}  // namespace kuvo4js
