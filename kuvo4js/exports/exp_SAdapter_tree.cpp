// Script class STvAdapter (natives/STvAdapter.h): the tree item store's script methods and the view
// callback properties. Its parent is ITvAdapter, so an STvAdapter also goes where an ITvAdapter is
// taken (a tree view's SetAdapter) and answers the ITvAdapter methods.
//
// A handle argument must name a live item of this adapter, or STVI_ROOT where the method takes the
// root: a made-up or removed handle is refused with a TypeError before the store is touched.
#include "../natives/STvAdapter.h"
#include "adapterhooks.h"
#include "exports.h"

using KUVO::HSTREEITEM;
using qjsbind::Context;
using qjsbind::JsClass;

namespace {

STvAdapter* NewTvAdapter(Context* context) { return new STvAdapter(context->context()); }

bool RealItem(STvAdapter* self, HSTREEITEM h, int index) {
  if (self->IsItem(h)) return true;
  qjsbind::RefuseArg(index, "an item of this adapter");
  return false;
}
bool RootOrItem(STvAdapter* self, HSTREEITEM h, int index) {
  if (self->IsRootOrItem(h)) return true;
  qjsbind::RefuseArg(index, "STVI_ROOT or an item of this adapter");
  return false;
}

void STv_notifyBranchChanged(STvAdapter* self, HSTREEITEM h) {
  if (RootOrItem(self, h, 0)) self->notifyBranchChanged(h);
}
void STv_notifyBranchInvalidated(STvAdapter* self, HSTREEITEM h, bool invalidParents, bool invalidChildren) {
  if (RootOrItem(self, h, 0)) self->notifyBranchInvalidated(h, invalidParents, invalidChildren);
}
void STv_notifyBranchExpandChanged(STvAdapter* self, HSTREEITEM h, int oldValue, int newValue) {
  if (RootOrItem(self, h, 0)) self->notifyBranchExpandChanged(h, oldValue, newValue);
}
// 0n when the parent is not STVI_ROOT (or 0) or an item, or the insert-after item is not its child.
HSTREEITEM STv_InsertItem(STvAdapter* self, int data, HSTREEITEM parent, HSTREEITEM after) {
  return self->InsertItem(data, parent, after);
}
int STv_GetItemData(STvAdapter* self, HSTREEITEM h) { return RealItem(self, h, 0) ? self->GetItemData(h) : 0; }
void STv_SetItemData(STvAdapter* self, HSTREEITEM h, int data) {
  if (RealItem(self, h, 0)) self->SetItemData(h, data);
}
void STv_DeleteItem(STvAdapter* self, HSTREEITEM h, int notify) {
  if (RootOrItem(self, h, 0)) self->DeleteItem(h, notify);
}
void STv_DeleteAllItems(STvAdapter* self) { self->DeleteAllItems(); }
void STv_SetItemExpended(STvAdapter* self, HSTREEITEM h, bool expanded) {
  if (RootOrItem(self, h, 0)) self->SetItemExpended(h, expanded);
}
bool STv_IsItemExpended(STvAdapter* self, HSTREEITEM h) { return RootOrItem(self, h, 0) && self->IsItemExpended(h); }
void STv_ExpandItem(STvAdapter* self, HSTREEITEM h, unsigned code) {
  if (RootOrItem(self, h, 0)) static_cast<KUVO::ITvAdapter*>(self)->ExpandItem(h, code);
}
HSTREEITEM STv_GetChildItem(STvAdapter* self, HSTREEITEM h, int first) {
  return RootOrItem(self, h, 0) ? self->GetChildItem(h, first) : 0;
}
HSTREEITEM STv_GetParentItem(STvAdapter* self, HSTREEITEM h) {
  return RootOrItem(self, h, 0) ? static_cast<KUVO::ITvAdapter*>(self)->GetParentItem(h) : 0;
}
HSTREEITEM STv_GetNextSibling(STvAdapter* self, HSTREEITEM h) {
  return RealItem(self, h, 0) ? self->GetNextSibling(h) : 0;
}
HSTREEITEM STv_GetPrevSibling(STvAdapter* self, HSTREEITEM h) {
  return RealItem(self, h, 0) ? self->GetPrevSibling(h) : 0;
}

}  // namespace

void ExpTree_SAdapter(qjsbind::Module* module) {
  JsClass<STvAdapter> k(module, "STvAdapter");
  k.NewClass(JsClass<KUVO::ITvAdapter>::Id());
  // ---- notifications ----
  k.AddFunc("notifyBranchChanged", &STv_notifyBranchChanged)
      .AddFunc("notifyBranchInvalidated", &STv_notifyBranchInvalidated)
      .AddFunc("notifyBranchExpandChanged", &STv_notifyBranchExpandChanged)
      // ---- the store ----
      .AddFunc("InsertItem", &STv_InsertItem)
      .AddFunc("GetItemData", &STv_GetItemData)
      .AddFunc("SetItemData", &STv_SetItemData)
      .AddFunc("DeleteItem", &STv_DeleteItem)
      .AddFunc("DeleteAllItems", &STv_DeleteAllItems)
      .AddFunc("SetItemExpended", &STv_SetItemExpended)
      .AddFunc("IsItemExpended", &STv_IsItemExpended)
      .AddFunc("ExpandItem", &STv_ExpandItem)
      .AddFunc("GetChildItem", &STv_GetChildItem)
      .AddFunc("GetParentItem", &STv_GetParentItem)
      .AddFunc("GetNextSibling", &STv_GetNextSibling)
      .AddFunc("GetPrevSibling", &STv_GetPrevSibling)
      // ---- view callbacks ----
      .AddGetSet("cbHandler", &STvAdapter::cbHandler)
      .AddGetSet("onGetView", &STvAdapter::onGetView)
      .AddGetSet("onInitByTemplate", &STvAdapter::onInitByTemplate)
      .AddGetSet("onGetItemViewType", &STvAdapter::onGetItemViewType)
      .AddGetSet("onGetViewTypeCount", &STvAdapter::onGetViewTypeCount)
      .AddGetSet("onIsViewWidthMatchParent", &STvAdapter::onIsViewWidthMatchParent);
  k.AddCtor<&NewTvAdapter>(1);
}
