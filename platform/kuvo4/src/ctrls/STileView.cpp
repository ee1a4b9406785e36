// The tile view.
#include "STileView.h"

#include <cwchar>

namespace KUVO {

int STileView::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TListView::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  // Nothing is applied without a locator, and attributes the base refuses return its 0.
  if (!ret || !m_locator) return ret;
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  // A value that isn't a number parses as 0, and each attribute passes 0 for the other dimension
  // to SetTileSize before relaying out.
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
