// Script class SZipExtractor (natives/SZipExtractor.h).
#include "../natives/SZipExtractor.h"
#include "exports.h"

using namespace qjsbind;

namespace {

SZipExtractor* NewZipExtractor(Context* context) { return new SZipExtractor(context->context()); }

}  // namespace

// NewClass(0) gives SZipExtractor no parent class. Open and ExtractTo are its methods, and
// cbHandler with onMsg are get/set properties over the native's own fields.
void Exp_SZipExtractor(Module* module) {
  JsClass<SZipExtractor> k(module, "SZipExtractor");
  k.NewClass(0);
  k.AddFunc("Open", &SZipExtractor::Open)
      .AddFunc("ExtractTo", &SZipExtractor::ExtractTo)
      .AddGetSet("cbHandler", &SZipExtractor::cbHandler)
      .AddGetSet("onMsg", &SZipExtractor::onMsg);
  k.AddCtor<&NewZipExtractor>(0);
}
