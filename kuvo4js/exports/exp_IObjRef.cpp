// IObjRef: the root script class of reference-counted framework objects (AddRef, Release,
// OnFinalRelease), not exported by name.
//
// The three methods look at the holder of `this`: an object that its script object owns lives
// exactly as long as that script object, so a script can neither release its first reference nor
// end its life early (its finalizer would free it a second time). A wrapper through which the last
// reference was given back, or the object destroyed, forgets its pointer and from then on answers
// "no this pointer exist".
#include <nollia4/objref.h>

#include "exports.h"
#include "qjsbind.h"

using namespace qjsbind;

namespace {

enum { kAddRef, kRelease, kOnFinalRelease };

JSValue ObjRefCall(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int magic) {
  JsProxy<IObjRef>* h = nullptr;
  if (!GetSafeThis<IObjRef>(ctx, this_val, &h) || !h->ptr) return ThrowNoThis(ctx);
  IObjRef* p = h->ptr;
  switch (magic) {
    case kAddRef:
      return JS_NewBigInt64(ctx, p->AddRef());
    case kRelease: {
      if (h->owned) {
        // Look at the count without letting it reach 0: the last reference is the script object's.
        long n = p->AddRef();
        if (n <= 2) return JS_NewBigInt64(ctx, p->Release());
        p->Release();
        return JS_NewBigInt64(ctx, p->Release());
      }
      long n = p->Release();
      if (n == 0) h->ptr = nullptr;
      return JS_NewBigInt64(ctx, n);
    }
    default:
      if (h->owned) return JS_UNDEFINED;  // its finalizer ends its life
      h->ptr = nullptr;
      p->OnFinalRelease();
      return JS_UNDEFINED;
  }
}

void AddCountingMethod(JSContext* ctx, JSValueConst proto, const char* name, int magic) {
  JSCFunctionType ft;
  ft.generic_magic = &ObjRefCall;
  JSValue fn = JS_NewCFunction2(ctx, ft.generic, name, 0, JS_CFUNC_generic_magic, magic);
  JS_DefinePropertyValueStr(ctx, proto, name, fn, 0);
}

}  // namespace

void Exp_IObjRef(Module* module) {
  JsClass<IObjRef> k(module, "IObjRef");
  k.NewClass();
  AddCountingMethod(k.context(), k.prototype().get(), "AddRef", kAddRef);
  AddCountingMethod(k.context(), k.prototype().get(), "Release", kRelease);
  AddCountingMethod(k.context(), k.prototype().get(), "OnFinalRelease", kOnFinalRelease);
}
