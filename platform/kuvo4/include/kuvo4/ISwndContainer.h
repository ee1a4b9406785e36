// The container of a window tree: what the windows of a host reach of it. Slot orders are binary
// contracts: append only.
#pragma once
#include "IEvtArgs.h"

namespace KUVO {

struct ISwndFinder;

// Keyboard accelerators (a key with its modifier flags in the high word) and the windows they
// belong to.
struct IAcceleratorMgr {
  virtual BOOL RegisterAccelerator(DWORD dwAccel, IWindow* pTarget) = 0;
  virtual BOOL UnregisterAccelerator(DWORD dwAccel) = 0;
  // The window of an accelerator, NULL when none.
  virtual IWindow* FindAccelerator(DWORD dwAccel) const = 0;
};

struct ISwndContainer {
  virtual BOOL IsTranslucent() const = 0;
  // Turns a rectangle of the window tree into the host's client coordinates.
  virtual void FrameToHost(tagRECT* rc) const = 0;
  virtual IAcceleratorMgr* GetAcceleratorMgr() = 0;
  virtual ISwndFinder* GetSwndFinder() = 0;
  virtual HWND GetHostHwnd() = 0;
  // An event that bubbled up from a window of the tree: the host's event handler, then its
  // event map. TRUE when handled.
  virtual BOOL OnFireEvent(IEvtArgs* evt) = 0;
};

}  // namespace KUVO
