// The tile view.
#include "STileView.h"

#include <cwchar>

namespace KUVO {

int STileView::SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) {
  int ret = TListView::SetAttributeW(pszAttr, pszValue, bLoading);
  if (!ret || !m_locator) return ret;
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  if (wcscmp(pszAttr, L"itemWidth") == 0) {
    m_locator->SetTileSize(v, 0);
    Relayout();
  } else if (wcscmp(pszAttr, L"itemHeight") == 0) {
    m_locator->SetTileSize(0, v);
    Relayout();
  }
  return ret;
}

}  // namespace KUVO
