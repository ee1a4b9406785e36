// The spin button ("spinButton"): a value within a range. A click on its upper half moves the value
// up by the step, on its lower half down. Each change of the value (and the layout's first value)
// raises EVT_SPIN_VALUE2STRING, whose handlers may reword the text, and the buddy window then shows
// that text. Attributes: those of the range (TRangeCtrl.h), "step" (1) and "buddy" (the name of a
// window beside the spin button; one that comes before it in the layout shows the first value).
#pragma once
#include <string>

#include "TRangeCtrl.h"

namespace KUVO {

class SSpinButtonCtrl : public TRangeCtrl<ISpinButtonCtrl> {
 public:
  void SetValue(int nValue) override;
  void SetStep(UINT nStep) override { m_nStep = nStep; }
  IWindow* GetIBuddy() const override;

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  void OnInitFinished(IXmlNode* pXmlNode) override;
  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;

  int GetMin() const { return m_nMin; }
  int GetMax() const { return m_nMax; }
  UINT GetStep() const { return m_nStep; }

 private:
  // Moves the value by `delta` steps, within the range.
  void Spin(int delta);
  // Raises the value's text and gives it to the buddy.
  void ShowValue(bool bInit);

  UINT m_nStep = 1;
  std::wstring m_strBuddy;
};

}  // namespace KUVO
