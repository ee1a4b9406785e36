// Scaling: the framework's normalisation of screen scales and the scaling mix-in of host windows.
#pragma once
#include "IWindow.h"

namespace KUVO {

class KUVO_EXPORT SDpiScale {
 public:
  // The supported scale (percent) nearest to `nScale`: a multiple of 25 from 100 to 500.
  static int NormalizeScale(int nScale);
  // `rc` grown or shrunk by `nScale` percent about its centre, within the int range (a window's
  // rectangle may come from script at any size).
  static tagRECT ScaleAboutCentre(const tagRECT& rc, int nScale);
};

// Mix-in of a host class H (H derives from it and from SHostWnd or SHostDialog): rescales the
// window when it is initialised (WM_INITDIALOG) and when the screen's dots per inch change.
template <class H>
class SDpiHandler {
 public:
  virtual ~SDpiHandler() {}
  virtual BOOL IsDpiAware() const { return TRUE; }
  // Applies a scale (percent) with an optional window rectangle, unless the root has it already.
  virtual void HandleScaleChange(WORD wScale, const tagRECT* pRect) {
    H* host = static_cast<H*>(this);
    IWindow* root = host->GetIRoot();
    if (root && root->GetScale() == (int)wScale) return;
    host->SetScale((int)wScale, pRect);
  }

  // Rescales the window to the scale of its screen, keeping its centre.
  void ScaleHost(HWND hWnd) {
    int scale = ::GetWindowScale(hWnd);
    if (!IsDpiAware()) scale = 100;
    scale = SDpiScale::NormalizeScale(scale);
    RECT rc = {0, 0, 0, 0};
    ::GetWindowRect(hWnd, &rc);
    RECT scaled = SDpiScale::ScaleAboutCentre(rc, scale);
    HandleScaleChange((WORD)scale, &scaled);
  }
};

}  // namespace KUVO
