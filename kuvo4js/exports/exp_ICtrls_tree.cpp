// Methods of the tree control, ITreeCtrl, in the interface's order. Item handles cross as BigInt
// (taken back as BigInt or Number); the control refuses handles that name none of its items.
#include "ctrlrows.h"
#include "qjsaddrkinds.h"
#include "qjsintpair.h"

using namespace KUVO;
using qjsbind::ArgList;

namespace {

// No argument at all: undefined, and the control is not asked. Else [image, selected image],
// 0 for an item the control does not know.
qjsbind::Value ITreeCtrl_GetItemImage(ITreeCtrl* tree, qjsbind::Context* c, ArgList& all, HSTREEITEM hItem) {
  if (all.size() == 0) return qjsbind::Value();
  int image = 0, selected = 0;
  tree->GetItemImage(hItem, &image, &selected);
  return qjsbind::newIntArray(*c, image, selected);
}

// The text goes into a framework 8-bit string (an SStringA object).
BOOL ITreeCtrl_GetItemText(ITreeCtrl* tree, HSTREEITEM hItem, const qjsbind::ClassedPtr<IStringA>& str) {
  return tree->GetItemText(hItem, str.get());
}

}  // namespace

void CtrlRows_ITreeCtrl(qjsbind::JsClass<ITreeCtrl>& k) {
  k.AddFunc("InsertItem", &ITreeCtrl::InsertItem)
      .AddFunc("RemoveItem", &ITreeCtrl::RemoveItem)
      .AddFunc("RemoveAllItems", &ITreeCtrl::RemoveAllItems)
      .AddFunc("GetRootItem", &ITreeCtrl::GetRootItem)
      .AddFunc("GetNextSiblingItem", &ITreeCtrl::GetNextSiblingItem)
      .AddFunc("GetPrevSiblingItem", &ITreeCtrl::GetPrevSiblingItem)
      .AddFunc("GetChildItem", &ITreeCtrl::GetChildItem)
      .AddFunc("GetParentItem", &ITreeCtrl::GetParentItem)
      .AddFunc("GetSelectedItem", &ITreeCtrl::GetSelectedItem)
      .AddFunc("GetNextItem", &ITreeCtrl::GetNextItem)
      .AddFunc("SortChildren", &ITreeCtrl::SortChildren)
      .AddFunc("SelectItem", &ITreeCtrl::SelectItem)
      .AddFunc("GetItemText", &ITreeCtrl_GetItemText)
      .AddFunc("SetItemText", &ITreeCtrl::SetItemText)
      .AddFunc("GetItemImage", &ITreeCtrl_GetItemImage)
      .AddFunc("SetItemImage", &ITreeCtrl::SetItemImage)
      .AddFunc("GetItemData", &ITreeCtrl::GetItemData)
      .AddFunc("SetItemData", &ITreeCtrl::SetItemData)
      .AddFunc("ItemHasChildren", &ITreeCtrl::ItemHasChildren)
      .AddFunc("GetCheckState", &ITreeCtrl::GetCheckState)
      .AddFunc("SetCheckState", &ITreeCtrl::SetCheckState)
      .AddFunc("Expand", &ITreeCtrl::Expand)
      .AddFunc("EnsureVisible", &ITreeCtrl::EnsureVisible);
}
