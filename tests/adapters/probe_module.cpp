// A native script module for the adapter tests: data-set observers that log what they are told,
// a native multi-column adapter built on the framework's adapter bases (the defaults a native
// subclass inherits), and a way to see any adapter through its interface class.
#include <kuvo4/kuvo4.h>

#include <string>
#include <vector>

#include "qjsbind.h"
#include "templates/LvAdapterImpl.h"

using namespace KUVO;

namespace {

std::string& Log() {
  static std::string log;
  return log;
}
void Note(const std::string& what) {
  if (!Log().empty()) Log() += ",";
  Log() += what;
}

class LoggingObserver : public TObjRefImpl<ILvDataSetObserver> {
 public:
  explicit LoggingObserver(std::string tag) : m_tag(std::move(tag)) {}
  ~LoggingObserver() override { Note(m_tag + ":gone"); }
  void onDataSetChanged() override { Note(m_tag + ":changed"); }
  void onDataSetInvalidated() override { Note(m_tag + ":invalidated"); }
  void onItemDataChanged(int iItem) override { Note(m_tag + ":item" + std::to_string(iItem)); }
  long Refs() {
    AddRef();
    return Release();
  }

 private:
  std::string m_tag;
};

std::vector<LoggingObserver*>& Observers() {
  static std::vector<LoggingObserver*> observers;
  return observers;
}

// `count` rows, column names "col <i>", column 1 hidden; a sort marks the sorted column's format
// with 0x1000 and succeeds. Each call it answers is logged.
class NativeMcAdapter : public SMcAdapterBase {
 public:
  explicit NativeMcAdapter(int count) : m_count(count) {}
  ~NativeMcAdapter() override { Note("adapter:gone"); }

  int getCount() override { return m_count; }
  int getViewTypeCount() override { return 1; }
  void getView(int position, SItemPanel* pItem, SXmlNode xmlTemplate) override {
    Note("view" + std::to_string(position) + (pItem ? ":panel" : ":nopanel") +
         (xmlTemplate.IsEmpty() ? ":notemplate" : ":template"));
  }
  SStringW getItemDesc(int position) override {
    return SStringW(L"item ") + SStringW(std::to_wstring(position).c_str());
  }
  SStringW GetColumnName(int iCol) const override {
    return SStringW(L"col ") + SStringW(std::to_wstring(iCol).c_str());
  }
  BOOL IsColumnVisible(int iCol) const override { return iCol != 1; }
  BOOL OnSort(int iCol, UINT* pFmts, int nCols) override {
    Note("sort" + std::to_string(iCol) + "/" + std::to_string(nCols));
    if (pFmts && iCol >= 0 && iCol < nCols) pFmts[iCol] |= 0x1000;
    return TRUE;
  }
  void SetColumnsWidth(int* pColWid, int nCols) override {}

 private:
  int m_count;
};

// A new observer, handed out as its address (the context holds it while it lives).
ILvDataSetObserver* NewObserver(std::string tag) {
  auto* o = new LoggingObserver(std::move(tag));
  Observers().push_back(o);
  return o;
}
// What the observers were told since the last call, in order.
std::string TakeLog() {
  std::string out = Log();
  Log().clear();
  return out;
}
// The references on observer `i` besides the probe's own.
int ObserverRefs(int i) {
  if (i < 0 || i >= (int)Observers().size()) return -1;
  return (int)Observers()[i]->Refs() - 1;
}
// The probe's references on its observers go.
void DropObservers() {
  for (LoggingObserver* o : Observers()) o->Release();
  Observers().clear();
}

// A native multi-column adapter; its one reference belongs to the script.
IMcAdapter* NewNativeMcAdapter(int count) { return new NativeMcAdapter(count); }

// The same adapter seen through its interface class (no reference taken).
ILvAdapter* AsLvAdapter(ILvAdapter* adapter) { return adapter; }
IMcAdapter* AsMcAdapter(IMcAdapter* adapter) { return adapter; }
// The adapter's count of references (the call itself leaves it as it was).
int AdapterRefs(ILvAdapter* adapter) {
  if (!adapter) return -1;
  adapter->AddRef();
  return (int)adapter->Release();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "NewObserver", &NewObserver);
  qjsbind::ExportFunc(m, "TakeLog", &TakeLog);
  qjsbind::ExportFunc(m, "ObserverRefs", &ObserverRefs);
  qjsbind::ExportFunc(m, "DropObservers", &DropObservers);
  qjsbind::ExportFunc(m, "NewNativeMcAdapter", &NewNativeMcAdapter, qjsbind::GivesRef());
  qjsbind::ExportFunc(m, "AsLvAdapter", &AsLvAdapter);
  qjsbind::ExportFunc(m, "AsMcAdapter", &AsMcAdapter);
  qjsbind::ExportFunc(m, "AdapterRefs", &AdapterRefs);
  return m->def();
}
