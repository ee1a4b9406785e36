// Script classes IResProvider and IResProviderMgr, and the module functions that initialise
// folder and module providers and create archive providers from their components.
//
// Addresses from script are never read as texts, records or buffers: Init takes a text (or 0),
// GetRawBuffer an ArrayBuffer or typed array (or 0), and callbacks only addresses the system
// handed out.
#include <kuvo4/kuvo4.h>

#include <cstring>
#include <string>
#include <vector>

#include "appnatives.h"
#include "exports.h"
#include "kuvo4js.h"

using namespace KUVO;

namespace {

// A text handed to a provider's Init as an address. Zero bytes follow it, so a provider that
// takes the address for its parameter record reads inside the buffer (and finds no archive).
class InitText {
 public:
  explicit InitText(const char* utf8) {
    SStringA text = SStrCpCvt::CvtA2A(SStringA(utf8 ? utf8 : ""), CP_UTF8, CP_ACP);
    buf_.assign(static_cast<size_t>(text.GetLength()) + 1 + sizeof(ArchiveProviderParams), '\0');
    memcpy(buf_.data(), text.c_str(), static_cast<size_t>(text.GetLength()));
  }
  WPARAM addr() const { return reinterpret_cast<WPARAM>(buf_.data()); }
  const char* c_str() const { return buf_.data(); }

 private:
  std::vector<char> buf_;
};

IResProvider* CreateArchiveProvider(int slot, const char* component, IApplication* app, const char* path,
                                    const char* password) {
  IResProvider* provider = NewComponentObject<IResProvider>(slot, component);
  if (!provider) return nullptr;
  SStringA sysPath = SStrCpCvt::CvtA2A(SStringA(path ? path : ""), CP_UTF8, CP_ACP);
  ArchiveProviderParams params;
  memset(&params, 0, sizeof(params));
  params.type = 0;
  params.renderFactory = app ? app->GetRenderFactory() : nullptr;
  params.path = sysPath.c_str();
  params.password = password;
  if (!provider->Init(reinterpret_cast<WPARAM>(&params), 0)) {
    provider->Release();
    return nullptr;
  }
  return provider;
}

// ---- script entries of the module functions --------------------------------------------------

int Js_InitFileResProvider(const qjsbind::OrNone<IResProvider>& provider, const char* path) {
  return InitFileResProvider(provider.get(), path);
}
int Js_InitPEResProvider(const qjsbind::OrNone<IResProvider>& provider, const char* path) {
  return InitPEResProvider(provider.get(), path);
}

// A path that is not a string is the empty path; a password that is not a string is none.
IResProvider* Js_CreateZipResProvider(const qjsbind::OrNone<IApplication>& app, const std::string& path,
                                      const char* password) {
  return CreateZipResProvider(app.get(), path.c_str(), password);
}
IResProvider* Js_Create7ZResProvider(const qjsbind::OrNone<IApplication>& app, const std::string& path,
                                     const char* password) {
  return Create7ZResProvider(app.get(), path.c_str(), password);
}

// ---- hand-written methods ---------------------------------------------------------------------

// Init(path, kind): the provider reads the text's address; 0 passes a null address.
int IResProvider_Init(IResProvider* provider, const qjsbind::TextOr0& path, long kind) {
  if (!path.get()) return provider->Init(0, kind);
  InitText text(path.get());
  return provider->Init(text.addr(), kind);
}

// GetRawBuffer(type, name, buffer, size): copies into an ArrayBuffer or typed array; the size is
// clamped to the buffer's length.
template <class T>
int GetRawBufferJs(T* provider, const char* type, const char* name, const qjsbind::ByteView& buffer, int64_t size) {
  return provider->GetRawBuffer(type, name, buffer.data(), static_cast<unsigned long>(buffer.Clamp(size)));
}

}  // namespace

// ---- natives ------------------------------------------------------------------------------------

int InitFileResProvider(IResProvider* provider, const char* path) {
  if (!provider) return 0;
  InitText text(path);
  return provider->Init(text.addr(), 0);
}

