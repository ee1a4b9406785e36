// qjsbind anchors: the script side of a native object that holds script values but has no script
// object of its own (an event slot that only the framework holds).
//
// The anchor is an object of an internal class, never handed to script, that the context keeps
// alive in its place. Its mark hook reports the native's script values to the collector, and it is
// finalized when the native lets it go or when the context ends, whichever comes first: the native
// then gives up its values and makes no more script calls, so a native that outlives its context
// never touches it.
#pragma once

#include "qjsvalue.h"

namespace qjsbind {

// What an anchor needs of its native.
class QJSBIND_API AnchoredSide {
 public:
  // Reports the held script values (the anchor's mark hook).
  virtual void MarkAnchored(JS_MarkFunc* mark) const = 0;
  // The anchor is being finalized: give up the script values now, through the runtime.
  virtual void AnchorGone() = 0;

 protected:
  ~AnchoredSide() = default;
};

class QJSBIND_API ScriptAnchor {
 public:
  ScriptAnchor() = default;
  ScriptAnchor(const ScriptAnchor&) = delete;
  ScriptAnchor& operator=(const ScriptAnchor&) = delete;

  // Makes the anchor of `side` in `ctx` (a context with a qjsbind::Context); false when none could
  // be made, and then `side` is never called.
  bool Attach(JSContext* ctx, AnchoredSide* side);
  // Lets the anchor go, on the context's thread: AnchorGone runs before this returns.
  void Release();
  // Called from AnchorGone: the anchor no longer exists.
  void Forget() { ctx_ = nullptr; }

  JSContext* context() const { return ctx_; }
  bool attached() const { return ctx_ != nullptr; }

 private:
  JSContext* ctx_ = nullptr;
  JSValue obj_ = JS_UNDEFINED;  // held by the context, not here
};

}  // namespace qjsbind
