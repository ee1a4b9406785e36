// The spin button ("spinButton"): a value within a range. A click on its upper half moves the value
// up by the step, on its lower half down. Each change of the value (and the layout's first value)
// raises EVT_SPIN_VALUE2STRING, whose handlers may reword the text, and the buddy window then shows
// that text. Attributes: "min" (0), "max" (100), "value" (0), "step" (1), "buddy" (the name of a
// window beside the spin button; one that comes before it in the layout shows the first value).
#pragma once
#include <string>

#include "TCtrl.h"

namespace KUVO {

class SSpinButtonCtrl : public TCtrl<ISpinButtonCtrl> {
 public:
  void SetValue(int nValue) override;
  void SetRange(int nMin, int nMax) override;
  void SetStep(UINT nStep) override { m_nStep = nStep; }
  int GetValue() const override { return m_nValue; }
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

  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  UINT m_nStep = 1;
  std::wstring m_strBuddy;
};

}  // namespace KUVO
