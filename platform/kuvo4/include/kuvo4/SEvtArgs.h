// The framework's event base: every event structure starts with it (SEvents.h).
#pragma once
#include <string>

#include "IEvtArgs.h"
#include "SEvtLife.h"
#include "SObjectImpl.h"

namespace KUVO {

// An event belongs to whoever raised it, usually on its stack while it is delivered: counting
// references never frees it. It answers IsClass for its own framework class name only; GetID is
// the event id. The origin (IdFrom, NameFrom) starts as the sender's id and name when the sender
// is given.
//
// Ownership: the event keeps its sender without a reference, for its delivery only: whoever raises
// it holds a reference on the sender until the delivery is over (a window holds itself while it
// raises: a handler may destroy it). Object fields of the event structures are the raiser's for
// the delivery in the same way. The event is alive on its thread from its making to its end
// (SEvtLife): what a handler sets into a field may be kept until then.
class SEvtArgs : public TObjectImpl<IEvtArgs> {
 public:
  SEvtArgs(IObject* pSender, int nEvtId, const wchar_t* pszClass)
      : m_cRef(1),
        m_pClass(pszClass),
        m_sender(pSender),
        m_idFrom(0),
        m_bBubbleUp(TRUE),
        m_nHandled(0),
        m_pData(NULL),
        m_bNameFrom(false),
        m_life(this) {
    m_nID = nEvtId;
    if (pSender) {
      m_idFrom = pSender->GetID();
      SetNameFrom(pSender->GetName());
    }
  }
  virtual ~SEvtArgs() {}
  SEvtArgs(const SEvtArgs&) = delete;
  SEvtArgs& operator=(const SEvtArgs&) = delete;

  long AddRef() override { return InterlockedIncrement(&m_cRef); }
  long Release() override { return InterlockedDecrement(&m_cRef); }
  void OnFinalRelease() override {}

  const wchar_t* GetObjectClass() const override { return m_pClass; }

  IObject* Sender() override { return m_sender; }
  int IdFrom() const override { return m_idFrom; }
  void SetIdFrom(int id) override { m_idFrom = id; }
  const wchar_t* NameFrom() const override { return m_bNameFrom ? m_nameFrom.c_str() : NULL; }
  void SetNameFrom(const wchar_t* name) override {
    m_bNameFrom = name != NULL;
    m_nameFrom.assign(name);
  }
  BOOL IsBubbleUp() const override { return m_bBubbleUp; }
  void SetBubbleUp(BOOL bBubbleUp) override { m_bBubbleUp = bBubbleUp; }
  UINT HandleCount() const override { return m_nHandled; }
  void IncreaseHandleCount() override { m_nHandled++; }
  void* Data() override { return m_pData; }

  void SetData(void* pData) { m_pData = pData; }

 protected:
  volatile LONG m_cRef;
  const wchar_t* m_pClass;
  IObject* m_sender;
  int m_idFrom;
  BOOL m_bBubbleUp;
  UINT m_nHandled;
  void* m_pData;
  bool m_bNameFrom;
  TInlineString<16> m_nameFrom;  // events are made by the thousand: no heap for a short name
  SEvtLife m_life;
};

}  // namespace KUVO
