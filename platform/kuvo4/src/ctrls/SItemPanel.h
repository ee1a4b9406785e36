// The item panel ("ItemPanel"): the window that shows one item of an item view. A view's panels
// are trees of their own, with (0, 0) at the item's top-left: the view routes mouse input to them,
// and the events they raise reach the view (EVT_OFPANEL) once nothing in the panel handled them.
// A panel keeps its view by the view's window handle (a script may keep a panel past its view,
// which then reads as none) and a reference of its skin.
#pragma once
#include <kuvo4/SwndContainerImpl.h>

#include "SOsrPanel.h"

namespace KUVO {

class SItemPanel;

// What a view offers the item panels it shows. It is a window of the framework: the panels find it
// again by its handle.
class SItemPanelFrame {
 public:
  // An event of the panel's tree that nothing in it handled; TRUE when the view's side did.
  virtual BOOL OnItemPanelEvent(SItemPanel* pPanel, IEvtArgs* evt) = 0;
  virtual HWND GetFrameHostHwnd() const = 0;

 protected:
  ~SItemPanelFrame() = default;
};

class SItemPanel : public TOsrPanel<IItemPanel>, public SwndContainerBase {
 public:
  // A panel of a view (its own container), or, without a frame, one of a layout.
  explicit SItemPanel(SItemPanelFrame* pFrame = nullptr);
  ~SItemPanel() override;

  void SetSkin(ISkinObj* pSkin) override;
  void SetColor(UINT crBk, UINT crSelBk) override {
    m_crBk = crBk;
    m_crSelBk = crSelBk;
  }
  ISkinObj* GetSkin() const { return m_pSkin; }
  // "skin" names the skin the panel shows its item on (a view's item template may give it).
  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  UINT GetBkColor() const { return m_crBk; }
  UINT GetSelBkColor() const { return m_crSelBk; }

  // ---- ISwndContainer (a view's panel) ----
  BOOL IsTranslucent() const override { return FALSE; }
  void FrameToHost(tagRECT* rc) const override;
  IAcceleratorMgr* GetAcceleratorMgr() override { return nullptr; }
  ISwndFinder* GetSwndFinder() override { return nullptr; }
  HWND GetHostHwnd() override;
  using SWindow::GetHostHwnd;
  BOOL OnFireEvent(IEvtArgs* evt) override;

  // A mouse message at `pt` (panel coordinates) goes to the panel's window under it, and the
  // panel raises its item event for it (EVT_ITEMPANEL_CLICK and the like). The view tells the
  // panel that the mouse came onto it with WM_MOUSEHOVER (EVT_ITEMPANEL_HOVER) and went off it
  // with WM_MOUSELEAVE (EVT_ITEMPANEL_LEAVE); moves in between hover the panel's windows in turn.
  void RouteMouse(UINT uMsg, WPARAM wParam, POINT pt);
  // The view lets the panel go: it raises nothing further through it.
  void DetachFrame() { m_frame.Reset(); }

 private:
  // The window of the panel's tree under the mouse hears that it is hovered or left.
  void HoverChild(SWND swnd);
  // The view, NULL once it has gone (destroyed, ended) or let the panel go.
  SItemPanelFrame* Frame() const;

  SWndHandle m_frame;           // the view's window
  SWND m_swndHover = 0;         // the panel's window under the mouse, 0 for none
  ISkinObj* m_pSkin = nullptr;  // one reference
  UINT m_crBk = 0xFFFFFFFFu;
  UINT m_crSelBk = 0xFFFFFFFFu;
};

}  // namespace KUVO
