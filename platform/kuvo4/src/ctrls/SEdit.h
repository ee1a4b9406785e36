// The edit control ("edit"): a text field (TEditCtrl) with a cue text for while it is empty.
// Attributes: "cueText", "cueColor" (#rrggbb or #rrggbbaa; grey by default) and the text field's.
#pragma once
#include <string>

#include "TEditCtrl.h"

namespace KUVO {

class SEdit : public TEditCtrl<TCtrl<IEdit>> {
 public:
  void GetCueText(IStringA* pStr) const override;
  UINT GetCueColor() const override { return m_crCue; }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;

 private:
  std::string m_strCue;
  UINT m_crCue = 0xff808080;
};

}  // namespace KUVO
