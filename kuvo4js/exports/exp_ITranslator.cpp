// Script classes ITranslator and ITranslatorMgr, the module functions CreateTranslatorMgr and
// SetXmlTranslator, and the application's UninstallTranslator.
//
// Translator GUIDs travel as ArrayBuffers of exactly 16 bytes, in the GUID's memory order.
#include <kuvo4/kuvo4.h>

#include <cstring>

#include "exports.h"
#include "kuvo4js.h"
#include "qjsbind.h"

using namespace qjsbind;
using namespace KUVO;

void Exp_ITranslator(Module* module);
void ExpFn_CreateTranslatorMgr(Module* module);
void ExpFn_SetXmlTranslator(Module* module);

namespace qjsbind {
// Interface objects are counted: an owned one gives back its reference.
template <>
struct Deleter<ITranslator> {
  static void destroy(ITranslator* p) { p->Release(); }
};
template <>
struct Deleter<ITranslatorMgr> {
  static void destroy(ITranslatorMgr* p) { p->Release(); }
};
}  // namespace qjsbind

// A new translator manager of the translation component (one reference for the caller); NULL when
// the component is missing or makes nothing.
ITranslatorMgr* CreateTranslatorMgr() {
  IObjRef* obj = NULL;
  BOOL ok = g_comMgr.CreateInstance(COM_TRANSLATOR, "liblingora", &obj);
  if (!ok && obj) {
    obj->Release();
    obj = NULL;
  }
  return static_cast<ITranslatorMgr*>(obj);
}

// Loads the translation file `path`, installs it in the application's translator manager and
// applies its font. 1 when the translation was loaded and installed, else 0.
int SetXmlTranslator(IApplication* app, const char* path) {
  if (!app) return 0;
  ITranslatorMgr* mgr = app->GetTranslator();
  if (!mgr || !mgr->IsValid()) return 0;
  IXmlDoc* doc = app->LoadXmlDocmentU8(path);
  if (!doc) return 0;
  ITranslator* trans = NULL;
  if (!mgr->CreateTranslator(&trans) || !trans) {
    if (trans) trans->Release();
    doc->Release();
    return 0;
  }
  IXmlNode* root = doc->Root();
  IXmlNode* lang = root ? root->Child(L"language", FALSE) : NULL;
  // A translation that did not load, or that the manager refused, is a failure, not a success.
  int ok = lang && !lang->IsEmpty() && trans->Load(lang, LD_XML) && mgr->InstallTranslator(trans) ? 1 : 0;
  if (ok) {
    SStringW font;
    trans->getFontInfo(&font);
    if (!font.IsEmpty()) app->SetDefaultFontInfo(font.c_str());
  }
  trans->Release();
  doc->Release();
  return ok;
}

