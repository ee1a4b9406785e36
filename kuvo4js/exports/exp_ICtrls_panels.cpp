// Methods of the panels: IOsrPanel, IItemPanel, IPanel and IScrollView, in the interfaces' order.
#include "ctrlrows.h"
#include "qjsaddrkinds.h"
#include "qjsintpair.h"

using namespace KUVO;
using qjsbind::ArgList;
using qjsbind::ClassedPtr;

namespace {

void IItemPanel_SetSkin(IItemPanel* panel, const ClassedPtr<ISkinObj>& skin) { panel->SetSkin(skin.get()); }

// No script class describes the scroll information: only an object of its own class is read.
void IPanel_SetScrollInfo(IPanel* panel, const qjsbind::ClassedStruct<SCROLLINFO>& si, BOOL bVertical) {
  panel->SetScrollInfo(si.get(), bVertical);
}

// The selector is TRUE without arguments, else the truth of the first; [lowest, highest].
qjsbind::Value IPanel_GetScrollRange(IPanel* panel, qjsbind::Context* c, ArgList& all, bool bVertical) {
  int lo = 0, hi = 0;
  panel->GetScrollRange(all.size() == 0 || bVertical ? TRUE : FALSE, &lo, &hi);
  return qjsbind::newIntArray(*c, lo, hi);
}

}  // namespace

void CtrlRows_IOsrPanel(qjsbind::JsClass<IOsrPanel>& k) {
  k.AddFunc("SetItemIndex", &IOsrPanel::SetItemIndex)
      .AddFunc("GetItemIndex", &IOsrPanel::GetItemIndex)
      .AddFunc("SetItemData", &IOsrPanel::SetItemData)
      .AddFunc("GetItemData", &IOsrPanel::GetItemData)
      .AddFunc("PtToHost", &IOsrPanel::PtToHost);
}

void CtrlRows_IItemPanel(qjsbind::JsClass<IItemPanel>& k) {
  k.AddFunc("SetSkin", &IItemPanel_SetSkin).AddFunc("SetColor", &IItemPanel::SetColor);
}

void CtrlRows_IPanel(qjsbind::JsClass<IPanel>& k) {
  k.AddFunc("ShowScrollBar", &IPanel::ShowScrollBar)
      .AddFunc("EnableScrollBar", &IPanel::EnableScrollBar)
      .AddFunc("IsScrollBarEnable", &IPanel::IsScrollBarEnable)
      .AddFunc("SetScrollInfo", &IPanel_SetScrollInfo)
      .AddFunc("SetScrollPos", &IPanel::SetScrollPos)
      .AddFunc("GetScrollPos", &IPanel::GetScrollPos)
      .AddFunc("SetScrollRange", &IPanel::SetScrollRange)
      .AddFunc("GetScrollRange", &IPanel_GetScrollRange)
      .AddFunc("HasScrollBar", &IPanel::HasScrollBar);
}

void CtrlRows_IScrollView(qjsbind::JsClass<IScrollView>& k) {
  k.AddFunc("GetViewSize", &IScrollView::GetViewSize)
      .AddFunc("SetViewSize", &IScrollView::SetViewSize)
      .AddFunc("GetViewOrigin", &IScrollView::GetViewOrigin)
      .AddFunc("SetViewOrigin", &IScrollView::SetViewOrigin);
}
