// Attribute storage provided by script: JsAttrStorageFactory (script class, constructible) asks
// the script's onNeedStorage callback whether a window gets a storage; each storage is a
// JsAttrStorage, a map of wide names to wide values that script never sees.
#pragma once

#include <kuvo4/kuvo4.h>
#include <nollia4/scoll.h>

#include "qjsbind.h"

#define NATIVES_API __attribute__((visibility("default")))

// A window's attribute storage: a map of names to values, both wide texts.
class NATIVES_API JsAttrStorage : public KUVO::TObjRefImpl<KUVO::IAttrStorage> {
 public:
  JsAttrStorage() = default;
  ~JsAttrStorage() override;

  void OnSetAttribute(const KUVO::IStringW* strName, const KUVO::IStringW* strValue, BOOL bHandled) override;
  BOOL OnGetAttribute(const KUVO::IStringW* strName, KUVO::IStringW* strValue) const override;

  size_t GetCount() const { return m_attrs.GetCount(); }
  uint32_t GetHashTableSize() const { return m_attrs.GetHashTableSize(); }

 private:
  KUVO::SMap<KUVO::SStringW, KUVO::SStringW> m_attrs;
};

// The attribute-storage factory a script makes with `new JsAttrStorageFactory()`: the script's
// `onNeedStorage(window)` decides whether a window gets a storage.
//
// The script object owns one reference; the application keeps its own while the factory is
// installed. When the script object goes, the factory declines every window without calling script.
class NATIVES_API JsAttrStorageFactory : public KUVO::TObjRefImpl<KUVO::IAttrStorageFactory>,
                                         public qjsbind::ScriptCallbacks<JsAttrStorageFactory> {
 public:
  explicit JsAttrStorageFactory(JSContext* ctx);

  HRESULT CreateAttrStorage(KUVO::IWindow* owner, KUVO::IAttrStorage** ppAttrStorage) const override;

  // The callback's `this` is cbHandler when it holds an object (the own script object is never
  // recorded: undefined otherwise).
  qjsbind::Value onNeedStorage;
};
