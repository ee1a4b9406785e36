// The non-client painter of a host window. Slot orders are binary contracts: append only.
#pragma once
#include "IObject.h"

namespace KUVO {

struct INcPainter : public IObject {
  // The root window of the painter's host.
  virtual IWindow* GetRoot() = 0;
};

}  // namespace KUVO
