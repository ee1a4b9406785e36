// IObjRef: the root script class of reference-counted framework objects (AddRef, Release,
// OnFinalRelease), not exported by name.
//
// The three methods count what the script holds (the binding's object table): Release gives back
// only a reference the script holds, one that a create or load operation handed over or one it
// took with AddRef, so a script can neither destroy what others hold (the application, a
// provider installed in the resource manager) nor give back the first reference of an object its
// script object owns. OnFinalRelease ends an object only when the script holds every reference to
// it. Once an object is gone, every wrapper of it answers "no this pointer exist". A refused
// Release returns the count unchanged.
#include <nollia4/objref.h>

#include "exports.h"
#include "objref.h"

using namespace qjsbind;

namespace {

const CountOps* Ops() { return Counted<IObjRef>::ops(); }

}  // namespace

long IObjRef_AddRef(JsProxy<IObjRef>& self, Context* c) { return c->objects().ScriptAddRef(*AsHolder(&self), Ops()); }

long IObjRef_Release(JsProxy<IObjRef>& self, Context* c) { return c->objects().ScriptRelease(*AsHolder(&self), Ops()); }

void IObjRef_OnFinalRelease(JsProxy<IObjRef>& self, Context* c) {
  c->objects().ScriptFinalRelease(*AsHolder(&self), Ops());
}

void Exp_IObjRef(Module* module) {
  JsClass<IObjRef> k(module, "IObjRef");
  k.NewClass();
  k.AddFunc("AddRef", &IObjRef_AddRef)
      .AddFunc("Release", &IObjRef_Release)
      .AddFunc("OnFinalRelease", &IObjRef_OnFinalRelease);
}
