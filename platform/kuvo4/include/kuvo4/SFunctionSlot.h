// The framework's event slot over a native function.
#pragma once
#include "IEvtSlot.h"

namespace KUVO {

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

}  // namespace KUVO
