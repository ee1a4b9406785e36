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

bool Fail(JSContext* ctx, int index, const char* what) {
  qjsbind::ThrowArgType(ctx, index, what);
  qjsbind::NoteConversionFailure();
  return false;
}

// True for undefined, null, 0 and 0n.
bool IsZero(JSContext* ctx, const qjsbind::Value& v, bool* failed) {
  if (v.IsUndefined() || v.IsNull()) return true;
  if (!v.IsNumber() && !v.IsBigInt()) return false;
  int64_t x = 0;
  if (!qjsbind::ConvInt64(ctx, v.get(), &x)) {
    qjsbind::NoteConversionFailure();
    *failed = true;
    return false;
  }
  return x == 0;
}

// The native object of a wrapper of class T (or a descendant), or null for 0; false (with a
// TypeError) for anything else.
template <class T>
bool ObjectOrZero(const qjsbind::ArgList& args, int index, const char* what, T** out) {
  JSContext* ctx = args.context();
  const qjsbind::Value& v = args[static_cast<size_t>(index)];
  *out = nullptr;
  bool failed = false;
  if (IsZero(ctx, v, &failed)) return true;
  if (failed) return false;
  JSClassID id = qjsbind::JsClass<T>::class_id_;
  if (v.IsObject() && id != 0) {
    void* h = qjsbind::HolderOf(ctx, v.get(), id, nullptr);
    if (h && static_cast<qjsbind::JsProxy<T>*>(h)->ptr) {
      *out = static_cast<qjsbind::JsProxy<T>*>(h)->ptr;
      return true;
    }
  }
  return Fail(ctx, index, what);
}

// UTF-8 text of a string argument; `present` false for any other value.
struct TextArg {
  std::string text;
  bool present;
  TextArg(const qjsbind::ArgList& args, int index)
      : present(qjsbind::ConvUtf8(args.context(), args[static_cast<size_t>(index)].get(), text)) {}
  const char* get() const { return present ? text.c_str() : nullptr; }
};

IResProvider* CreateArchiveProvider(int slot, const char* component, IApplication* app, const char* path,
                                    const char* password) {
  IObjRef* obj = nullptr;
  BOOL ok = g_comMgr.CreateInstance(slot, component, &obj);
  IResProvider* provider = static_cast<IResProvider*>(obj);
  if (!ok || !provider) {
    // An entry that reports failure hands out nothing, even if it stored an object.
    if (provider) provider->Release();
    return nullptr;
  }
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

int InitProviderJs(qjsbind::ArgList& args, LPARAM kind) {
  IResProvider* provider = nullptr;
  if (!ObjectOrZero(args, 0, "an IResProvider or 0", &provider)) return 0;
  TextArg path(args, 1);
  if (!provider) return 0;
  InitText text(path.get());
  return provider->Init(text.addr(), kind);
}

int Js_InitFileResProvider(qjsbind::ArgList& args) { return InitProviderJs(args, 0); }
int Js_InitPEResProvider(qjsbind::ArgList& args) { return InitProviderJs(args, 1); }

IResProvider* CreateArchiveJs(qjsbind::ArgList& args,
                              IResProvider* (*create)(IApplication*, const char*, const char*)) {
  IApplication* app = nullptr;
  if (!ObjectOrZero(args, 0, "an IApplication or 0", &app)) return nullptr;
  TextArg path(args, 1), password(args, 2);
  return create(app, path.text.c_str(), password.get());
}

IResProvider* Js_CreateZipResProvider(qjsbind::ArgList& args) { return CreateArchiveJs(args, &CreateZipResProvider); }
IResProvider* Js_Create7ZResProvider(qjsbind::ArgList& args) { return CreateArchiveJs(args, &Create7ZResProvider); }

// ---- hand-written methods ---------------------------------------------------------------------

// Init(path, kind): the provider reads the text's address; 0 passes a null address.
int IResProvider_Init(qjsbind::Context*, IResProvider* provider, qjsbind::ArgList& args) {
  JSContext* ctx = args.context();
  bool failed = false;
  LPARAM kind = static_cast<LPARAM>(args[1].ToInt64());
  if (args[0].IsString()) {
    TextArg path(args, 0);
    InitText text(path.get());
    return provider->Init(text.addr(), kind);
  }
  if (IsZero(ctx, args[0], &failed)) return provider->Init(0, kind);
  if (!failed) Fail(ctx, 0, "a text or 0");
  return 0;
}

// GetRawBuffer(type, name, buffer, size): copies into an ArrayBuffer or typed array; the size is
// clamped to the buffer's length.
template <class T>
int GetRawBufferJs(qjsbind::Context*, T* provider, qjsbind::ArgList& args) {
  JSContext* ctx = args.context();
  TextArg type(args, 0), name(args, 1);
  const qjsbind::Value& buffer = args[2];
  void* data = nullptr;
  size_t capacity = 0;
  bool failed = false;
  if (buffer.IsObject()) {
    data = buffer.ToBuffer(&capacity);
    if (!data) {
      Fail(ctx, 2, "an ArrayBuffer, a typed array or 0");
      return 0;
    }
  } else if (!IsZero(ctx, buffer, &failed)) {
    if (!failed) Fail(ctx, 2, "an ArrayBuffer, a typed array or 0");
    return 0;
  }
  int64_t size = args[3].ToInt64();
  if (size < 0) size = 0;
  if (static_cast<uint64_t>(size) > capacity) size = static_cast<int64_t>(capacity);
  return provider->GetRawBuffer(type.get(), name.get(), data, static_cast<unsigned long>(size));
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
  qjsbind::ExportFunc(module, "CreateZipResProvider", &Js_CreateZipResProvider);
}
void ExpFn_Create7ZResProvider(qjsbind::Module* module) {
  qjsbind::ExportFunc(module, "Create7ZResProvider", &Js_Create7ZResProvider);
}

void Exp_IResProvider(qjsbind::Module* module) {
  qjsbind::JsClass<IResProvider> cls(module, "IResProvider");
  cls.NewClass(qjsbind::JsClass<IObjRef>::class_id_);
  cls.AddMethod("Init", &IResProvider_Init)
      .AddFunc("HasResource", &IResProvider::HasResource)
      .AddFunc("LoadIcon", &IResProvider::LoadIcon)
      .AddFunc("LoadBitmap", &IResProvider::LoadBitmap)
      .AddFunc("LoadCursor", &IResProvider::LoadCursor)
      .AddFunc("LoadImage", &IResProvider::LoadImage)
      .AddFunc("LoadImgX", &IResProvider::LoadImgX)
      .AddFunc("GetRawBufferSize", &IResProvider::GetRawBufferSize)
      .AddMethod("GetRawBuffer", &GetRawBufferJs<IResProvider>)
      .AddFunc("EnumResource", &IResProvider::EnumResource);
}

void Exp_IResProviderMgr(qjsbind::Module* module) {
  qjsbind::JsClass<IResProviderMgr> cls(module, "IResProviderMgr");
  cls.NewClass();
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
      .AddFunc("LoadImage", &IResProviderMgr::LoadImage)
      .AddFunc("LoadImgX", &IResProviderMgr::LoadImgX)
      .AddFunc("GetRawBufferSize", &IResProviderMgr::GetRawBufferSize)
      .AddMethod("GetRawBuffer", &GetRawBufferJs<IResProviderMgr>);
}
