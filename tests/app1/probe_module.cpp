// A native script module for the tests: it hands scripts the addresses of native callbacks that
// record their calls, and drives the framework where only native code can (enumerating files,
// asking the installed attribute-storage factory for a window's storage).
#include <kuvo4/kuvo4.h>

#include <string>
#include <vector>

#include "appnatives.h"
#include "qjsbind.h"

using namespace KUVO;

namespace {

std::vector<std::string> g_calls;
std::vector<std::string> g_records;
std::vector<IAttrStorage*> g_storages;

std::string Join(const std::vector<std::string>& parts, const char* sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); i++) out += (i ? sep : "") + parts[i];
  return out;
}

// Event slot callback: records its context address.
BOOL OnSlot(IEvtArgs*, void* ctx) {
  g_calls.push_back(std::to_string(reinterpret_cast<intptr_t>(ctx)));
  return TRUE;
}

// Resource enumeration callback: records "type|name"; stops once `lp` records were made (0: never).
BOOL OnResource(const char* type, const char* name, LPARAM lp) {
  g_records.push_back(std::string(type ? type : "(null)") + "|" + (name ? name : "(null)"));
  return lp == 0 || static_cast<LPARAM>(g_records.size()) < lp;
}

BOOL OnFile(const char* name, void* ctx) {
  static_cast<std::vector<std::string>*>(ctx)->push_back(name ? name : "(null)");
  return TRUE;
}

FunCallback SlotCallback() { return &OnSlot; }
EnumResCallback ResourceCallback() { return &OnResource; }
std::string Calls() { return Join(g_calls, ","); }
std::string Records() { return Join(g_records, ";"); }
void Reset() {
  g_calls.clear();
  g_records.clear();
}

std::string EnumFiles(IResProvider* provider) {
  if (!provider) return "(none)";
  std::vector<std::string> names;
  provider->EnumFile(&OnFile, &names);
  return Join(names, ";");
}

// Gives back the reference that came with an address (of a class without a script class).
long ReleaseRef(unsigned long addr) {
  IObjRef* obj = reinterpret_cast<IObjRef*>(addr);
  return obj ? obj->Release() : -1;
}

// Asks the application's attribute-storage factory for the storage of window `window`; a
// storage made is kept for the Storage* functions (the last one is used).
int AskStorage(unsigned long window) {
  SApplication* app = SApplication::getSingletonPtr();
  IAttrStorageFactory* factory = app ? app->GetAttrStorageFactory() : nullptr;
  if (!factory) return -1;
  IAttrStorage* storage = nullptr;
  HRESULT hr = factory->CreateAttrStorage(reinterpret_cast<IWindow*>(window), &storage);
  if (storage) g_storages.push_back(storage);
  return hr;
}

int StorageSet(const char* name, const char* value) {
  if (g_storages.empty()) return 0;
  SStringW n = SStrCpCvt::CvtA2W(SStringA(name ? name : ""), CP_UTF8);
  SStringW v = SStrCpCvt::CvtA2W(SStringA(value ? value : ""), CP_UTF8);
  g_storages.back()->OnSetAttribute(&n, &v, FALSE);
  return 1;
}

// "1:<value>" when found, "0:<what the out string held before>" otherwise.
std::string StorageGet(const char* name) {
  if (g_storages.empty()) return "none";
  SStringW n = SStrCpCvt::CvtA2W(SStringA(name ? name : ""), CP_UTF8);
  SStringW out(L"untouched");
  BOOL found = g_storages.back()->OnGetAttribute(&n, &out);
  return std::string(found ? "1:" : "0:") + SStrCpCvt::CvtW2A(out, CP_UTF8).c_str();
}

unsigned int StorageBins() {
  return g_storages.empty() ? 0 : static_cast<JsAttrStorage*>(g_storages.back())->GetHashTableSize();
}

int ReleaseStorages() {
  int n = static_cast<int>(g_storages.size());
  for (IAttrStorage* s : g_storages) s->Release();
  g_storages.clear();
  return n;
}

// The id the application registered for `name` with InitXmlNamedID, -1 when none.
int NamedId(const char* name) {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app || !name) return -2;
  SStringW n = SStrCpCvt::CvtA2W(SStringA(name), CP_UTF8);
  return app->GetXmlNamedID(n.c_str(), -1);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "SlotCallback", &SlotCallback);
  qjsbind::ExportFunc(m, "ResourceCallback", &ResourceCallback);
  qjsbind::ExportFunc(m, "Calls", &Calls);
  qjsbind::ExportFunc(m, "Records", &Records);
  qjsbind::ExportFunc(m, "Reset", &Reset);
  qjsbind::ExportFunc(m, "EnumFiles", &EnumFiles);
  qjsbind::ExportFunc(m, "ReleaseRef", &ReleaseRef);
  qjsbind::ExportFunc(m, "AskStorage", &AskStorage);
  qjsbind::ExportFunc(m, "StorageSet", &StorageSet);
  qjsbind::ExportFunc(m, "StorageGet", &StorageGet);
  qjsbind::ExportFunc(m, "StorageBins", &StorageBins);
  qjsbind::ExportFunc(m, "ReleaseStorages", &ReleaseStorages);
  qjsbind::ExportFunc(m, "NamedId", &NamedId);
  return m->def();
}
