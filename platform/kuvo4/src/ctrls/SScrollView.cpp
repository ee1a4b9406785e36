// The scroll view.
#include "SScrollView.h"

#include <algorithm>
#include <cwchar>

namespace KUVO {

void SScrollView::GetViewSize(tagSIZE* szView) const {
  if (szView) *szView = m_szView;
}

void SScrollView::SetViewSize(tagSIZE szView) {
  // Negative sizes are taken as 0.
  szView.cx = std::max(0, szView.cx);
  szView.cy = std::max(0, szView.cy);
  // An unchanged size raises no event and leaves the bars as they are.
  if (szView.cx == m_szView.cx && szView.cy == m_szView.cy) return;
  // Keeps the view alive while the event's handlers run.
  AddRef();
  EventScrollViewSizeChanged evt(this);
  evt.szOldViewSize = m_szView;
  evt.szNewViewSize = szView;
  // The size is stored and the bars updated before the event, so handlers already see the new
  // state.
  m_szView = szView;
  UpdateScrollBars();
  RaiseEvent(&evt, TRUE);
  Release();
}

void SScrollView::GetViewOrigin(tagPOINT* ptOri) const {
  if (ptOri) *ptOri = m_ptOrigin;
}

void SScrollView::SetViewOrigin(tagPOINT pt) {
  // The origin stays between 0 and the view size less the client size: a view 500 wide in a client
  // 200 wide allows x from 0 to 300, and a view smaller than the client pins x to 0.
  pt.x = std::min(std::max(pt.x, 0), std::max(0, Diff(m_szView.cx, ClientWidth())));
  pt.y = std::min(std::max(pt.y, 0), std::max(0, Diff(m_szView.cy, ClientHeight())));
  if (pt.x == m_ptOrigin.x && pt.y == m_ptOrigin.y) return;
  AddRef();
  EventScrollViewOriginChanged evt(this);
  evt.ptOldOrigin = m_ptOrigin;
  evt.ptNewOrigin = pt;
  // Children move by the old origin less the new one: moving the origin from 0 to 30 shifts them
  // up or left by 30.
  OffsetChildren(m_ptOrigin.x - pt.x, m_ptOrigin.y - pt.y);
  m_ptOrigin = pt;
  // While the flag is set, OnScrolled returns at once, so moving the bars here does not call back
  // into SetViewOrigin.
  m_bSyncing = true;
  ScrollTo(FALSE, pt.x, SB_THUMBPOSITION);
  ScrollTo(TRUE, pt.y, SB_THUMBPOSITION);
  m_bSyncing = false;
  RaiseEvent(&evt, TRUE);
  Release();
}

void SScrollView::OnScrolled(BOOL bVertical, int) {
  // Bar moves made by SetViewOrigin itself are ignored.
  if (m_bSyncing) return;
  POINT pt = m_ptOrigin;
  (bVertical ? pt.y : pt.x) = GetScrollPos(bVertical);
  SetViewOrigin(pt);
}

void SScrollView::UpdateScrollBars() {
  SetContentExtent(FALSE, m_szView.cx, ClientWidth());
  SetContentExtent(TRUE, m_szView.cy, ClientHeight());
}

void SScrollView::UpdateChildrenPosition() {
  // The children take their places in the window, then move with the origin; a new size of the
  // window changes the pages of the bars.
  TPanel<IScrollView>::UpdateChildrenPosition();
  // The base lays children out at their unscrolled places, so the current origin is applied again.
  OffsetChildren(-m_ptOrigin.x, -m_ptOrigin.y);
  UpdateScrollBars();
}

void SScrollView::OffsetChildren(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  // Walks all descendants with an explicit stack; one whose rectangle cannot be read is not moved,
  // but its children still are.
  std::vector<SWND> todo = m_tree.GetChildren(m_swnd);
  while (!todo.empty()) {
    SWND s = todo.back();
    todo.pop_back();
    RECT rc;
    if (m_tree.GetRect(s, &rc)) {
      OffsetRect(&rc, dx, dy);
      m_tree.SetRect(s, rc);
    }
    for (SWND c : m_tree.GetChildren(s)) todo.push_back(c);
  }
}

int SScrollView::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                              BOOL bLoading) {
  int ret = TPanel<IScrollView>::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (ret && wcscmp(pszAttr, L"viewSize") == 0) {
    SIZE sz = {0, 0};
    // Only a value with two integers, such as "400,300", sets the size; anything else is ignored.
    if (swscanf(pszValue ? pszValue : L"", L"%d,%d", &sz.cx, &sz.cy) == 2) SetViewSize(sz);
  }
  return ret;
}

}  // namespace KUVO