namespace {

// The GUID of argument 0 when it is an ArrayBuffer of exactly 16 bytes.
bool GuidArg(ArgList& args, GUID& out) {
  if (args.size() < 1) return false;
  JSContext* ctx = args.context();
  JSValueConst v = args[0].get();
  if (!JS_IsObject(v)) return false;
  size_t size = 0;
  uint8_t* bytes = JS_GetArrayBuffer(ctx, &size, v);
  if (!bytes) {
    // Not an ArrayBuffer (a typed array, a detached buffer...): no GUID, and no exception left.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  if (size != sizeof(GUID)) return false;
  memcpy(&out, bytes, sizeof(GUID));
  return true;
}

Value ITranslator_guid(Context* c, ITranslator* trans, ArgList&) {
  GUID id = trans->guid();
  JSContext* ctx = c->context();
  return Value(ctx, JS_NewArrayBufferCopy(ctx, reinterpret_cast<const uint8_t*>(&id), sizeof(id)));
}

// tr(source, context, output): the translation into the wide string `output`; 1 once done.
int ITranslator_tr(Context*, ITranslator* trans, ArgList& args) {
  if (args.size() < 3) return 0;
  CallScope* scope = CallScope::Current();
  CallState local(args.context());
  CallState& st = scope ? static_cast<CallState&>(*scope) : local;
  ArgOf<const IStringW*> src(st, args, 0);
  ArgOf<const IStringW*> ctxText(st, args, 1);
  ArgOf<IStringW*> out(st, args, 2);
  if (st.failed) {
    if (!scope) NoteConversionFailure();
    return 0;
  }
  IStringW* target = out.get();
  if (!target) return 0;
  int n = trans->tr(src.get(), ctxText.get(), NULL, 0);
  if (n < 0) n = 0;
  wchar_t* buf = target->GetBufferSetLength(n);
  if (buf) trans->tr(src.get(), ctxText.get(), buf, n);
  target->ReleaseBuffer(-1);
  return 1;
}

// CreateTranslator(out): stores the new translator (a wrapper whose creation reference the script
// gives back with Release) as out[0]. Script cannot hand out native storage, so `out` is a script
// object.
int ITranslatorMgr_CreateTranslator(Context*, ITranslatorMgr* mgr, ArgList& args) {
  JSContext* ctx = args.context();
  JSValueConst out = args[0].get();
  if (!JS_IsObject(out) || IsBoundClass(JS_GetObjectClassID(out))) {
    ThrowArgType(ctx, 0, "an object to receive the translator");
    NoteConversionFailure();
    return 0;
  }
  ITranslator* trans = NULL;
  if (!mgr->CreateTranslator(&trans) || !trans) {
    if (trans) trans->Release();
    return 0;
  }
  if (JS_SetPropertyUint32(ctx, out, 0, MakeJs(ctx, trans)) < 0) {
    trans->Release();
    NoteConversionFailure();
    return 0;
  }
  return 1;
}

int ITranslatorMgr_UninstallTranslator(Context*, ITranslatorMgr* mgr, ArgList& args) {
  GUID id;
  if (!GuidArg(args, id)) return 0;
  return mgr->UninstallTranslator(id);
}

}  // namespace

int IApplication_UnnstallTranslator(Context*, IApplication* app, ArgList& args) {
  ITranslatorMgr* mgr = app->GetTranslator();
  if (!mgr) return 0;
  GUID id;
  if (!GuidArg(args, id)) return 0;
  return mgr->UninstallTranslator(id);
}

void Exp_ITranslator(Module* module) {
  {
    JsClass<ITranslator> k(module, "ITranslator");
    k.NewClass(JsClass<IObjRef>::class_id_);
    k.AddFunc("Load", &ITranslator::Load)
        .AddFunc("GetName", &ITranslator::GetName)
        .AddFunc("NameEqual", &ITranslator::NameEqual)
        .AddMethod("guid", &ITranslator_guid)
        .AddMethod("tr", &ITranslator_tr)
        .AddFunc("getFontInfo", &ITranslator::getFontInfo);
  }
  {
    JsClass<ITranslatorMgr> k(module, "ITranslatorMgr");
    k.NewClass(JsClass<IObjRef>::class_id_);
    k.AddFunc("IsValid", &ITranslatorMgr::IsValid)
        .AddFunc("SetLanguage", &ITranslatorMgr::SetLanguage)
        .AddFunc("GetLanguage", &ITranslatorMgr::GetLanguage)
        .AddMethod("CreateTranslator", &ITranslatorMgr_CreateTranslator)
        .AddFunc("InstallTranslator", &ITranslatorMgr::InstallTranslator)
        .AddMethod("UninstallTranslator", &ITranslatorMgr_UninstallTranslator)
        .AddFunc("tr", &ITranslatorMgr::tr);
  }
}

void ExpFn_CreateTranslatorMgr(Module* module) { ExportFunc(module, "CreateTranslatorMgr", &CreateTranslatorMgr); }

void ExpFn_SetXmlTranslator(Module* module) { ExportFunc(module, "SetXmlTranslator", &SetXmlTranslator); }
