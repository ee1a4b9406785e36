// Window handles (swnd) of the process. A window belongs to its thread, whose tree finds it by
// handle without a lock; this table serves the look-ups from other threads, under a lock.
#include "kuvo4/SWindowMgr.h"

#include "HandleRegistry.h"

namespace KUVO {

namespace {

// Made once and never destroyed: windows of other threads may end after static destructors.
THandleRegistry<IWindow>& Windows() {
  static auto* windows = new THandleRegistry<IWindow>();
  return *windows;
}

}  // namespace

IWindow* SWindowMgr::GetWindow(UINT swnd) { return Windows().Get(swnd); }

UINT SWindowMgr::NewSwnd(IWindow* pWnd) { return Windows().Add(pWnd); }

void SWindowMgr::FreeSwnd(UINT swnd) { Windows().Remove(swnd); }

}  // namespace KUVO
