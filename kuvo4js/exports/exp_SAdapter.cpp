// Script classes SLvAdapter and SMcLvAdapter (natives/SLvAdapter.h), then the tree adapter's class
// (adapterhooks.h). The classes link no parent prototype; their objects are taken where the
// adapter interface classes are, since the interface lies at the start of each adapter.
#include "../natives/SLvAdapter.h"
#include "adapterhooks.h"
#include "exports.h"

using namespace qjsbind;
using KUVO::SLvAdapter;
using KUVO::SMcLvAdapter;

namespace {

// Each adapter is built on the context's underlying script context. The same template serves both
// adapter classes.
template <class T>
T* NewAdapter(Context* context) {
  return new T(context->context());
}

}  // namespace

// Both blocks follow the same pattern: no prototype parent, CountsAs the interface class, notify
// methods, and callback properties the script assigns.
void Exp_SAdapter(Module* module) {
  {
    JsClass<SLvAdapter> k(module, "SLvAdapter");
    k.NewClass(0);
    // CountsAs lets an SLvAdapter object be taken wherever an ILvAdapter argument is expected.
    k.CountsAs(JsClass<KUVO::ILvAdapter>::Id());
    k.AddFunc("notifyDataSetChanged", &SLvAdapter::notifyDataSetChanged)
        .AddFunc("notifyItemDataChanged", &SLvAdapter::notifyItemDataChanged)
        .AddFunc("notifyDataSetInvalidated", &SLvAdapter::notifyDataSetInvalidated)
        .AddGetSet("cbHandler", &SLvAdapter::cbHandler)
        .AddGetSet("onGetView", &SLvAdapter::onGetView)
        .AddGetSet("onGetItemViewType", &SLvAdapter::onGetItemViewType)
        .AddGetSet("onGetViewTypeCount", &SLvAdapter::onGetViewTypeCount)
        .AddGetSet("onGetCount", &SLvAdapter::onGetCount)
        .AddGetSet("onInitByTemplate", &SLvAdapter::onInitByTemplate);
    // The constructor is registered with an arity of one; NewAdapter itself uses only the context.
    k.AddCtor<&NewAdapter<SLvAdapter>>(1);
  }
  {
    JsClass<SMcLvAdapter> k(module, "SMcLvAdapter");
    k.NewClass(0);
    // SMcLvAdapter objects are likewise taken wherever an IMcAdapter argument is expected.
    k.CountsAs(JsClass<KUVO::IMcAdapter>::Id());
    k.AddFunc("notifyDataSetChanged", &SMcLvAdapter::notifyDataSetChanged)
        .AddFunc("notifyDataSetInvalidated", &SMcLvAdapter::notifyDataSetInvalidated)
        .AddFunc("notifyItemDataChanged", &SMcLvAdapter::notifyItemDataChanged)
        .AddGetSet("cbHandler", &SMcLvAdapter::cbHandler)
        .AddGetSet("onGetView", &SMcLvAdapter::onGetView)
        .AddGetSet("onGetItemViewType", &SMcLvAdapter::onGetItemViewType)
        .AddGetSet("onGetViewTypeCount", &SMcLvAdapter::onGetViewTypeCount)
        .AddGetSet("onGetCount", &SMcLvAdapter::onGetCount)
        .AddGetSet("onInitByTemplate", &SMcLvAdapter::onInitByTemplate)
        .AddGetSet("OnSort", &SMcLvAdapter::onSortCb)
        .AddGetSet("onGetColumnName", &SMcLvAdapter::onGetColumnName)
        .AddGetSet("onIsColumnVisible", &SMcLvAdapter::onIsColumnVisible)
        .AddGetSet("onSetColumnWid", &SMcLvAdapter::onSetColumnWid);
    // This adds the column callbacks on top of SLvAdapter's set. The script property OnSort, with
    // a capital O, is backed by the onSortCb field.
    k.AddCtor<&NewAdapter<SMcLvAdapter>>(1);
  }
  // The tree adapter's class from adapterhooks.h is registered last, after both list adapters.
  ExpTree_SAdapter(module);
}
