// The list view.
#include "SListView.h"

#include <cwchar>

namespace KUVO {

int SListView::SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) {
  int ret = TListView::SetAttributeW(pszAttr, pszValue, bLoading);
  if (ret && m_locator && wcscmp(pszAttr, L"itemHeight") == 0) {
    m_locator->SetItemHeight((int)wcstol(pszValue ? pszValue : L"", nullptr, 10));
    Relayout();
  }
  return ret;
}

}  // namespace KUVO
