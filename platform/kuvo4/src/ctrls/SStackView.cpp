// The stack view.
#include "SStackView.h"

#include <cwchar>

namespace KUVO {

BOOL SStackView::SelectPage(int iPage, BOOL) {
  // An index outside the children is refused, and the old selection stays.
  if (iPage < 0 || iPage >= (int)GetChildrenCount()) return FALSE;
  m_iSel = iPage;
  AddRef();  // visibility handlers run script
  // The child count is read again on each turn, since handlers may add or remove children, and the
  // loop stops once a handler destroyed the control.
  for (UINT i = 0; i < GetChildrenCount() && !IsDestroyed(); i++)
    if (IWindow* page = GetIChild((int)i)) page->SetVisible((int)i == m_iSel, TRUE);
  Release();
  return TRUE;
}

void SStackView::OnInitFinished(IXmlNode* pXmlNode) {
  TCtrl::OnInitFinished(pXmlNode);
  const SAttrValue* sel = FindAttr(L"curSel");
  // Without "curSel" page 0 is selected; with no children SelectPage fails and m_iSel stays -1.
  SelectPage(sel ? (int)wcstol(sel->c_str(), nullptr, 10) : 0, FALSE);
}

}  // namespace KUVO
