// Attribute storage provided by script: JsAttrStorageFactory (script class, constructible) asks
// the script's onNeedStorage callback whether a window gets a storage; each storage is a
// JsAttrStorage, a map of wide names to wide values that script never sees.
#include <kuvo4/kuvo4.h>

#include "appnatives.h"
#include "exports.h"

using namespace KUVO;

namespace qjsbind {
// The application may still hold the factory when its script object goes: the finalizer gives up
// the script's side only.
template <>
struct Deleter<JsAttrStorageFactory> {
  static void destroy(JsAttrStorageFactory* p) {
    p->DropScript();
    p->Release();
  }
};
}  // namespace qjsbind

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

JsAttrStorageFactory::~JsAttrStorageFactory() { DropScript(); }

const qjsbind::Value* JsAttrStorageFactory::GetJsThis() const { return cbHandler.IsObject() ? &cbHandler : &jsThis; }

JsAttrStorageFactory* JsAttrStorageFactory::New(qjsbind::ArgList& args) {
  JsAttrStorageFactory* f = new JsAttrStorageFactory();
  f->m_runtime = JS_GetRuntime(args.context());
  return f;
}

void JsAttrStorageFactory::Mark(JS_MarkFunc* mark) {
  for (const qjsbind::Value* v : {&cbHandler, &onNeedStorage})
    if (v->context()) JS_MarkValue(m_runtime ? m_runtime : JS_GetRuntime(v->context()), v->get(), mark);
}

void JsAttrStorageFactory::DropScript() {
  for (qjsbind::Value* v : {&cbHandler, &onNeedStorage}) {
    if (!m_runtime) {
      *v = qjsbind::Value();
      continue;
    }
    bool held = v->context() != nullptr;
    JSValue js = v->release();
    if (held) JS_FreeValueRT(m_runtime, js);
  }
  jsThis.release();
}

HRESULT JsAttrStorageFactory::CreateAttrStorage(IWindow* owner, IAttrStorage** ppAttrStorage) const {
  if (!onNeedStorage.IsFunction()) return E_FAIL;
  JSContext* ctx = onNeedStorage.context();
  qjsbind::Context* context = qjsbind::Context::From(ctx);
  // Script values are only touched on their own thread.
  if (!context || context->creator_thread() != GetCurrentThreadId()) return E_FAIL;
  // The callback may replace the handlers or drop its last script reference to this factory.
  JsAttrStorageFactory* self = const_cast<JsAttrStorageFactory*>(this);
  self->AddRef();
  qjsbind::Value fn = onNeedStorage;
  qjsbind::Value thisObj = *GetJsThis();
  qjsbind::Value window = qjsbind::NewValue<IWindow>(*context, owner);
  qjsbind::Value result = context->Call(thisObj, fn, 1, &window);  // errors are written out there
  bool accept = !result.IsException() && JS_ToBool(ctx, result.get()) > 0;
  HRESULT hr = S_FALSE;
  if (accept) {
    if (ppAttrStorage) *ppAttrStorage = new JsAttrStorage();
    hr = S_OK;
  }
  self->Release();
  return hr;
}

// ---- registration -------------------------------------------------------------------------------

void Exp_IAttrStorage(qjsbind::Module* module) {
  qjsbind::JsClass<JsAttrStorageFactory> cls(module, "JsAttrStorageFactory");
  cls.NewClass<&JsAttrStorageFactory::Mark>(qjsbind::JsClass<IObjRef>::class_id_);
  cls.AddSet("cbHandler", &JsAttrStorageFactory::cbHandler)
      .AddSet("onNeedStorage", &JsAttrStorageFactory::onNeedStorage)
      .AddCtor<&JsAttrStorageFactory::New>(0);
}
