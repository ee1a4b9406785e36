// The icon control ("icon"): names a loaded icon (an opaque handle of the resource providers).
#pragma once
#include "TCtrl.h"

namespace KUVO {

class SIconWnd : public TCtrl<IIconWnd> {
 public:
  void SetIcon(_IconObj* hIcon) override { m_hIcon = hIcon; }
  _IconObj* GetIcon() const { return m_hIcon; }

 private:
  _IconObj* m_hIcon = nullptr;
};

}  // namespace KUVO
