// Event slots and timers. The event classes themselves (IEvtArgs and its family) are defined by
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

// A slot over a native function and its context (what IKuvoFactory::CreateFuncSlot makes).
class KUVO_EXPORT SFunctionSlot : public TObjRefImpl<IEvtSlot> {
 public:
  SFunctionSlot(FunCallback fun, void* ctx) : m_fun(fun), m_ctx(ctx) {}
  BOOL Run(IEvtArgs* pArg) override { return m_fun ? m_fun(pArg, m_ctx) : FALSE; }
  IEvtSlot* Clone() const override { return new SFunctionSlot(m_fun, m_ctx); }
  BOOL Equal(const IEvtSlot* sour) const override;
  UINT GetSlotType() const override { return SLOT_FUN; }
  FunCallback GetFun() const { return m_fun; }
  void* GetCtx() const { return m_ctx; }

 private:
  FunCallback m_fun;
  void* m_ctx;
};

// A timer of the UI thread that runs its event slot each time it fires.
struct ITimer : public IObjRef {
  // Starts (or restarts) the timer: every `nElapse` ms, or once when `bRepeat` is FALSE.
  // `uData` is kept and readable with GetUserData. Must be called on the thread that runs the
  // message loop; the timer fires there. Returns FALSE for a non-positive elapse.
  virtual BOOL StartTimer(int nElapse, BOOL bRepeat, LPARAM uData = 0) = 0;
  virtual void KillTimer() = 0;
  virtual BOOL IsRunning() const = 0;
  virtual LPARAM GetUserData() const = 0;
  virtual IEvtSlot* GetSlot() const = 0;  // borrowed
};

}  // namespace KUVO
