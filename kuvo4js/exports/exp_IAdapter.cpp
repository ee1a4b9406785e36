// Script classes ILvAdapter and IMcAdapter, then the tree adapter's interface class
// (adapterhooks.h): the adapter interfaces over any adapter, script-made or native. Out-places a
// script leaves out get storage of their own, so no adapter writes through a null pointer.
#include <kuvo4/kuvo4.h>

#include <cstring>
#include <vector>

#include "adapterhooks.h"
#include "exports.h"

using namespace qjsbind;
using namespace KUVO;

namespace {

template <class A>
void Adapter_getViewDesiredSize(A* self, tagSIZE* size, int position, IWindow* item, int wid, int hei) {
  tagSIZE local{0, 0};
  self->getViewDesiredSize(size ? size : &local, position, item, wid, hei);
}

template <class A>
void Adapter_getItemDesc(A* self, int position, IStringW* desc) {
  SStringW local;
  self->getItemDesc(position, desc ? desc : &local);
}

void McAdapter_GetColumnName(IMcAdapter* self, int iCol, IStringW* name) {
  SStringW local;
  self->GetColumnName(iCol, name ? name : &local);
}

// The formats: as many 32-bit words as the count and the buffer both hold, copied in and back
// (a typed array's bytes need not be aligned).
int McAdapter_OnSort(IMcAdapter* self, int iCol, const ByteView& fmts, int nCols) {
  size_t n = fmts.Clamp(static_cast<int64_t>(nCols < 0 ? 0 : nCols) * sizeof(UINT)) / sizeof(UINT);
  std::vector<UINT> words(n);
  if (n) std::memcpy(words.data(), fmts.data(), n * sizeof(UINT));
  BOOL ret = self->OnSort(iCol, n ? words.data() : nullptr, static_cast<int>(n));
  if (n) std::memcpy(fmts.data(), words.data(), n * sizeof(UINT));
  return ret;
}

// The list-adapter rows, in the interface's order.
template <class A>
void LvAdapterRows(JsClass<A>& k) {
  k.AddFunc("registerDataSetObserver", &A::registerDataSetObserver)
      .AddFunc("unregisterDataSetObserver", &A::unregisterDataSetObserver)
      .AddFunc("getCount", &A::getCount)
      .AddFunc("getView", &A::getView)
      .AddFunc("getItemViewType", &A::getItemViewType)
      .AddFunc("getViewTypeCount", &A::getViewTypeCount)
      .AddFunc("getViewDesiredSize", &Adapter_getViewDesiredSize<A>)
      .AddFunc("isEmpty", &A::isEmpty)
      .AddFunc("getItemDesc", &Adapter_getItemDesc<A>)
      .AddFunc("InitByTemplate", &A::InitByTemplate)
      .AddFunc("QueryInterface", &Adapter_QueryInterface<A>);
}

}  // namespace

void Exp_IAdapter(Module* module) {
  {
    JsClass<ILvAdapter> k(module, "ILvAdapter");
    k.NewClass(JsClass<IObjRef>::Id());
    LvAdapterRows(k);
  }
  {
    // A multi-column adapter is a list adapter at the same address: its objects go wherever list
    // adapters go.
    JsClass<IMcAdapter> k(module, "IMcAdapter");
    k.NewClass(JsClass<ILvAdapter>::Id());
    LvAdapterRows(k);
    k.AddFunc("GetColumnName", &McAdapter_GetColumnName)
        .AddFunc("IsColumnVisible", &IMcAdapter::IsColumnVisible)
        .AddFunc("OnSort", &McAdapter_OnSort);
  }
  ExpTree_IAdapter(module);
}
