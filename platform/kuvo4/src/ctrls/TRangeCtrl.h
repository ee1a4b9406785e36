// The base of the controls that keep a value within a range (progress bar, spin button).
// Attributes: "min" (0), "max" (100) and "value" (0); a range given the wrong way round is turned
// over, and the value always stays within it.
#pragma once
#include <algorithm>
#include <climits>
#include <cwchar>

#include "TCtrl.h"

namespace KUVO {

template <class I>
class TRangeCtrl : public TCtrl<I> {
 public:
  void SetRange(int nMin, int nMax) override {
    m_nMin = std::min(nMin, nMax);
    m_nMax = std::max(nMin, nMax);
    this->SetValue(m_nValue);
  }
  int GetValue() const override { return m_nValue; }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override {
    int ret = TCtrl<I>::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
    if (!ret) return ret;
    if (wcscmp(pszAttr, L"min") == 0)
      SetRange(IntAttr(pszValue), m_nMax);
    else if (wcscmp(pszAttr, L"max") == 0)
      SetRange(m_nMin, IntAttr(pszValue));
    else if (wcscmp(pszAttr, L"value") == 0)
      this->SetValue(IntAttr(pszValue));
    return ret;
  }

 protected:
  // A number of the layout (0 for none), held to the range of an int.
  static int IntAttr(const wchar_t* pszValue) {
    long v = wcstol(pszValue ? pszValue : L"", nullptr, 10);
    return (int)std::min<long>(std::max<long>(v, INT_MIN), INT_MAX);
  }
  int ClampToRange(int v) const { return std::min(std::max(v, m_nMin), m_nMax); }

  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
};

}  // namespace KUVO
