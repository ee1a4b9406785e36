// A native script module for the control tests: a list adapter written in C++, as the framework's
// own adapters are, so the item views can be driven before script adapters exist. An adapter
// reaches script as the Number of its address, as a view's GetAdapter gives it.
#include <kuvo4/kuvo4.h>

#include <set>
#include <string>
#include <vector>

#include "qjsaddrkinds.h"
#include "qjsbind.h"

using namespace KUVO;

namespace {

// `count` rows; each panel it fills gets the text "row <position>" and the position as its data.
class ProbeLvAdapter : public TObjRefImpl<IMcAdapter> {
 public:
  explicit ProbeLvAdapter(int count) : m_count(count) {}
  ~ProbeLvAdapter() override {
    for (ILvDataSetObserver* o : m_observers) o->Release();
  }

  void registerDataSetObserver(ILvDataSetObserver* observer) override {
    if (!observer) return;
    observer->AddRef();
    m_observers.push_back(observer);
  }
  void unregisterDataSetObserver(ILvDataSetObserver* observer) override {
    for (size_t i = 0; i < m_observers.size(); i++)
      if (m_observers[i] == observer) {
        m_observers.erase(m_observers.begin() + i);
        observer->Release();
        return;
      }
  }
  int getCount() override {
    m_countCalls++;
    return m_count;
  }
  void getView(int position, IWindow* pItem, IXmlNode*) override {
    m_filled++;
    m_panels.insert(pItem);
    std::string text = "row " + std::to_string(position);
    pItem->SetWindowTextA(text.c_str());
  }
  int getItemViewType(int, DWORD) override { return 0; }
  int getViewTypeCount() override { return 1; }
  void getViewDesiredSize(tagSIZE* ret, int, IWindow*, int wid, int hei) override {
    if (ret) *ret = tagSIZE{wid, hei};
  }
  BOOL isEmpty() override { return m_count == 0; }
  void getItemDesc(int, IStringW*) override {}
  void InitByTemplate(IXmlNode*) override {}
  HRESULT QueryInterface(REFGUID, IObjRef**) override { return E_NOINTERFACE; }
  void GetColumnName(int, IStringW*) const override {}
  BOOL IsColumnVisible(int) const override { return TRUE; }
  BOOL OnSort(int, UINT*, int) override { return FALSE; }
  void SetColumnsWidth(int*, int) override {}

  void SetCount(int count) {
    m_count = count;
    std::vector<ILvDataSetObserver*> observers = m_observers;
    for (ILvDataSetObserver* o : observers) o->onDataSetChanged();
  }
  int Filled() const { return m_filled; }
  int DistinctPanels() const { return (int)m_panels.size(); }
  int Observers() const { return (int)m_observers.size(); }

 private:
  int m_count;
  int m_countCalls = 0;
  int m_filled = 0;
  std::set<IWindow*> m_panels;
  std::vector<ILvDataSetObserver*> m_observers;
};

// The probe keeps every adapter it made until DropAdapters, so an address stays valid.
std::vector<ProbeLvAdapter*>& Adapters() {
  static std::vector<ProbeLvAdapter*> adapters;
  return adapters;
}

ProbeLvAdapter* Known(double address) {
  for (ProbeLvAdapter* a : Adapters())
    if (reinterpret_cast<uintptr_t>(static_cast<ILvAdapter*>(a)) == static_cast<uintptr_t>(address)) return a;
  return nullptr;
}

qjsbind::NumberAddress NewLvAdapter(int count) {
  auto* a = new ProbeLvAdapter(count);
  Adapters().push_back(a);
  return qjsbind::NumberAddress{static_cast<ILvAdapter*>(a)};
}
// What an adapter saw: "<filled>/<distinct panels>/<observers>", or "" for an unknown address.
std::string AdapterStats(double address) {
  ProbeLvAdapter* a = Known(address);
  if (!a) return "";
  return std::to_string(a->Filled()) + "/" + std::to_string(a->DistinctPanels()) + "/" + std::to_string(a->Observers());
}
int SetAdapterCount(double address, int count) {
  ProbeLvAdapter* a = Known(address);
  if (!a) return 0;
  a->SetCount(count);
  return 1;
}
// The references the views hold on an adapter (the probe's own one not counted).
int AdapterRefs(double address) {
  ProbeLvAdapter* a = Known(address);
  if (!a) return -1;
  a->AddRef();
  return (int)a->Release() - 1;
}

// Gives back the probe's reference of every adapter it made (the views' own go with them).
void DropAdapters() {
  for (ProbeLvAdapter* a : Adapters()) a->Release();
  Adapters().clear();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "NewLvAdapter", &NewLvAdapter);
  qjsbind::ExportFunc(m, "AdapterStats", &AdapterStats);
  qjsbind::ExportFunc(m, "SetAdapterCount", &SetAdapterCount);
  qjsbind::ExportFunc(m, "AdapterRefs", &AdapterRefs);
  qjsbind::ExportFunc(m, "DropAdapters", &DropAdapters);
  return m->def();
}
