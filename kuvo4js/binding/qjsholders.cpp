/*
 * Finds the native object behind a script object of a bound class, and builds the errors that
 * refuse an argument or `this`. HolderOf checks the class or its descent; ObjectFor uses it when
 * the parameter's class is registered, else casts the object's own native pointer. IsGoneObject
 * reads ObjectFor's outputs to tell an emptied holder from an object that does not fit.
 * KnownAddressArg takes a number only if it is 0 or a known address.
 */
#include "qjsholders.h"

#include "qjsaddresses.h"
#include "qjsconv.h"
#include "qjsregistry.h"

namespace qjsbind {

void* HolderOf(JSContext* ctx, JSValueConst v, JSClassID expected, bool* bound) {
  if (bound) *bound = false;
  if (!JS_IsObject(v)) return nullptr;
  JSClassID id = JS_GetObjectClassID(v);
  if (!IsBoundClass(id)) return nullptr;
  if (bound) *bound = true;
  if (expected != 0 && id != expected) {
    Context* c = Context::From(ctx);
    // Without a Context the descent cannot be checked, so a different class is refused.
    if (!c || !c->IsClassOrDescendant(id, expected)) return nullptr;
  }
  return JS_GetOpaque(v, id);
}

void* ObjectFor(JSContext* ctx, JSValueConst x, JSClassID id, std::type_index want, Holder** holder, bool* bound) {
  if (bound) *bound = false;
  if (!JS_IsObject(x)) return nullptr;
  JSClassID cls = JS_GetObjectClassID(x);
  if (!IsBoundClass(cls)) return nullptr;
  if (bound) *bound = true;
  JSRuntime* rt = JS_GetRuntime(ctx);
  if (id != 0 && JS_IsRegisteredClass(rt, id)) {
    auto* h = static_cast<Holder*>(HolderOf(ctx, x, id, nullptr));
    if (holder) *holder = h;
    return h ? h->ptr : nullptr;
  }
  // No script class of its own: never an object of just any class.
  auto* h = static_cast<Holder*>(JS_GetOpaque(x, cls));
  void* p = h ? CastBoundObject(ctx, cls, h->ptr, want) : nullptr;
  // The holder is given only on a fit, so IsGoneObject never reports a gone object of a class
  // without a script class.
  if (holder && p) *holder = h;
  return p;
}

bool IsGoneObject(JSContext* ctx, JSValueConst x, JSClassID id, std::type_index want) {
  bool bound = false;
  Holder* h = nullptr;
  // A wrong class yields no holder, so only a fitting class with an emptied holder counts as gone.
  return !ObjectFor(ctx, x, id, want, &h, &bound) && bound && h && !h->ptr;
}

bool HasScriptClass(JSContext* ctx, JSClassID id) { return id != 0 && JS_IsRegisteredClass(JS_GetRuntime(ctx), id); }

std::string ClassOrAddress(JSContext* ctx, JSClassID id) {
  if (HasScriptClass(ctx, id)) return BoundClassName(id);
  return "0 or an address handed out by the system for it";
}

void* KnownAddressArg(CallState& st, JSValueConst x, int i, std::type_index type) {
  int64_t addr = 0;
  if (!ConvInt64(st.ctx, x, &addr)) {
    st.failed = true;
    return nullptr;
  }
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(addr));
  // Address 0 skips the check and stands for none.
  if (p && !IsKnownObjectAddress(st.ctx, p, type)) {
    ThrowArgType(st.ctx, i, "object or an address handed out by the system");
    st.failed = true;
    return nullptr;
  }
  return p;
}

JSValue ThrowArgType(JSContext* ctx, int index, const char* what) {
  // The index counts from 0, so index 0 is reported as "argument 1".
  return JS_ThrowTypeError(ctx, "argument %d must be %s", index + 1, what);
}

JSValue ThrowNoThis(JSContext* ctx) { return JS_ThrowTypeError(ctx, "no this pointer exist"); }

}  // namespace qjsbind
