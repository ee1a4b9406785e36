// The tab control.
#include "STabCtrl.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "Geometry.h"
#include "STabPage.h"

namespace KUVO {

// Only children of class "page" count, so a page index differs from its child index when other
// children come first.
std::vector<IWindow*> STabCtrl::Pages() const {
  std::vector<IWindow*> pages;
  for (UINT i = 0; i < GetChildrenCount(); i++) {
    IWindow* child = GetIChild((int)i);
    if (child && child->IsClass(L"page")) pages.push_back(child);
  }
  return pages;
}

int STabCtrl::GetCurSel() const {
  std::vector<IWindow*> pages = Pages();
  for (size_t i = 0; i < pages.size(); i++)
    if (m_selSwnd && pages[i]->GetSwnd() == m_selSwnd) return (int)i;
  return -1;
}

IWindow* STabCtrl::GetPage(int nIndex) {
  std::vector<IWindow*> pages = Pages();
  return nIndex >= 0 && nIndex < (int)pages.size() ? pages[nIndex] : nullptr;
}

int STabCtrl::SetCurSel(int nIndex) {
  // An index that names no page is refused before any event.
  if (!GetPage(nIndex)) return FALSE;
  int old = GetCurSel();
  // Selecting the current page again succeeds without raising events.
  if (old == nIndex) return TRUE;
  AddRef();  // handlers run script
  EventTabSelChanging changing(this);
  changing.uOldSel = (UINT)old;
  changing.uNewSel = (UINT)nIndex;
  RaiseEvent(&changing, TRUE);
  // A handler may have cancelled, or removed pages.
  IWindow* page = IsDestroyed() ? nullptr : GetPage(nIndex);
  if (changing.bCancel || !page) {
    Release();
    return FALSE;
  }
  m_selSwnd = page->GetSwnd();
  ShowSelected();
  // "changed" is skipped when showing the page destroyed the control.
  if (!IsDestroyed()) {
    EventTabSelChanged changed(this);
    changed.uOldSel = (UINT)old;
    changed.uNewSel = (UINT)nIndex;
    RaiseEvent(&changed, TRUE);
  }
  Release();
  return TRUE;
}

void STabCtrl::ShowSelected() {
  std::vector<IWindow*> pages = Pages();
  // Visibility handlers run script, which may end pages or the control: each stays alive until
  // its turn is done.
  AddRef();
  // Every page is referenced before any SetVisible call, so a handler ending a later page cannot
  // free it before its turn.
  for (IWindow* page : pages) page->AddRef();
  for (IWindow* page : pages)
    if (!IsDestroyed()) page->SetVisible(page->GetSwnd() == m_selSwnd, TRUE);
  for (IWindow* page : pages) page->Release();
  Release();
}

int STabCtrl::SetItemTitle(int nIndex, const char* lpszTitle) {
  IWindow* page = GetPage(nIndex);
  // A "page" child that is not an STabPage has no title to set, and the call returns FALSE.
  STabPage* tab = dynamic_cast<STabPage*>(page);
  if (!tab) return FALSE;
  tab->SetTitle(lpszTitle);
  return TRUE;
}

int STabCtrl::InsertItem(const wchar_t* lpszTitle, int nIndex) {
  if (IsDestroyed()) return -1;
  std::vector<IWindow*> pages = Pages();
  // An index out of range appends: with 3 pages, -1 or 7 becomes 3.
  if (nIndex < 0 || nIndex > (int)pages.size()) nIndex = (int)pages.size();
  SWindow* wnd = CreateByClass(L"page");
  STabPage* page = dynamic_cast<STabPage*>(wnd);
  if (!page) {
    // A created window of another type is released so it is not kept.
    if (wnd) wnd->Release();
    return -1;
  }
  page->SetTitle(lpszTitle ? detail::ToUtf8(lpszTitle).c_str() : nullptr);
  // New pages start hidden; only the selection step below shows one.
  page->SetVisible(FALSE, FALSE);
  InsertIChild(page);
  // An index before the end moves the new page in front of the page now at that index.
  if (nIndex < (int)pages.size()) {
    // Before page nIndex: after the child that precedes it (first when none does).
    IWindow* before = nullptr;
    for (UINT i = 0; i < GetChildrenCount(); i++) {
      IWindow* child = GetIChild((int)i);
      // With children [label, page0, page1] and nIndex 1, the walk stops at page1 with `before` =
      // page0; it stays null when that page is the first child.
      if (child == pages[nIndex]) break;
      before = child;
    }
    page->AdjustIZOrder(before);
  }
  PlacePage(page);
  // The first page, or one inserted while the selection matches no page, is selected without the
  // "changing" event.
  if (!m_selSwnd || GetCurSel() < 0) {
    // The first page is shown at once.
    m_selSwnd = page->GetSwnd();
    ShowSelected();
  }
  page->Release();  // the window structure holds it
  // Returns the index after clamping, not the one asked for.
  return nIndex;
}

int STabCtrl::RemoveItem(int nIndex, int nSelPage) {
  IWindow* page = GetPage(nIndex);
  if (!page) return FALSE;
  // Compared before destroying, as the page may not be usable afterwards.
  bool wasSelected = page->GetSwnd() == m_selSwnd;
  AddRef();  // the page's destroy event runs script
  DestroyIChild(page);
  if (wasSelected && !IsDestroyed()) {
    m_selSwnd = 0;
    // Only removing the selected page picks a new one; otherwise the selection, held by id, stays
    // on its page.
    SelectAfterRemoval(nIndex, nSelPage);
  }
  Release();
  return TRUE;
}

void STabCtrl::SelectAfterRemoval(int nOldSel, int nIndex) {
  std::vector<IWindow*> pages = Pages();
  if (pages.empty()) return;
  // nSelPage is clamped to the pages left: with 2 pages, 5 selects page 1 and -3 page 0.
  nIndex = std::min(std::max(nIndex, 0), (int)pages.size() - 1);
  m_selSwnd = pages[nIndex]->GetSwnd();
  ShowSelected();
  if (IsDestroyed()) return;
  EventTabSelChanged changed(this);
  // The old index is that of the removed page, which no longer exists.
  changed.uOldSel = (UINT)nOldSel;
  changed.uNewSel = (UINT)nIndex;
  RaiseEvent(&changed, TRUE);
}

void STabCtrl::RemoveAllItems() {
  std::vector<IWindow*> pages = Pages();
  // Destroy handlers run script, which may end pages itself: each stays alive until its turn.
  AddRef();
  for (IWindow* page : pages) page->AddRef();
  for (IWindow* page : pages)
    if (!IsDestroyed() && page->GetIParent() == static_cast<IWindow*>(this)) DestroyIChild(page);
  for (IWindow* page : pages) page->Release();
  // Selection and hover are cleared without raising "changed" or leave events.
  m_selSwnd = 0;
  m_iHover = -1;
  Release();
}

int STabCtrl::GetPageIndex(const char* pszName, int bTitle) {
  if (!pszName) return -1;
  std::vector<IWindow*> pages = Pages();
  for (size_t i = 0; i < pages.size(); i++) {
    const char* name = nullptr;
    if (bTitle) {
      // By title only STabPage children can match; other pages have no title.
      if (STabPage* tab = dynamic_cast<STabPage*>(pages[i])) name = tab->GetTitle();
    } else {
      name = pages[i]->GetNameA();
    }
    if (name && strcmp(name, pszName) == 0) return (int)i;
  }
  return -1;
}

int STabCtrl::TabFromPoint(POINT pt) const {
  RECT rc;
  GetWindowRect(&rc);
  // Tabs lie only in the top strip m_nTabHeight high; a nonpositive width would divide by zero, so
  // it reports no tab.
  if (!PtInRect(&rc, pt) || pt.y >= Sum(rc.top, m_nTabHeight) || m_nTabWidth <= 0) return -1;
  // With tabs 80 wide, a point 170 right of the left edge is tab 2; a tab past the last page gives
  // -1.
  int tab = Span(rc.left, pt.x) / m_nTabWidth;
  return tab < (int)Pages().size() ? tab : -1;
}

void STabCtrl::PlacePage(IWindow* page) const {
  if (SWindow* wnd = SWindow::FromIWindow(page))
    wnd->SetPos((L"0," + std::to_wstring(m_nTabHeight) + L",-0,-0").c_str());
}

void STabCtrl::PlacePages() {
  std::vector<IWindow*> pages = Pages();
  // Size handlers run script, which may end pages or the control: each stays alive until its turn
  // is done, and one that left the control meanwhile is not placed.
  AddRef();
  for (IWindow* page : pages) page->AddRef();
  for (IWindow* page : pages)
    if (!IsDestroyed() && page->GetIParent() == static_cast<IWindow*>(this)) PlacePage(page);
  for (IWindow* page : pages) page->Release();
  Release();
}

void STabCtrl::SetHover(int iTab) {
  if (iTab == m_iHover) return;
  AddRef();
  int old = m_iHover;
  m_iHover = iTab;
  // The old tab's leave event comes before the new tab's hover event.
  if (old >= 0) {
    EventTabItemLeave leave(this);
    leave.iLeave = old;
    RaiseEvent(&leave, TRUE);
  }
  // Hover is skipped when a leave handler destroyed the control.
  if (iTab >= 0 && !IsDestroyed()) {
    EventTabItemHover hover(this);
    hover.iHover = iTab;
    RaiseEvent(&hover, TRUE);
  }
  Release();
}

BOOL STabCtrl::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  BOOL ret = TCtrl::SwndProc(uMsg, wParam, lParam, lResult);
  if (IsDestroyed()) return ret;
  const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (uMsg) {
    case WM_LBUTTONDOWN: {
      int tab = TabFromPoint(pt);
      // A click outside the tabs is still reported handled.
      if (tab >= 0) SetCurSel(tab);
      return TRUE;
    }
    case WM_MOUSEMOVE:
      SetHover(TabFromPoint(pt));
      return TRUE;
    case WM_MOUSELEAVE:
      SetHover(-1);
      // Leaving clears the hover but returns the base's result.
      return ret;
    default:
      return ret;
  }
}

int STabCtrl::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                           BOOL bLoading) {
  int ret = TCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (!ret) return ret;
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  if (wcscmp(pszAttr, L"tabWidth") == 0) {
    // The width is kept at least 1, so TabFromPoint never divides by zero.
    m_nTabWidth = std::max(v, 1);
  } else if (wcscmp(pszAttr, L"tabHeight") == 0) {
    m_nTabHeight = std::max(v, 0);
    // Pages are placed again so they start under the new tab row.
    PlacePages();
  }
  return ret;
}

void STabCtrl::OnInitFinished(IXmlNode* pXmlNode) {
  TCtrl::OnInitFinished(pXmlNode);
  // Pages are placed before the first selection is shown.
  PlacePages();
  std::vector<IWindow*> pages = Pages();
  const SAttrValue* sel = FindAttr(L"curSel");
  int iSel = sel ? (int)wcstol(sel->c_str(), nullptr, 10) : 0;
  // A "curSel" out of range selects nothing, and ShowSelected then hides every page.
  m_selSwnd = iSel >= 0 && iSel < (int)pages.size() ? pages[iSel]->GetSwnd() : 0;
  ShowSelected();
}

}  // namespace KUVO
