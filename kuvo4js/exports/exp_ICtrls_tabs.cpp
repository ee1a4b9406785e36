// Methods of the tab control and its pages: ITabPage and ITabCtrl, in the interfaces' order. A page
// comes back from GetPage as a plain window; QiITabPage turns it into a page object.
#include "ctrlrows.h"

using namespace KUVO;

void CtrlRows_ITabPage(qjsbind::JsClass<ITabPage>& k) {
  k.AddFunc("GetTitle", &ITabPage::GetTitle)
      .AddFunc("SetTitle", &ITabPage::SetTitle)
      .AddFunc("GetIconIndex", &ITabPage::GetIconIndex)
      .AddFunc("SetIconIndex", &ITabPage::SetIconIndex);
}

void CtrlRows_ITabCtrl(qjsbind::JsClass<ITabCtrl>& k) {
  k.AddFunc("GetCurSel", &ITabCtrl::GetCurSel)
      .AddFunc("SetCurSel", &ITabCtrl::SetCurSel)
      .AddFunc("SetItemTitle", &ITabCtrl::SetItemTitle)
      .AddFunc("InsertItem", &ITabCtrl::InsertItem)
      .AddFunc("GetItemCount", &ITabCtrl::GetItemCount)
      .AddFunc("GetPage", &ITabCtrl::GetPage)
      .AddFunc("RemoveItem", &ITabCtrl::RemoveItem)
      .AddFunc("RemoveAllItems", &ITabCtrl::RemoveAllItems)
      .AddFunc("GetPageIndex", &ITabCtrl::GetPageIndex);
}
