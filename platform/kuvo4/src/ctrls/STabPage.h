// A page of a tab control ("page"): a window with the title and the icon of its tab. Attributes:
// "title", "icon" (-1, none).
#pragma once
#include <string>

#include "TCtrl.h"

namespace KUVO {

class STabPage : public TCtrl<ITabPage> {
 public:
  const char* GetTitle() const override { return m_bHasTitle ? m_strTitle.c_str() : nullptr; }
  void SetTitle(const char* lpszTitle) override;
  int GetIconIndex() const override { return m_iIcon; }
  void SetIconIndex(int iIcon) override { m_iIcon = iIcon; }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;

 private:
  std::string m_strTitle;  // UTF-8
  bool m_bHasTitle = false;
  int m_iIcon = -1;
};

}  // namespace KUVO
