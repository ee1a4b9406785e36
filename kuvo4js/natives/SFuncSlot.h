// SFuncSlot: the event slot of a script function, made by SConnect and held by the window it
// subscribes to. For each event it calls the function with its `this` and the event, and counts
// the event handled when the function returns a truthy value.
//
// The slot has no script object: an anchor (qjsanchor.h) reports its function and `this` to the
// collector while it lives, and when the context ends first the slot gives both up and calls
// nothing more, so a window that keeps it past the script's end never touches a freed context.
#pragma once

#include <kuvo4/IEvtSlot.h>

#include <atomic>

#include "qjsanchor.h"
#include "qjsbind.h"

namespace KUVO {

class SFuncSlot : public TObjRefImpl<IEvtSlot>,
                  public qjsbind::ScriptCallbacks<SFuncSlot>,
                  private qjsbind::AnchoredSide {
 public:
  // New references of `fn` and `thisObj`; any values are accepted.
  SFuncSlot(const qjsbind::Value& fn, const qjsbind::Value& thisObj);

  void OnFinalRelease() override;

  BOOL Run(IEvtArgs* e) override;
  IEvtSlot* Clone() const override;
  BOOL Equal(const IEvtSlot* other) const override;
  UINT GetSlotType() const override { return SLOT_USER; }

  qjsbind::Value fn;
  // `this` of the calls: the base's cbHandler, under its own name.
  const qjsbind::Value& thisObj() const { return cbHandler; }

 private:
  ~SFuncSlot() override = default;

  // Writes out the pending exception of a failed call; not handled.
  static BOOL Failed(JSContext* ctx);
  void MarkAnchored(JS_MarkFunc* mark) const override { MarkScript(mark); }
  void AnchorGone() override;
  // The slot goes when both its last reference and its anchor are gone.
  void EndOne();

  qjsbind::ScriptAnchor anchor_;
  std::atomic<int> ends_{0};
};

}  // namespace KUVO
