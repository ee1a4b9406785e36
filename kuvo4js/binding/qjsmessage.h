// qjsbind kind: a window message sent or posted from script.
#pragma once

#include <marplo.h>

#include "qjskinds.h"

namespace qjsbind {

// A window message from script, read from three arguments: the message number (32-bit
// conversion) and its wParam and lParam (64-bit conversions, 0 when missing). A parameter that the
// message carries as a pointer or handle must be 0 or an address the system handed out; anything
// else is refused, so a made-up number is never read as a structure.
class QJSBIND_API WindowMessage : public ArgKind {
 public:
  static constexpr int kSlots = 3;
  WindowMessage(CallState& st, const ArgList& a, int i);

  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Which parameters of `msg` are pointers or handles: bit 0 wParam, bit 1 lParam.
QJSBIND_API int PointerParamsOf(UINT msg);

}  // namespace qjsbind
