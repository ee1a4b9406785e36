// The progress bar.
#include "SProgress.h"

#include <algorithm>
#include <cwchar>

namespace KUVO {

BOOL SProgress::SetValue(int nValue) {
  m_nValue = std::min(std::max(nValue, m_nMin), m_nMax);
  return TRUE;
}

void SProgress::SetRange(int nMin, int nMax) {
  m_nMin = std::min(nMin, nMax);
  m_nMax = std::max(nMin, nMax);
  SetValue(m_nValue);
}

void SProgress::GetRange(int* pMin, int* pMax) const {
  if (pMin) *pMin = m_nMin;
  if (pMax) *pMax = m_nMax;
}

int SProgress::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (!ret) return ret;
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  if (wcscmp(pszAttr, L"min") == 0)
    SetRange(v, m_nMax);
  else if (wcscmp(pszAttr, L"max") == 0)
    SetRange(m_nMin, v);
  else if (wcscmp(pszAttr, L"value") == 0)
    SetValue(v);
  else if (wcscmp(pszAttr, L"vertical") == 0)
    m_bVertical = v != 0;
  return ret;
}

}  // namespace KUVO
