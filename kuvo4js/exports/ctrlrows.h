// The method rows of the control classes: one function per class of ctrls.def, which adds the
// class's methods to its chain in the interface's order. Each family defines those of its classes
// in its exp_ICtrls_* source.
#pragma once

#include <kuvo4/kuvo4.h>

#include "exports.h"

#define KUVO_CTRL_ROOT(cls, parent) \
  namespace KUVO {                  \
  struct cls;                       \
  }                                 \
  void CtrlRows_##cls(qjsbind::JsClass<KUVO::cls>& k) KUVO_REGISTRATION;
#define KUVO_CTRL(cls, parent, wndClass, iid) KUVO_CTRL_ROOT(cls, parent)
#include "ctrls.def"
