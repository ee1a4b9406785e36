// IObjRef: the root script class of reference-counted framework objects (AddRef, Release,
// OnFinalRelease), not exported by name.
//
// The three methods look at the holder of `this`: an object that its script object owns lives
// exactly as long as that script object, so a script can neither release its first reference nor
// end its life early (its finalizer would free it a second time). A wrapper through which the last
// reference was given back, or the object destroyed, forgets its pointer and from then on answers
// "no this pointer exist".
#include "exports.h"
#include "objref.h"

using namespace qjsbind;

long IObjRef_AddRef(JsProxy<IObjRef>& self) { return self.ptr->AddRef(); }

long IObjRef_Release(JsProxy<IObjRef>& self) {
  IObjRef* p = self.ptr;
  if (self.owned) {
    // Look at the count without letting it reach 0: the last reference is the script object's.
    long n = p->AddRef();
    if (n <= 2) return p->Release();
    p->Release();
    return p->Release();
  }
  long n = p->Release();
  if (n == 0) self.ptr = nullptr;
  return n;
}

void IObjRef_OnFinalRelease(JsProxy<IObjRef>& self) {
  if (self.owned) return;  // its finalizer ends its life
  IObjRef* p = self.ptr;
  self.ptr = nullptr;
  p->OnFinalRelease();
}

void Exp_IObjRef(Module* module) {
  JsClass<IObjRef> k(module, "IObjRef");
  k.NewClass();
  k.AddFunc("AddRef", &IObjRef_AddRef)
      .AddFunc("Release", &IObjRef_Release)
      .AddFunc("OnFinalRelease", &IObjRef_OnFinalRelease);
}
