#include "JsAttrStorage.h"

using namespace KUVO;

// ---- JsAttrStorage ------------------------------------------------------------------------------

JsAttrStorage::~JsAttrStorage() { m_attrs.RemoveAll(); }

void JsAttrStorage::OnSetAttribute(const IStringW* strName, const IStringW* strValue, BOOL) {
  if (!strName) return;
  SStringW name(strName->c_str(), strName->GetLength());
  SStringW value = strValue ? SStringW(strValue->c_str(), strValue->GetLength()) : SStringW();
  m_attrs.SetAt(name, value);
}

BOOL JsAttrStorage::OnGetAttribute(const IStringW* strName, IStringW* strValue) const {
  if (!strName) return FALSE;
  const auto* pair = m_attrs.Lookup(SStringW(strName->c_str(), strName->GetLength()));
  if (!pair) return FALSE;
  if (strValue) strValue->Copy(&pair->m_value);
  return TRUE;
}

// ---- JsAttrStorageFactory -----------------------------------------------------------------------

JsAttrStorageFactory::JsAttrStorageFactory(JSContext* ctx)
    : ScriptCallbacks(ctx, qjsbind::CallbackThis::kHandlerOrSelf, {&onNeedStorage}) {}

// E_FAIL without a callback (or off the script thread, or once the script object is gone); S_OK
// with a new storage when the callback's answer is truthy, S_FALSE otherwise.
HRESULT JsAttrStorageFactory::CreateAttrStorage(IWindow* owner, IAttrStorage** ppAttrStorage) const {
  qjsbind::Reply r = Invoke(onNeedStorage, owner);
  if (!r.called()) return E_FAIL;
  if (!r.Truthy()) return S_FALSE;
  if (ppAttrStorage) *ppAttrStorage = new JsAttrStorage();
  return S_OK;
}