int InitPEResProvider(IResProvider* provider, const char* path) {
  if (!provider) return 0;
  InitText text(path);
  return provider->Init(text.addr(), 1);
}

IResProvider* CreateZipResProvider(IApplication* app, const char* path, const char* password) {
  return CreateArchiveProvider(COM_ZIPRESPROVIDER, "libarkfeed-zip", app, path, password);
}

IResProvider* Create7ZResProvider(IApplication* app, const char* path, const char* password) {
  return CreateArchiveProvider(COM_7ZIPRESPROVIDER, "libarkfeed-7zip", app, path, password);
}

// ---- registration -------------------------------------------------------------------------------

void ExpFn_InitFileResProvider(qjsbind::Module* module) {
  qjsbind::ExportFunc(module, "InitFileResProvider", &Js_InitFileResProvider);
}
void ExpFn_InitPEResProvider(qjsbind::Module* module) {
  qjsbind::ExportFunc(module, "InitPEResProvider", &Js_InitPEResProvider);
}
void ExpFn_CreateZipResProvider(qjsbind::Module* module) {
  qjsbind::ExportFunc(module, "CreateZipResProvider", &Js_CreateZipResProvider, qjsbind::GivesRef());
}
void ExpFn_Create7ZResProvider(qjsbind::Module* module) {
  qjsbind::ExportFunc(module, "Create7ZResProvider", &Js_Create7ZResProvider, qjsbind::GivesRef());
}

void Exp_IResProvider(qjsbind::Module* module) {
  qjsbind::JsClass<IResProvider> cls(module, "IResProvider");
  cls.NewClass(qjsbind::JsClass<IObjRef>::Id());
  using qjsbind::GivesRef;
  cls.AddFunc("Init", &IResProvider_Init)
      .AddFunc("HasResource", &IResProvider::HasResource)
      .AddFunc("LoadIcon", &IResProvider::LoadIcon)
      .AddFunc("LoadBitmap", &IResProvider::LoadBitmap)
      .AddFunc("LoadCursor", &IResProvider::LoadCursor)
      .AddFunc("LoadImage", &IResProvider::LoadImage, GivesRef())
      .AddFunc("LoadImgX", &IResProvider::LoadImgX, GivesRef())
      .AddFunc("GetRawBufferSize", &IResProvider::GetRawBufferSize)
      .AddFunc("GetRawBuffer", &GetRawBufferJs<IResProvider>)
      .AddFunc("EnumResource", &IResProvider::EnumResource);
}

void Exp_IResProviderMgr(qjsbind::Module* module) {
  qjsbind::JsClass<IResProviderMgr> cls(module, "IResProviderMgr");
  cls.NewClass();
  using qjsbind::GivesRef;
  cls.AddFunc("AddResProvider", &IResProviderMgr::AddResProvider)
      .AddFunc("RemoveResProvider", &IResProviderMgr::RemoveResProvider)
      .AddFunc("RemoveAll", &IResProviderMgr::RemoveAll)
      .AddFunc("GetHeadResProvider", &IResProviderMgr::GetHeadResProvider)
      .AddFunc("GetTailResProvider", &IResProviderMgr::GetTailResProvider)
      .AddFunc("SetFilePrefix", &IResProviderMgr::SetFilePrefix)
      .AddFunc("HasResource", &IResProviderMgr::HasResource)
      .AddFunc("LoadIcon", &IResProviderMgr::LoadIcon)
      .AddFunc("LoadBitmap", &IResProviderMgr::LoadBitmap)
      .AddFunc("LoadCursor", &IResProviderMgr::LoadCursor)
      .AddFunc("LoadImage", &IResProviderMgr::LoadImage, GivesRef())
      .AddFunc("LoadImgX", &IResProviderMgr::LoadImgX, GivesRef())
      .AddFunc("GetRawBufferSize", &IResProviderMgr::GetRawBufferSize)
      .AddFunc("GetRawBuffer", &GetRawBufferJs<IResProviderMgr>);
}
