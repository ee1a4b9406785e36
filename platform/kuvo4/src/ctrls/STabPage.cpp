// A page of a tab control.
#include "STabPage.h"

#include <cwchar>

namespace KUVO {

void STabPage::SetTitle(const char* lpszTitle) {
  // A null title differs from an empty one: after SetTitle(nullptr), GetTitle returns null, while
  // the stored string is empty either way.
  m_bHasTitle = lpszTitle != nullptr;
  m_strTitle = lpszTitle ? lpszTitle : "";
}

int STabPage::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                           BOOL bLoading) {
  int ret = TCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  // Attributes the base refuses return its 0 unchanged, and a missing value becomes an empty title
  // or icon 0.
  if (!ret) return ret;
  if (wcscmp(pszAttr, L"title") == 0)
    SetTitle(detail::ToUtf8(pszValue ? pszValue : L"").c_str());
  else if (wcscmp(pszAttr, L"icon") == 0)
    SetIconIndex((int)wcstol(pszValue ? pszValue : L"", nullptr, 10));
  return ret;
}

}  // namespace KUVO
