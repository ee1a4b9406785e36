// The item panel.
#include "SItemPanel.h"

#include <kuvo4/SItemPanel.h>

namespace KUVO {

namespace {

template <class E>
BOOL RaiseItemEvent(SItemPanel* panel, WPARAM wParam, LPARAM lParam) {
  E evt(panel);
  evt.wParam = wParam;
  evt.lParam = lParam;
  return panel->RaiseEvent(&evt, TRUE);
}

}  // namespace

SItemPanel::SItemPanel(SItemPanelFrame* pFrame) : m_pFrame(pFrame) {
  if (pFrame) SetContainer(this);
}

void SItemPanel::FrameToHost(tagRECT* rc) const {
  if (rc) OffsetRect(rc, m_ptHost.x, m_ptHost.y);
}

HWND SItemPanel::GetHostHwnd() { return m_pFrame ? m_pFrame->GetFrameHostHwnd() : nullptr; }

BOOL SItemPanel::OnFireEvent(IEvtArgs* evt) { return m_pFrame && evt ? m_pFrame->OnItemPanelEvent(this, evt) : FALSE; }

void SItemPanel::RouteMouse(UINT uMsg, WPARAM wParam, POINT pt) {
  AddRef();
  LPARAM lParam = MAKELPARAM(pt.x, pt.y);
  SWND hit = m_tree.HitTestFrom(m_swnd, pt);
  if (hit && hit != m_swnd)
    if (SWindow* wnd = FromIWindow(m_tree.GetWindow(hit))) wnd->SSendMessage(uMsg, wParam, lParam);
  if (!IsDestroyed()) {
    switch (uMsg) {
      case WM_LBUTTONDOWN:
        RaiseItemEvent<EventItemPanelClick>(this, wParam, lParam);
        break;
      case WM_LBUTTONUP:
        RaiseItemEvent<EventItemPanelClickUp>(this, wParam, lParam);
        break;
      case WM_LBUTTONDBLCLK:
        RaiseItemEvent<EventItemPanelDbclick>(this, wParam, lParam);
        break;
      case WM_RBUTTONDOWN:
        RaiseItemEvent<EventItemPanelRclick>(this, wParam, lParam);
        break;
      case WM_RBUTTONUP:
        RaiseItemEvent<EventItemPanelRclickUp>(this, wParam, lParam);
        break;
      case WM_MOUSEHOVER:
        RaiseItemEvent<EventItemPanelHover>(this, wParam, lParam);
        break;
      default:
        break;
    }
  }
  Release();
}

}  // namespace KUVO

namespace KUVO {

SItemPanel* ItemPanelFromWindow(IWindow* pWnd) {
  if (!pWnd || !pWnd->IsClass(L"ItemPanel")) return nullptr;
  return dynamic_cast<SItemPanel*>(SWindow::FromIWindow(pWnd));
}

IWindow* ItemPanelWindow(SItemPanel* pPanel) { return pPanel ? pPanel->ToIWindow() : nullptr; }

}  // namespace KUVO
