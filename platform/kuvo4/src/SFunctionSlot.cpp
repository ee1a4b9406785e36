/*
 * Two function slots are equal when function and context both match.
 */
#include "kuvo4/SFunctionSlot.h"

namespace KUVO {

BOOL SFunctionSlot::Equal(const IEvtSlot* sour) const {
  const SFunctionSlot* other = dynamic_cast<const SFunctionSlot*>(sour);
  return other && other->m_fun == m_fun && other->m_ctx == m_ctx;
}

}  // namespace KUVO
