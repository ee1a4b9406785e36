// Window handles (swnd) of the process. A window belongs to its thread, whose tree finds it by
// handle without a lock; this table serves the look-ups from other threads, under a lock.
#include "kuvo4/SWindowMgr.h"

#include <mutex>

#include "kuvo4/THandleTable.h"

namespace KUVO {

namespace {

// Made once and never destroyed: windows of other threads may end after static destructors.
struct Handles {
  std::mutex lock;
  THandleTable<IWindow*> windows;
  UINT last = 0;  // the handle given last
};

Handles& TheHandles() {
  static Handles* handles = new Handles();
  return *handles;
}

}  // namespace

IWindow* SWindowMgr::GetWindow(UINT swnd) {
  if (!swnd) return nullptr;
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> guard(h.lock);
  IWindow* const* window = h.windows.Find(swnd);
  return window ? *window : nullptr;
}

UINT SWindowMgr::NewSwnd(IWindow* pWnd) {
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> guard(h.lock);
  // Counted up; after they wrap, a handle still in use is passed over. Never 0 (no window) nor
  // (UINT)-1 (the tree's insert marker).
  UINT swnd;
  do {
    swnd = ++h.last;
  } while (swnd == 0 || swnd == (UINT)-1 || h.windows.Find(swnd));
  h.windows.Add(swnd, pWnd);
  return swnd;
}

void SWindowMgr::FreeSwnd(UINT swnd) {
  if (!swnd) return;
  Handles& h = TheHandles();
  std::lock_guard<std::mutex> guard(h.lock);
  h.windows.Erase(swnd);
}

}  // namespace KUVO
