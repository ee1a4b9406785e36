#include "STvAdapter.h"

#include "qjsaddrkinds.h"
#include "qjslent.h"

using KUVO::HSTREEITEM;

namespace {

// A callback's result as a 32-bit integer (a BigInt gives its low 32 bits); a conversion that
// throws is written out once and gives 0, as a callback that threw does.
int32_t IntResult(const qjsbind::Reply& r) {
  if (!r.returned()) return 0;
  const qjsbind::Value& v = r.value();
  int32_t x = 0;
  if (!qjsbind::ConvInt32(v.context(), v.get(), &x)) {
    if (qjsbind::Context* c = qjsbind::Context::From(v.context())) c->DumpError();
    return 0;
  }
  return x;
}

}  // namespace

STvAdapter::STvAdapter(JSContext* ctx)
    : ScriptCallbacks(
          ctx, qjsbind::CallbackThis::kHandlerOrSelf,
          {&onGetView, &onInitByTemplate, &onGetViewTypeCount, &onGetItemViewType, &onIsViewWidthMatchParent}) {}

// The number some view may still hold names nothing from now on.
STvAdapter::~STvAdapter() { qjsbind::ForgetAddress(static_cast<KUVO::ITvAdapter*>(this)); }

void STvAdapter::getView(HSTREEITEM hItem, KUVO::IWindow* pItem, KUVO::IXmlNode* xmlTemplate) {
  qjsbind::InvokeLent(*this, onGetView, hItem, pItem, xmlTemplate);
}

// Only a number counts (a BigInt or a text gives 0).
int STvAdapter::getViewType(HSTREEITEM hItem) const {
  qjsbind::Reply r = Invoke(onGetItemViewType, hItem);
  return r.returned() && r.value().IsNumber() ? IntResult(r) : 0;
}

int STvAdapter::getViewTypeCount() const {
  qjsbind::Reply r = Invoke(onGetViewTypeCount);
  return r.called() ? IntResult(r) : 1;
}

BOOL STvAdapter::isViewWidthMatchParent() const { return Invoke(onIsViewWidthMatchParent).Truthy() ? TRUE : FALSE; }

void STvAdapter::InitByTemplate(KUVO::IXmlNode* xmlTemplate) {
  qjsbind::InvokeLent(*this, onInitByTemplate, xmlTemplate);
}
