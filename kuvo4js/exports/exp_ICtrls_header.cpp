// Methods of the header control (IHeaderCtrl), in the interface's order.
#include "ctrlrows.h"
#include "qjsaddrkinds.h"

using namespace KUVO;
using qjsbind::AddressOnly;

namespace {

// No script class describes a header item and no number is read as one, so the item can only be
// absent (0, null or undefined): the control is asked without a structure and answers FALSE.
BOOL IHeaderCtrl_GetItem(IHeaderCtrl* header, int iItem, const AddressOnly<const SHDITEM>&) {
  return header->GetItem(iItem, nullptr);
}
BOOL IHeaderCtrl_SetItem(IHeaderCtrl* header, int iItem, const AddressOnly<const SHDITEM>& item) {
  return header->SetItem(iItem, item.get());
}

}  // namespace

void CtrlRows_IHeaderCtrl(qjsbind::JsClass<IHeaderCtrl>& k) {
  k.AddFunc("InsertItem", &IHeaderCtrl::InsertItem)
      .AddFunc("GetItem", &IHeaderCtrl_GetItem)
      .AddFunc("SetItem", &IHeaderCtrl_SetItem)
      .AddFunc("GetItemCount", &IHeaderCtrl::GetItemCount)
      .AddFunc("GetTotalWidth", &IHeaderCtrl::GetTotalWidth)
      .AddFunc("IsAutoResize", &IHeaderCtrl::IsAutoResize)
      .AddFunc("GetItemWidth", &IHeaderCtrl::GetItemWidth)
      .AddFunc("DeleteItem", &IHeaderCtrl::DeleteItem)
      .AddFunc("DeleteAllItems", &IHeaderCtrl::DeleteAllItems)
      .AddFunc("SetItemSort", &IHeaderCtrl::SetItemSort)
      .AddFunc("SetItemVisible", &IHeaderCtrl::SetItemVisible)
      .AddFunc("IsItemVisible", &IHeaderCtrl::IsItemVisible);
}
