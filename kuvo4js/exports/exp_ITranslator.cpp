// Script classes ITranslator and ITranslatorMgr, the module functions CreateTranslatorMgr and
// SetXmlTranslator, and the application's UninstallTranslator.
//
// Translator GUIDs travel as ArrayBuffers of exactly 16 bytes, in the GUID's memory order
// (the GUID kind of the binding layer).
#include <kuvo4/kuvo4.h>

#include <cstring>

#include "exports.h"
#include "kuvo4js.h"
#include "qjsbind.h"

using namespace qjsbind;
using namespace KUVO;

// A new translator manager of the translation component (one reference for the caller); NULL when
// the component is missing or makes nothing.
ITranslatorMgr* CreateTranslatorMgr() { return NewComponentObject<ITranslatorMgr>(COM_TRANSLATOR, "liblingora"); }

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

// tr(source, context, output): the translation into the wide string `output`; 1 once done.
int ITranslator_tr(ITranslator* trans, const IStringW* src, const IStringW* context, IStringW* target) {
  if (!target) return 0;
  int n = trans->tr(src, context, NULL, 0);
  if (n < 0) n = 0;
  wchar_t* buf = target->GetBufferSetLength(n);
  if (buf) trans->tr(src, context, buf, n);
  target->ReleaseBuffer(-1);
  return 1;
}

// CreateTranslator(out): stores the new translator (a wrapper whose creation reference the script
// gives back with Release) as out[0]. Script cannot hand out native storage, so `out` is a script
// object.
int ITranslatorMgr_CreateTranslator(ITranslatorMgr* mgr, const OutSlot& out) {
  ITranslator* trans = NULL;
  if (!mgr->CreateTranslator(&trans) || !trans) {
    if (trans) trans->Release();
    return 0;
  }
  if (!out.SetHandedOver(trans)) {
    trans->Release();
    return 0;
  }
  return 1;
}

// tr(source, context, buffer, size): the translation into a text buffer (a wide string's
// GetBufferSetLength, or a Uint32Array) of `size` characters, cut to the room there is; with no
// buffer, the length the translation needs.
int ITranslatorMgr_tr(ITranslatorMgr* mgr, const IStringW* src, const IStringW* context, const TextOut<wchar_t>& out,
                      int size) {
  return mgr->tr(src, context, out.data(), out.data() ? out.Clamp(size) : size);
}

// Load(node, kind): a translation from an XML node (an XML object, or 0); nothing else is read as
// a node.
int ITranslator_Load(ITranslator* trans, const OrNone<IXmlNode>& node, unsigned int kind) {
  return trans->Load(node.get(), kind);
}

int ITranslatorMgr_UninstallTranslator(ITranslatorMgr* mgr, const GUID* id) {
  return id ? mgr->UninstallTranslator(*id) : 0;
}

}  // namespace

int IApplication_UnnstallTranslator(IApplication* app, const GUID* id) {
  ITranslatorMgr* mgr = app->GetTranslator();
  if (!mgr || !id) return 0;
  return mgr->UninstallTranslator(*id);
}

void Exp_ITranslator(Module* module) {
  {
    JsClass<ITranslator> k(module, "ITranslator");
    k.NewClass(JsClass<IObjRef>::Id());
    k.AddFunc("Load", &ITranslator_Load)
        .AddFunc("GetName", &ITranslator::GetName)
        .AddFunc("NameEqual", &ITranslator::NameEqual)
        .AddFunc("guid", &ITranslator::guid)
        .AddFunc("tr", &ITranslator_tr)
        .AddFunc("getFontInfo", &ITranslator::getFontInfo);
  }
  {
    JsClass<ITranslatorMgr> k(module, "ITranslatorMgr");
    k.NewClass(JsClass<IObjRef>::Id());
    k.AddFunc("IsValid", &ITranslatorMgr::IsValid)
        .AddFunc("SetLanguage", &ITranslatorMgr::SetLanguage)
        .AddFunc("GetLanguage", &ITranslatorMgr::GetLanguage)
        .AddFunc("CreateTranslator", &ITranslatorMgr_CreateTranslator)
        .AddFunc("InstallTranslator", &ITranslatorMgr::InstallTranslator)
        .AddFunc("UninstallTranslator", &ITranslatorMgr_UninstallTranslator)
        .AddFunc("tr", &ITranslatorMgr_tr);
  }
}

void ExpFn_CreateTranslatorMgr(Module* module) {
  ExportFunc(module, "CreateTranslatorMgr", &CreateTranslatorMgr, GivesRef());
}

void ExpFn_SetXmlTranslator(Module* module) { ExportFunc(module, "SetXmlTranslator", &SetXmlTranslator); }
