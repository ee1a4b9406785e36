// The item panel.
#include "SItemPanel.h"

#include <kuvo4/SItemPanel.h>

#include "SkinAttribute.h"

namespace KUVO {

namespace {

// This builds an event of type E sent by the panel, carrying the mouse message's parameters, and
// returns what RaiseEvent answers.
template <class E>
BOOL RaiseItemEvent(SItemPanel* panel, WPARAM wParam, LPARAM lParam) {
  E evt(panel);
  evt.wParam = wParam;
  evt.lParam = lParam;
  return panel->RaiseEvent(&evt, TRUE);
}

}  // namespace

// The view is kept as a window handle, not a pointer. With a view, the panel is its own container,
// so its tree's events come to OnFireEvent.
SItemPanel::SItemPanel(SItemPanelFrame* pFrame) : m_frame(dynamic_cast<const IWindow*>(pFrame)) {
  if (pFrame) SetContainer(this);
}

// This gives back the panel's skin reference.
SItemPanel::~SItemPanel() { SetSkin(nullptr); }

void SItemPanel::SetSkin(ISkinObj* pSkin) {
  // The new skin is referenced before the old one is released, so setting the same skin again does
  // not free it.
  if (pSkin) pSkin->AddRef();
  ISkinObj* old = m_pSkin;
  m_pSkin = pSkin;
  if (old) old->Release();
}

// The handle is resolved on each call, so a view that has gone reads as NULL.
SItemPanelFrame* SItemPanel::Frame() const { return m_frame.As<SItemPanelFrame>(); }

int SItemPanel::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                             BOOL bLoading) {
  int ret = TOsrPanel<IItemPanel>::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (ret && IsSkinAttribute(pszAttr, nameSize)) SetSkin(SkinNamed(this, pszValue));
  return ret;
}

void SItemPanel::FrameToHost(tagRECT* rc) const {
  // This moves a rectangle from panel coordinates into the host by the panel's offset; a NULL
  // rectangle is ignored.
  if (rc) OffsetRect(rc, m_ptHost.x, m_ptHost.y);
}

HWND SItemPanel::GetHostHwnd() {
  SItemPanelFrame* frame = Frame();
  // Without a live view, there is no host window.
  return frame ? frame->GetFrameHostHwnd() : nullptr;
}

BOOL SItemPanel::OnFireEvent(IEvtArgs* evt) {
  // An event reaches the view only when the event is non-NULL and the view is still there;
  // otherwise it counts as unhandled.
  SItemPanelFrame* frame = evt ? Frame() : nullptr;
  return frame ? frame->OnItemPanelEvent(this, evt) : FALSE;
}

void SItemPanel::HoverChild(SWND swnd) {
  if (swnd == m_swndHover) return;
  // The old window is looked up before the change. The new one is recorded before WM_MOUSELEAVE
  // goes out, so a call made again from that handler sees it.
  SWindow* old = FromIWindow(m_tree.GetWindow(m_swndHover));
  m_swndHover = swnd;
  if (old) old->SSendMessage(WM_MOUSELEAVE);
  // The hover is sent only if the leave handler did not end the panel or move the hover to another
  // window.
  if (SWindow* now = FromIWindow(m_tree.GetWindow(swnd)))
    if (!IsDestroyed() && m_swndHover == swnd) now->SSendMessage(WM_MOUSEHOVER);
}

void SItemPanel::RouteMouse(UINT uMsg, WPARAM wParam, POINT pt) {
  // This reference keeps the panel alive through handlers that may end it; IsDestroyed is checked
  // after each call out.
  AddRef();
  LPARAM lParam = MAKELPARAM(pt.x, pt.y);
  switch (uMsg) {
    case WM_MOUSEHOVER:
      ModifyState(WndState_Hover, 0, TRUE);
      if (!IsDestroyed()) RaiseItemEvent<EventItemPanelHover>(this, wParam, lParam);
      break;
    case WM_MOUSELEAVE:
      // Leaving the panel first unhovers the child window under the mouse.
      HoverChild(0);
      ModifyState(0, WndState_Hover, TRUE);
      if (!IsDestroyed()) {
        EventItemPanelLeave evt(this);
        RaiseEvent(&evt, TRUE);
      }
      break;
    default: {
      SWND hit = m_tree.HitTestFrom(m_swnd, pt);
      // A hit on the panel itself counts as no child, so only child windows receive the message.
      if (hit == m_swnd) hit = 0;
      if (uMsg == WM_MOUSEMOVE) HoverChild(hit);
      if (hit && !IsDestroyed())
        if (SWindow* wnd = FromIWindow(m_tree.GetWindow(hit))) wnd->SSendMessage(uMsg, wParam, lParam);
      // The child's handler may have ended the panel, so no item event follows.
      if (IsDestroyed()) break;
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
        default:
          break;
      }
    }
  }
  Release();
}

}  // namespace KUVO

namespace KUVO {

SItemPanel* ItemPanelFromWindow(IWindow* pWnd) {
  // The class name is checked before the cast.
  if (!pWnd || !pWnd->IsClass(L"ItemPanel")) return nullptr;
  return dynamic_cast<SItemPanel*>(SWindow::FromIWindow(pWnd));
}

IWindow* ItemPanelWindow(SItemPanel* pPanel) { return pPanel ? pPanel->ToIWindow() : nullptr; }

ISkinObj* ItemPanelSkin(SItemPanel* pPanel) { return pPanel ? pPanel->GetSkin() : nullptr; }

}  // namespace KUVO
