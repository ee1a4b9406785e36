// Natives of the framework-object families of module "kuvo4" that native code calls too: the
// resource-provider functions, the image-format ids and the script-provided attribute storage.
#pragma once

#include <kuvo4/kuvo4.h>
#include <nollia4/scoll.h>

#include "qjsbind.h"

#define KUVO4JS_APPAPI __attribute__((visibility("default")))

// Initialises a folder provider (Init(path, 0)) or a module provider (Init(path, 1)) with a UTF-8
// path; the provider's Init result, 0 for a null provider.
KUVO4JS_APPAPI int InitFileResProvider(KUVO::IResProvider* provider, const char* path);
KUVO4JS_APPAPI int InitPEResProvider(KUVO::IResProvider* provider, const char* path);
// An archive provider from the zip (loader 4) or 7z (loader 6) component, opened on `path`
// (UTF-8) with `password` (UTF-8, NULL for none). One reference for the caller; NULL when the
// component is missing or the archive does not open. `app` gives the render factory, may be NULL.
KUVO4JS_APPAPI KUVO::IResProvider* CreateZipResProvider(KUVO::IApplication* app, const char* path,
                                                        const char* password);
KUVO4JS_APPAPI KUVO::IResProvider* Create7ZResProvider(KUVO::IApplication* app, const char* path, const char* password);

// The text after the last "." of a path, empty when there is none.
KUVO4JS_APPAPI KUVO::SStringW getExtension(const KUVO::SStringW& path);

extern "C" {
KUVO4JS_APPAPI extern const GUID ImageFormatBMP;
KUVO4JS_APPAPI extern const GUID ImageFormatJPEG;
KUVO4JS_APPAPI extern const GUID ImageFormatPNG;
KUVO4JS_APPAPI extern const GUID ImageFormatGIF;
KUVO4JS_APPAPI extern const GUID ImageFormatTIFF;
KUVO4JS_APPAPI extern const GUID ImageFormatWEBP;
}

// A window's attribute storage: a map of names to values, both wide texts.
class KUVO4JS_APPAPI JsAttrStorage : public KUVO::TObjRefImpl<KUVO::IAttrStorage> {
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
// installed. When the script object goes, the factory lets go of its script values and from then
// on declines every window without calling script.
class KUVO4JS_APPAPI JsAttrStorageFactory : public KUVO::TObjRefImpl<KUVO::IAttrStorageFactory>,
                                            public qjsbind::JsThisOwner {
 public:
  JsAttrStorageFactory() = default;
  ~JsAttrStorageFactory() override;

  HRESULT CreateAttrStorage(KUVO::IWindow* owner, KUVO::IAttrStorage** ppAttrStorage) const override;
  const qjsbind::Value* GetJsThis() const override;

  // Made by the script constructor, which records the runtime the script values belong to.
  static JsAttrStorageFactory* New(qjsbind::ArgList& args);

  void Mark(JS_MarkFunc* mark);
  // Gives up every script value (the script object is going). Frees through the runtime: the
  // context may already be gone while the collector finalizes.
  void DropScript();

  qjsbind::Value cbHandler;
  qjsbind::Value onNeedStorage;

 private:
  JSRuntime* m_runtime = nullptr;
};
