// The framework's window manager: window handles (swnd) of the process and their windows.
#pragma once
#include "IWindow.h"

namespace KUVO {

class KUVO_EXPORT SWindowMgr {
 public:
  // The window of a handle, NULL for 0 or a handle that names no window (any more).
  static IWindow* GetWindow(UINT swnd);
  // A new handle for `pWnd` (unique in the process, never 0); FreeSwnd gives it up.
  static UINT NewSwnd(IWindow* pWnd);
  static void FreeSwnd(UINT swnd);
};

}  // namespace KUVO
