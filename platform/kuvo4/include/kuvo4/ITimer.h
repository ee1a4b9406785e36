// Timers that run an event slot.
#pragma once
#include "IEvtSlot.h"

namespace KUVO {

// A timer of the UI thread that runs its event slot each time it fires.
struct ITimer : public IObjRef {
  // Starts (or restarts) the timer: every `nElapse` ms, or once when `bRepeat` is FALSE.
  // `uData` is kept and readable with GetUserData. Must be called on the thread that runs the
  // message loop; the timer fires there. Returns FALSE for a non-positive elapse.
  virtual BOOL StartTimer(int nElapse, BOOL bRepeat, LPARAM uData = 0) = 0;
  virtual void KillTimer() = 0;
  virtual BOOL IsRunning() const = 0;
  virtual LPARAM GetUserData() const = 0;
  virtual IEvtSlot* GetSlot() const = 0;  // borrowed
};

}  // namespace KUVO
