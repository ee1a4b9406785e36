// The base of the item views: the item template of the layout (its <template> element), the
// panels of the shown items (SItemPanels), mouse input routed to the panel under the point, and
// the panels' events turned into the view's EVT_OFPANEL. A derived view says which items show
// (CollectSlots), fills their panels (FillPanel) and reacts to a click on an item (OnItemClicked).
//
// The hovered panel, as the mouse moves (a desktop's hover and leave for each item):
//   from         | on                                        | to        | the panels hear
//   none         | a move onto a panel                       | that one  | it: hover
//   a panel      | a move onto another panel                 | the other | the first: leave, the other: hover
//   a panel      | a move off the panels, the mouse leaving  | none      | it: leave
//                | the view, or its item leaving the view    |           |
#pragma once
#include <vector>

#include "SItemPanels.h"
#include "TPanel.h"

namespace KUVO {

template <class I>
class TItemView : public TPanel<I>, public SItemPanelFrame {
 public:
  TItemView() : m_panels(this) {}
  ~TItemView() override { ClearPanels(); }

  IItemPanel* HitTest(const tagPOINT* pt) const override { return pt ? m_panels.FromPoint(*pt) : nullptr; }

  void OnInitFinished(IXmlNode* pXmlNode) override {
    if (pXmlNode)
      if (IXmlNode* tmpl = pXmlNode->Child(L"template", TRUE)) {
        m_tmplDoc.Root()->AppendCopyNode(tmpl);
        m_tmpl = m_tmplDoc.first_child();
      }
    TPanel<I>::OnInitFinished(pXmlNode);
    this->DestroyChildrenOfClass(L"template");
  }

  BOOL Destroy() override {
    ClearPanels();
    return TPanel<I>::Destroy();
  }

  void UpdateChildrenPosition() override {
    TPanel<I>::UpdateChildrenPosition();
    Relayout();
  }

  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override {
    switch (uMsg) {
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: {
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (uMsg == WM_MOUSEMOVE) TrackHover(&pt, wParam);
        if (SItemPanel* panel = m_panels.FromPoint(pt)) {
          if (lResult) *lResult = 0;
          POINT at = panel->GetHostOffset();
          panel->RouteMouse(uMsg, wParam, PointMinus(pt, at));
          return TRUE;
        }
        break;
      }
      case WM_MOUSELEAVE:
        TrackHover(nullptr, 0);
        break;
      default:
        break;
    }
    return TPanel<I>::SwndProc(uMsg, wParam, lParam, lResult);
  }

  // ---- SItemPanelFrame ----
  BOOL OnItemPanelEvent(SItemPanel* pPanel, IEvtArgs* evt) override {
    if (this->IsDestroyed()) return FALSE;
    this->AddRef();
    pPanel->AddRef();
    if (evt->GetID() == EVT_ITEMPANEL_CLICK) OnItemClicked((ULONG_PTR)pPanel->GetItemIndex());
    BOOL handled = FALSE;
    if (!this->IsDestroyed()) {
      EventOfPanel ofPanel(this);
      ofPanel.pPanel = pPanel;
      ofPanel.pOrgEvt = evt;
      handled = this->RaiseEvent(&ofPanel, TRUE);
    }
    pPanel->Release();
    this->Release();
    return handled;
  }
  HWND GetFrameHostHwnd() const override { return this->GetHostHwnd(); }

 protected:
  // The items that show now, with their view types and rectangles (host coordinates); derived
  // views also bring their scroll bars up to date here.
  virtual void CollectSlots(std::vector<SItemPanels::Slot>& slots) = 0;
  // Fills the panel of a shown item through the adapter.
  virtual void FillPanel(const SItemPanels::Slot& slot, SItemPanel* panel) = 0;
  virtual void OnItemClicked(ULONG_PTR key) = 0;

  // The item template, NULL when the layout gave none.
  IXmlNode* Template() { return m_tmpl ? &m_tmpl : nullptr; }

