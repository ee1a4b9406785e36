// The progress bar ("progress"): a value kept within a range. Attributes: those of the range
// (TRangeCtrl.h) and "vertical".
#pragma once
#include "TRangeCtrl.h"

namespace KUVO {

class SProgress : public TRangeCtrl<IProgress> {
 public:
  BOOL SetValue(int nValue) override;
  void GetRange(int* pMin, int* pMax) const override;
  BOOL IsVertical() const override { return m_bVertical ? TRUE : FALSE; }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;

 private:
  bool m_bVertical = false;
};

}  // namespace KUVO
