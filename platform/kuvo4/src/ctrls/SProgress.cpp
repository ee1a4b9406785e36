// The progress bar.
#include "SProgress.h"

#include <cwchar>

namespace KUVO {

// The requested value is clamped into the range rather than refused, so the call always reports
// success.
BOOL SProgress::SetValue(int nValue) {
  m_nValue = ClampToRange(nValue);
  return TRUE;
}

void SProgress::GetRange(int* pMin, int* pMax) const {
  if (pMin) *pMin = m_nMin;
  if (pMax) *pMax = m_nMax;
}

int SProgress::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TRangeCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  // "vertical" is read only after the base accepted the attribute; any nonzero integer makes the
  // bar vertical.
  if (ret && wcscmp(pszAttr, L"vertical") == 0) m_bVertical = IntAttr(pszValue) != 0;
  return ret;
}

}  // namespace KUVO
