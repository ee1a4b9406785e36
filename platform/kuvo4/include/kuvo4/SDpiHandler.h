// Scaling: the framework's normalisation of screen scales and the scaling mix-in of host windows.
#pragma once
#include <cstdint>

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
    // Window rectangles may come from script at any size: compute wide and keep within int.
    long long w = (long long)rc.right - rc.left, h = (long long)rc.bottom - rc.top;
    long long w2 = scale * w / 100, h2 = scale * h / 100;
    long long left = rc.left + (w - w2) / 2, top = rc.top + (h - h2) / 2;
    RECT rc2;
    rc2.left = ClampToInt(left);
    rc2.top = ClampToInt(top);
    rc2.right = ClampToInt(left + w2);
    rc2.bottom = ClampToInt(top + h2);
    HandleScaleChange((WORD)scale, &rc2);
  }

 private:
  static int ClampToInt(long long v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int)v; }
};

}  // namespace KUVO
