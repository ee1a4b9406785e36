// Scaling: the framework's normalisation of screen scales and the scaling mix-in of host windows.
#pragma once
#include "IWindow.h"

namespace KUVO {

class KUVO_EXPORT SDpiScale {
 public:
  // The supported scale (percent) nearest to `nScale`: a multiple of 25 from 100 to 500.
  static int NormalizeScale(int nScale);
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
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    int w2 = scale * w / 100, h2 = scale * h / 100;
    RECT rc2;
    rc2.left = rc.left + (w - w2) / 2;
    rc2.top = rc.top + (h - h2) / 2;
    rc2.right = rc2.left + w2;
    rc2.bottom = rc2.top + h2;
    HandleScaleChange((WORD)scale, &rc2);
  }
};

}  // namespace KUVO
