// Script class SDropTarget (natives/SDropTarget.h).
#include "../natives/SDropTarget.h"
#include "exports.h"

using namespace qjsbind;

namespace {
SDropTarget* NewDropTarget(Context* context) { return new SDropTarget(context->context()); }
}  // namespace

// NewClass(0) gives SDropTarget no parent class, unlike the animator and adapter classes.
// GetDropFileName is its one method, beside two callback properties.
void Exp_SDropTarget(Module* module) {
  JsClass<SDropTarget> k(module, "SDropTarget");
  k.NewClass(0);
  k.AddFunc("GetDropFileName", &SDropTarget::GetDropFileName)
      .AddGetSet("cbHandler", &SDropTarget::cbHandler)
      .AddGetSet("onDrop", &SDropTarget::onDrop);
  k.AddCtor<&NewDropTarget>(0);
}
