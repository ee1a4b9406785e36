// The stack view ("stack"): its children are pages, of which only the selected one is visible.
// Attribute "curSel" (0) selects the page shown first.
#pragma once
#include "TCtrl.h"

namespace KUVO {

class SStackView : public TCtrl<IStackView> {
 public:
  BOOL SelectPage(int iPage, BOOL bEnableAnimate) override;
  void SetAniStyle(StackViewAniStyle aniStyle) override { m_aniStyle = aniStyle; }
  void SetAniDir(BOOL bVertical) override { m_bVertical = bVertical != FALSE; }
  IWindow* GetSelPage() const override { return GetPage(m_iSel); }
  IWindow* GetPage(int iPage) const override { return iPage >= 0 ? GetIChild(iPage) : nullptr; }

  void OnInitFinished(IXmlNode* pXmlNode) override;
  StackViewAniStyle GetAniStyle() const { return m_aniStyle; }
  bool IsAniVertical() const { return m_bVertical; }

 private:
  int m_iSel = -1;
  StackViewAniStyle m_aniStyle = kAniNone;
  bool m_bVertical = false;
};

}  // namespace KUVO
