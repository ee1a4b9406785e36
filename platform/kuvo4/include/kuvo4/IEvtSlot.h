// Event slots: what an event runs. The event classes themselves (IEvtArgs and its family) are defined by
// the window layer; here they are carried as pointers.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

// Native slot callback: the event and the context address given when the slot was made.
typedef BOOL (*FunCallback)(IEvtArgs* pEvt, void* ctx);

enum {
  SLOT_FUN = 1,  // native function + context
  SLOT_MEMBER = 2,
  SLOT_STDFUNCTOR = 3,
  SLOT_USER = 5,  // slots made by users of the framework (script slots)
};

struct IEvtSlot : public IObjRef {
  virtual BOOL Run(IEvtArgs* pArg) = 0;
  // A copy with one reference for the caller.
  virtual IEvtSlot* Clone() const = 0;
  virtual BOOL Equal(const IEvtSlot* sour) const = 0;
  virtual UINT GetSlotType() const = 0;
};

}  // namespace KUVO
