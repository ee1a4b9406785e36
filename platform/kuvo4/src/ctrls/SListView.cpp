// The list view.
#include "SListView.h"

#include <cwchar>

namespace KUVO {

int SListView::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TListView::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  // "itemHeight" goes to the locator, which ignores heights of 0 or below; Relayout then lays out
  // the rows again. Without a locator, only the base sees it.
  if (ret && m_locator && wcscmp(pszAttr, L"itemHeight") == 0) {
    m_locator->SetItemHeight((int)wcstol(pszValue ? pszValue : L"", nullptr, 10));
    Relayout();
  }
  return ret;
}

}  // namespace KUVO
