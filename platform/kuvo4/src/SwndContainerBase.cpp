// Container handles: how the windows of a host or an item panel find their container again.
#include "HandleRegistry.h"
#include "kuvo4/SwndContainerImpl.h"

namespace KUVO {

namespace {

// Made once and never destroyed, as the window handles are.
THandleRegistry<ISwndContainer>& Containers() {
  static auto* containers = new THandleRegistry<ISwndContainer>();
  return *containers;
}

}  // namespace

SwndContainerBase::SwndContainerBase() : m_hContainer(Containers().Add(this)) {}

SwndContainerBase::~SwndContainerBase() { RetireContainerHandle(); }

void SwndContainerBase::RetireContainerHandle() {
  Containers().Remove(m_hContainer);
  m_hContainer = 0;
}

ISwndContainer* SwndContainerBase::FromHandle(UINT hContainer) { return Containers().Get(hContainer); }

UINT SwndContainerBase::HandleOf(ISwndContainer* pContainer) {
  const SwndContainerBase* known = dynamic_cast<SwndContainerBase*>(pContainer);
  return known ? known->m_hContainer : 0;
}

}  // namespace KUVO
