// The tab control ("tabctrl"): its "page" children, under a row of tabs "tabWidth" (80) wide and
// "tabHeight" (24) high along its top edge, fill the rest of it, and only the selected page is
// visible. A click on a tab selects its page (a handler of the "changing" event may cancel);
// moving the mouse over the tabs raises the hover and leave events. Attribute "curSel" (0) selects
// the page shown first.
#pragma once
#include <vector>

#include "TCtrl.h"

namespace KUVO {

class STabCtrl : public TCtrl<ITabCtrl> {
 public:
  int GetCurSel() const override;
  int SetCurSel(int nIndex) override;
  int SetItemTitle(int nIndex, const char* lpszTitle) override;
  int InsertItem(const wchar_t* lpszTitle, int nIndex = -1) override;
  int GetItemCount() const override { return (int)Pages().size(); }
  IWindow* GetPage(int nIndex) override;
  int RemoveItem(int nIndex, int nSelPage = 0) override;
  void RemoveAllItems() override;
  int GetPageIndex(const char* pszName, int bTitle) override;

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  void OnInitFinished(IXmlNode* pXmlNode) override;
  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;

 private:
  // The page children, in order.
  std::vector<IWindow*> Pages() const;
  // The tab under a point of the host, -1 when none.
  int TabFromPoint(POINT pt) const;
  // Places a page below the tabs.
  void PlacePage(IWindow* page) const;
  void PlacePages();
  // Shows the selected page and hides the others.
  void ShowSelected();
  // Selects page nIndex without the "changing" event and raises "changed".
  void SelectAfterRemoval(int nOldSel, int nIndex);
  void SetHover(int iTab);

  int m_nTabWidth = 80;
  int m_nTabHeight = 24;
  UINT m_selSwnd = 0;  // the selected page's window id, 0 for none
  int m_iHover = -1;
};

}  // namespace KUVO
