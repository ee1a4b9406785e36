// The progress bar ("progress"): a value kept within a range. Attributes: "min" (0), "max" (100),
// "value" (0), "vertical".
#pragma once
#include "TCtrl.h"

namespace KUVO {

class SProgress : public TCtrl<IProgress> {
 public:
  BOOL SetValue(int nValue) override;
  int GetValue() const override { return m_nValue; }
  void SetRange(int nMin, int nMax) override;
  void GetRange(int* pMin, int* pMax) const override;
  BOOL IsVertical() const override { return m_bVertical ? TRUE : FALSE; }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;

 private:
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  bool m_bVertical = false;
};

}  // namespace KUVO
