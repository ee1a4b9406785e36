// Methods of the item views: the eight that IListView, IMcListView, ITileView and ITreeView share
// (each view with its own adapter and locator types), and the column methods of IMcListView.
// An adapter goes out as a plain Number holding its address, which SetAdapter takes back; a
// locator as a BigInt address (0 for none), which SetItemLocator takes back.
#include <type_traits>

#include "ctrlrows.h"
#include "qjsaddrkinds.h"

using namespace KUVO;
using qjsbind::AddressOnly;
using qjsbind::KindedAddress;
using qjsbind::NumberAddress;

// Adapters go out as numbers of their kind and come back only as that kind.
template <>
struct qjsbind::AddressKind<ILvAdapter> {
  static constexpr const char* kName = "ILvAdapter";
};
template <>
struct qjsbind::AddressKind<IMcAdapter> {
  static constexpr const char* kName = "IMcAdapter";
};
template <>
struct qjsbind::AddressKind<ITvAdapter> {
  static constexpr const char* kName = "ITvAdapter";
};

namespace {

template <class V, class A>
BOOL View_SetAdapter(V* view, const KindedAddress<A>& adapter) {
  return view->SetAdapter(adapter.get());
}
// A multi-column adapter is a list adapter too (at the same address).
template <class V, class A>
NumberAddress View_GetAdapter(V* view) {
  A* adapter = view->GetAdapter();
  return NumberAddress{adapter, qjsbind::AddressKind<A>::kName,
                       std::is_same<A, IMcAdapter>::value ? qjsbind::AddressKind<ILvAdapter>::kName : nullptr};
}
template <class V, class L>
void View_SetItemLocator(V* view, const AddressOnly<L>& locator) {
  view->SetItemLocator(locator.get());
}

// The family, in the interfaces' order.
template <class V, class A, class L>
void ViewRows(qjsbind::JsClass<V>& k) {
  k.AddFunc("SetAdapter", &View_SetAdapter<V, A>)
      .AddFunc("GetAdapter", &View_GetAdapter<V, A>)
      .AddFunc("SetItemLocator", &View_SetItemLocator<V, L>)
      .AddFunc("GetItemLocator", &V::GetItemLocator)
      .AddFunc("EnsureVisible", &V::EnsureVisible)
      .AddFunc("SetSel", &V::SetSel)
      .AddFunc("GetSel", &V::GetSel)
      .AddFunc("HitTest", &V::HitTest);
}

}  // namespace

void CtrlRows_IListView(qjsbind::JsClass<IListView>& k) { ViewRows<IListView, ILvAdapter, IListViewItemLocator>(k); }

void CtrlRows_IMcListView(qjsbind::JsClass<IMcListView>& k) {
  ViewRows<IMcListView, IMcAdapter, IListViewItemLocator>(k);
  k.AddFunc("GetIHeaderCtrl", &IMcListView::GetIHeaderCtrl)
      .AddFunc("InsertColumn", &IMcListView::InsertColumn)
      .AddFunc("DeleteColumn", &IMcListView::DeleteColumn)
      .AddFunc("GetColumnCount", &IMcListView::GetColumnCount);
}

void CtrlRows_ITreeView(qjsbind::JsClass<ITreeView>& k) { ViewRows<ITreeView, ITvAdapter, ITreeViewItemLocator>(k); }

void CtrlRows_ITileView(qjsbind::JsClass<ITileView>& k) { ViewRows<ITileView, ILvAdapter, ITileViewItemLocator>(k); }
