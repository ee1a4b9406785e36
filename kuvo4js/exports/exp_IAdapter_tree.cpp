// Script class ITvAdapter: the framework's tree adapter interface, on whatever implements it (a
// script's STvAdapter, or a native adapter). Its objects are non-owning wrappers; each method calls
// the interface operation of the same name.
#include <kuvo4/kuvo4.h>

#include "adapterhooks.h"
#include "exports.h"

using KUVO::DATA_INDEX;
using KUVO::HSTREEITEM;
using KUVO::ITvAdapter;

namespace {

// DataSlot is the index argument, checked by qjsbind::Index against 0 and DATA_INDEX_ITEM_LAST.
// The wrappers below convert it to int and then to the DATA_INDEX enumeration.
typedef qjsbind::Index<0, KUVO::DATA_INDEX_ITEM_LAST> DataSlot;

// Reads the user value kept in slot `slot` of item h, and returns it to script as a pointer-sized
// integer.
ULONG_PTR ITv_GetItemDataByIndex(ITvAdapter* self, HSTREEITEM h, const DataSlot& slot) {
  return self->GetItemDataByIndex(h, static_cast<DATA_INDEX>(static_cast<int>(slot)));
}
// Writes into the slot that GetItemDataByIndex reads: a value set with index 1 on item h is read
// back with index 1 on h.
void ITv_SetItemDataByIndex(ITvAdapter* self, HSTREEITEM h, const DataSlot& slot, ULONG_PTR data) {
  self->SetItemDataByIndex(h, static_cast<DATA_INDEX>(static_cast<int>(slot)), data);
}
}  // namespace

// Exp_IAdapter calls this last, after ILvAdapter and IMcAdapter are set up.
void ExpTree_IAdapter(qjsbind::Module* module) {
  qjsbind::JsClass<ITvAdapter> k(module, "ITvAdapter");
  // The parent is IObjRef, not ILvAdapter as for IMcAdapter, so ITvAdapter objects get none of the
  // list-adapter rows.
  k.NewClass(qjsbind::JsClass<IObjRef>::Id());
  // ---- observers and user data ----
  k.AddFunc("registerDataSetObserver", &ITvAdapter::registerDataSetObserver)
      .AddFunc("unregisterDataSetObserver", &ITvAdapter::unregisterDataSetObserver)
      .AddFunc("GetItemDataByIndex", &ITv_GetItemDataByIndex)
      .AddFunc("SetItemDataByIndex", &ITv_SetItemDataByIndex)
      // ---- navigation ----
      .AddFunc("GetParentItem", &ITvAdapter::GetParentItem)
      .AddFunc("GetFirstChildItem", &ITvAdapter::GetFirstChildItem)
      .AddFunc("GetLastChildItem", &ITvAdapter::GetLastChildItem)
      .AddFunc("GetPrevSiblingItem", &ITvAdapter::GetPrevSiblingItem)
      .AddFunc("GetNextSiblingItem", &ITvAdapter::GetNextSiblingItem)
      .AddFunc("HasChildren", &ITvAdapter::HasChildren)
      .AddFunc("IsItemVisible", &ITvAdapter::IsItemVisible)
      .AddFunc("GetFirstVisibleItem", &ITvAdapter::GetFirstVisibleItem)
      .AddFunc("GetLastVisibleItem", &ITvAdapter::GetLastVisibleItem)
      .AddFunc("GetPrevVisibleItem", &ITvAdapter::GetPrevVisibleItem)
      .AddFunc("GetNextVisibleItem", &ITvAdapter::GetNextVisibleItem)
      // ---- expansion ----
      .AddFunc("ExpandItem", &ITvAdapter::ExpandItem)
      .AddFunc("IsItemExpanded", &ITvAdapter::IsItemExpanded)
      .AddFunc("SetItemExpanded", &ITvAdapter::SetItemExpanded)
      // ---- views ----
      .AddFunc("getView", &ITvAdapter::getView)
      .AddFunc("getViewType", &ITvAdapter::getViewType)
      .AddFunc("getViewTypeCount", &ITvAdapter::getViewTypeCount)
      .AddFunc("getViewDesiredSize", &ITvAdapter::getViewDesiredSize)
      .AddFunc("isViewWidthMatchParent", &ITvAdapter::isViewWidthMatchParent)
      .AddFunc("InitByTemplate", &ITvAdapter::InitByTemplate)
      .AddFunc("QueryInterface", &Adapter_QueryInterface<ITvAdapter>);
}