  // Shows the items that fit now: panels for new items are filled, those of items that left go
  // back to the pool; with `refill` every shown panel is filled again. Adapters run script, which
  // may lay the view out again meanwhile: that is done once the current pass ends.
  void Relayout(bool refill = false) {
    if (m_nLayout > 0) {
      m_bAgain = true;
      m_bRefillAgain = m_bRefillAgain || refill;
      return;
    }
    this->AddRef();
    m_nLayout++;
    for (int round = 0; round < 8; round++) {
      m_bAgain = false;
      m_bRefillAgain = false;
      m_slots.clear();
      if (!this->IsDestroyed()) CollectSlots(m_slots);
      // The hovered item leaves the view (or its panel): the panel hears it while it still shows it.
      if (m_pHover && !SItemPanels::Keeps(m_slots, m_hoverSlot)) TrackHover(nullptr, 0);
      if (this->IsDestroyed()) m_slots.clear();
      m_panels.Show(m_slots, refill, [this](const SItemPanels::Slot& slot, SItemPanel* panel) {
        if (m_panels.Find(slot.key) == panel) FillPanel(slot, panel);
      });
      if (!m_bAgain) break;
      refill = m_bRefillAgain;
    }
    m_nLayout--;
    this->Release();
  }

  // Fills the panel of one item again when it is shown.
  void RefillItem(ULONG_PTR key) {
    m_panels.Refill(key, [this](const SItemPanels::Slot& slot, SItemPanel* panel) {
      if (m_panels.Find(slot.key) == panel) FillPanel(slot, panel);
    });
  }

  // The panel shows whether its item is the selected one.
  static void ShowSelected(SItemPanel* panel, bool selected) {
    if (selected)
      panel->ModifyState(WndState_Check, 0);
    else
      panel->ModifyState(0, WndState_Check);
  }
  // The item's panel, when shown, takes its new state and is filled again.
  void ShowSelState(ULONG_PTR key, bool selected) {
    if (SItemPanel* panel = m_panels.Find(key)) {
      ShowSelected(panel, selected);
      RefillItem(key);
    }
  }

  // A rectangle of the content (0, 0 at the top-left of the first item, `top` pixels below the
  // view's top edge) in host coordinates, after the scroll positions.
  RECT ContentToHost(RECT rc, int top = 0) const {
    RECT wnd;
    this->GetWindowRect(&wnd);
    return RectPlus(
        rc, POINT{Diff(wnd.left, this->GetScrollPos(FALSE)), Diff(Sum(wnd.top, top), this->GetScrollPos(TRUE))});
  }

  void OnScrolled(BOOL, int) override { Relayout(); }

  // Ends every panel at once (no panel hears of it).
  void ClearPanels() {
    m_pHover = nullptr;
    m_panels.Clear();
  }
  // The hovered panel hears that the mouse left it, before the view lets its panels go.
  void LeaveHovered() { TrackHover(nullptr, 0); }

  SItemPanels m_panels;

 private:
  // The mouse is at `pt` (host coordinates), or off the view (NULL): the panel under it becomes
  // the hovered one (the state table above). Each panel's handlers may change the view.
  void TrackHover(const POINT* pt, WPARAM wParam) {
    SItemPanels::Slot slot;
    SItemPanel* under = pt ? m_panels.FromPoint(*pt, &slot) : nullptr;
    if (under == m_pHover) return;
    this->AddRef();
    if (SItemPanel* left = m_pHover) {
      m_pHover = nullptr;
      left->RouteMouse(WM_MOUSELEAVE, 0, POINT{0, 0});
      under = pt && !this->IsDestroyed() ? m_panels.FromPoint(*pt, &slot) : nullptr;
    }
    if (under && !m_pHover) {
      m_pHover = under;
      m_hoverSlot = slot;
      POINT at = under->GetHostOffset();
      under->RouteMouse(WM_MOUSEHOVER, wParam, POINT{pt->x - at.x, pt->y - at.y});
    }
    this->Release();
  }

  // The shown panel under the mouse, NULL for none: one of m_panels, which holds it, and cleared
  // before they let their panels go (ClearPanels).
  SItemPanel* m_pHover = nullptr;
  SItemPanels::Slot m_hoverSlot{};  // its item's slot when it was hovered
  SXmlDoc m_tmplDoc;
  SXmlNode m_tmpl;
  std::vector<SItemPanels::Slot> m_slots;  // of the pass running (passes never nest)
  int m_nLayout = 0;
  bool m_bAgain = false;
  bool m_bRefillAgain = false;
};

}  // namespace KUVO
