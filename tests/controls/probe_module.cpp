// A native script module for the control tests: list and tree adapters written in C++, as the framework's
// own adapters are, so the item views can be driven before script adapters exist. An adapter
// reaches script as the Number of its address, as a view's GetAdapter gives it.
#include <kuvo4/SItemPanel.h>
#include <kuvo4/kuvo4.h>

#include <map>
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
  // Drops the address mapping under the same IMcAdapter pointer that NewLvAdapter handed out. Then
  // it gives back the reference taken on each observer still registered.
  ~ProbeLvAdapter() override {
    qjsbind::ForgetAddress(static_cast<IMcAdapter*>(this));
    for (ILvDataSetObserver* o : m_observers) o->Release();
  }

  // Null is ignored. Each registration takes a reference, and registering the same observer twice
  // keeps two entries.
  void registerDataSetObserver(ILvDataSetObserver* observer) override {
    if (!observer) return;
    observer->AddRef();
    m_observers.push_back(observer);
  }
  // Removes only the first matching entry and releases its reference; an observer not in the list
  // is ignored.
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
  // Counts every fill and records the panel window, so 10 fills on 4 reused windows give Filled 10
  // and DistinctPanels 4. Position 3 gets "row 3".
  void getView(int position, IWindow* pItem, IXmlNode*) override {
    m_filled++;
    m_panels.insert(pItem);
    std::string text = "row " + std::to_string(position);
    pItem->SetWindowTextA(text.c_str());
  }
  int getItemViewType(int, DWORD) override { return 0; }
  int getViewTypeCount() override { return 1; }
  // Wants exactly the width and height it is offered.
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

  // Notifies over a copy of the list, so an observer that registers or unregisters inside
  // onDataSetChanged cannot break the loop. Every notification is made before SetCount returns.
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

// A tree of `top` top-level items with `children` children each (handles 1000 + n, in depth-first
// order), all collapsed. Each panel it fills gets the text "node <handle>".
class ProbeTvAdapter : public TObjRefImpl<ITvAdapter> {
 public:
  // Each top item is added before its children, so with top 2 and children 2, 1000 and 1003 are
  // top-level. 1001 and 1002 are children of 1000, and 1004 and 1005 are children of 1003.
  ProbeTvAdapter(int top, int children) {
    for (int i = 0; i < top; i++) {
      HSTREEITEM h = Add(STVI_ROOT);
      for (int c = 0; c < children; c++) Add(h);
    }
  }
  ~ProbeTvAdapter() override {
    qjsbind::ForgetAddress(static_cast<ITvAdapter*>(this));
    for (ITvDataSetObserver* o : m_observers) o->Release();
  }

  void registerDataSetObserver(ITvDataSetObserver* observer) override {
    if (!observer) return;
    observer->AddRef();
    m_observers.push_back(observer);
  }
  void unregisterDataSetObserver(ITvDataSetObserver* observer) override {
    for (size_t i = 0; i < m_observers.size(); i++)
      if (m_observers[i] == observer) {
        m_observers.erase(m_observers.begin() + i);
        observer->Release();
        return;
      }
  }
  ULONG_PTR GetItemDataByIndex(HSTREEITEM, DATA_INDEX) const override { return 0; }
  void SetItemDataByIndex(HSTREEITEM, DATA_INDEX, ULONG_PTR) override {}
  // A top-level item's parent is STVI_ROOT; an unknown handle gives 0.
  HSTREEITEM GetParentItem(HSTREEITEM h) const override {
    const Node* n = Find(h);
    return n ? n->parent : 0;
  }
  HSTREEITEM GetFirstChildItem(HSTREEITEM h) const override {
    const std::vector<HSTREEITEM>* c = Children(h);
    return c && !c->empty() ? c->front() : 0;
  }
  HSTREEITEM GetLastChildItem(HSTREEITEM h) const override {
    const std::vector<HSTREEITEM>* c = Children(h);
    return c && !c->empty() ? c->back() : 0;
  }
  HSTREEITEM GetPrevSiblingItem(HSTREEITEM h) const override { return Sibling(h, -1); }
  HSTREEITEM GetNextSiblingItem(HSTREEITEM h) const override { return Sibling(h, 1); }
  BOOL HasChildren(HSTREEITEM h) const override { return GetFirstChildItem(h) != 0; }
  // Walks up from the item and fails at the first collapsed ancestor below the root. A top-level
  // item is always visible, and an unknown handle never is.
  BOOL IsItemVisible(HSTREEITEM h) const override {
    const Node* n = Find(h);
    for (; n && n->parent != STVI_ROOT; n = Find(n->parent))
      if (!Find(n->parent)->expanded) return FALSE;
    return n != nullptr;
  }
  HSTREEITEM GetFirstVisibleItem() const override { return GetFirstChildItem(STVI_ROOT); }
  HSTREEITEM GetLastVisibleItem() const override { return 0; }
  // Starts from the child's parent, so an item is not its own descendant. It stops at the root, so
  // STVI_ROOT as hItem gives FALSE.
  BOOL IsDecendentItem(HSTREEITEM hItem, HSTREEITEM hChild) const override {
    for (HSTREEITEM p = GetParentItem(hChild); p && p != STVI_ROOT; p = GetParentItem(p))
      if (p == hItem) return TRUE;
    return FALSE;
  }
  HSTREEITEM GetPrevVisibleItem(HSTREEITEM) const override { return 0; }
  // Goes to the first child only when the item is expanded; otherwise it goes to the next sibling
  // of the item or of its nearest ancestor that has one. In the 2-by-2 tree, all collapsed, 1000
  // is followed by 1003. With 1000 expanded, 1002 climbs to 1000 and also gives 1003, and 1005
  // gives 0.
  HSTREEITEM GetNextVisibleItem(HSTREEITEM h) const override {
    const Node* n = Find(h);
    if (!n) return 0;
    if (n->expanded && !n->children.empty()) return n->children.front();
    for (HSTREEITEM x = h; x && x != STVI_ROOT; x = GetParentItem(x))
      if (HSTREEITEM next = Sibling(x, 1)) return next;
    return 0;
  }
  // TVC_TOGGLE flips the state, TVC_EXPAND expands and any other code collapses. An unchanged
  // state sends nothing; otherwise each observer gets the old and new state, over a copy of the
  // list.
  void ExpandItem(HSTREEITEM h, UINT uCode) override {
    Node* n = Find(h);
    if (!n) return;
    bool want = uCode == TVC_TOGGLE ? !n->expanded : uCode == TVC_EXPAND;
    if (want == n->expanded) return;
    n->expanded = want;
    std::vector<ITvDataSetObserver*> observers = m_observers;
    for (ITvDataSetObserver* o : observers) o->onBranchExpandedChanged(h, !want, want);
  }
  BOOL IsItemExpanded(HSTREEITEM h) const override {
    const Node* n = Find(h);
    return n && n->expanded;
  }
  void SetItemExpanded(HSTREEITEM h, BOOL bExpanded) override { ExpandItem(h, bExpanded ? TVC_EXPAND : TVC_COLLAPSE); }
  void getView(HSTREEITEM h, IWindow* pItem, IXmlNode*) override {
    std::string text = "node " + std::to_string(h);
    pItem->SetWindowTextA(text.c_str());
  }
  int getViewType(HSTREEITEM) const override { return 0; }
  int getViewTypeCount() const override { return 1; }
  void getViewDesiredSize(tagSIZE* ret, HSTREEITEM, IWindow*, int wid, int hei) override {
    if (ret) *ret = tagSIZE{wid, hei};
  }
  BOOL isViewWidthMatchParent() const override { return TRUE; }
  void InitByTemplate(IXmlNode*) override {}
  HRESULT QueryInterface(REFGUID, IObjRef**) override { return E_NOINTERFACE; }

 private:
  struct Node {
    HSTREEITEM parent;
    bool expanded = false;
    std::vector<HSTREEITEM> children;
  };
  // The handle is 1000 plus the node count before the insert, so handles are dense and distinct.
  // The parent must already be a node or be STVI_ROOT, whose children live in m_top.
  HSTREEITEM Add(HSTREEITEM parent) {
    HSTREEITEM h = 1000 + m_nodes.size();
    m_nodes.emplace(h, Node{parent});
    (parent == STVI_ROOT ? m_top : m_nodes[parent].children).push_back(h);
    return h;
  }
  const Node* Find(HSTREEITEM h) const {
    auto it = m_nodes.find(h);
    return it == m_nodes.end() ? nullptr : &it->second;
  }
  Node* Find(HSTREEITEM h) {
    auto it = m_nodes.find(h);
    return it == m_nodes.end() ? nullptr : &it->second;
  }
  const std::vector<HSTREEITEM>* Children(HSTREEITEM h) const {
    if (h == STVI_ROOT) return &m_top;
    const Node* n = Find(h);
    return n ? &n->children : nullptr;
  }
  // Finds the item's index in its parent's list and steps by -1 or 1. Stepping off either end, or
  // an unknown handle, gives 0.
  HSTREEITEM Sibling(HSTREEITEM h, int step) const {
    const Node* n = Find(h);
    const std::vector<HSTREEITEM>* list = n ? Children(n->parent) : nullptr;
    if (!list) return 0;
    for (size_t i = 0; i < list->size(); i++)
      if ((*list)[i] == h) {
        long j = (long)i + step;
        return j >= 0 && j < (long)list->size() ? (*list)[j] : 0;
      }
    return 0;
  }

  std::map<HSTREEITEM, Node> m_nodes;
  std::vector<HSTREEITEM> m_top;
  std::vector<ITvDataSetObserver*> m_observers;
};

// Tree adapters are kept until DropAdapters, like the list ones, so their addresses stay valid.
std::vector<ProbeTvAdapter*>& TreeAdapters() {
  static std::vector<ProbeTvAdapter*> adapters;
  return adapters;
}

// The probe's own reference is the one DropAdapters gives back; script gets only the address.
qjsbind::NumberAddress NewTvAdapter(int top, int children) {
  auto* a = new ProbeTvAdapter(top, children);
  TreeAdapters().push_back(a);
  return qjsbind::NumberAddress{static_cast<ITvAdapter*>(a), "ITvAdapter"};
}

// The probe keeps every adapter it made until DropAdapters, so an address stays valid.
std::vector<ProbeLvAdapter*>& Adapters() {
  static std::vector<ProbeLvAdapter*> adapters;
  return adapters;
}

// Compares the Number with the IMcAdapter pointer, the cast NewLvAdapter exports. A tree adapter's
// address or a made-up number gives nullptr.
ProbeLvAdapter* Known(double address) {
  for (ProbeLvAdapter* a : Adapters())
    if (reinterpret_cast<uintptr_t>(static_cast<IMcAdapter*>(a)) == static_cast<uintptr_t>(address)) return a;
  return nullptr;
}

qjsbind::NumberAddress NewLvAdapter(int count) {
  auto* a = new ProbeLvAdapter(count);
  Adapters().push_back(a);
  return qjsbind::NumberAddress{static_cast<IMcAdapter*>(a), "IMcAdapter", "ILvAdapter"};
}
// What an adapter saw: "<filled>/<distinct panels>/<observers>", or "" for an unknown address.
std::string AdapterStats(double address) {
  // For example, 5 fills on 3 panels with 1 observer give "5/3/1".
  ProbeLvAdapter* a = Known(address);
  if (!a) return "";
  return std::to_string(a->Filled()) + "/" + std::to_string(a->DistinctPanels()) + "/" + std::to_string(a->Observers());
}
int SetAdapterCount(double address, int count) {
  // Returns 1 after the observers have been told of the new count, and 0 for an unknown address.
  ProbeLvAdapter* a = Known(address);
  if (!a) return 0;
  a->SetCount(count);
  return 1;
}
// The references the views hold on an adapter (the probe's own one not counted).
int AdapterRefs(double address) {
  ProbeLvAdapter* a = Known(address);
  if (!a) return -1;
  // Release returns the count left, which after the AddRef equals the count before the call. A
  // result of 3, less the probe's own, gives 2 view references.
  a->AddRef();
  return (int)a->Release() - 1;
}

// Gives back the probe's reference of every adapter it made (the views' own go with them).
void DropAdapters() {
  for (ProbeLvAdapter* a : Adapters()) a->Release();
  // Clearing the lists makes every earlier address unknown to Known, so AdapterStats,
  // SetAdapterCount and AdapterRefs then give "", 0 and -1.
  Adapters().clear();
  for (ProbeTvAdapter* a : TreeAdapters()) a->Release();
  TreeAdapters().clear();
}

// The pool name of the skin an item panel shows its item on: "" for none, "no panel" for a
// window that is no item panel.
std::string PanelSkin(IWindow* window) {
  SItemPanel* panel = ItemPanelFromWindow(window);
  if (!panel) return "no panel";
  ISkinObj* skin = ItemPanelSkin(panel);
  // The converted text is copied into the returned std::string before its temporary ends with the
  // full expression.
  return skin ? SStrCpCvt::CvtW2A(SStringW(skin->GetName()), CP_UTF8).c_str() : "";
}

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  // With no qjsbind Context or no module made, this returns null and the import fails. Each
  // function is exported under its C++ name.
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "NewLvAdapter", &NewLvAdapter);
  qjsbind::ExportFunc(m, "NewTvAdapter", &NewTvAdapter);
  qjsbind::ExportFunc(m, "AdapterStats", &AdapterStats);
  qjsbind::ExportFunc(m, "SetAdapterCount", &SetAdapterCount);
  qjsbind::ExportFunc(m, "AdapterRefs", &AdapterRefs);
  qjsbind::ExportFunc(m, "DropAdapters", &DropAdapters);
  qjsbind::ExportFunc(m, "PanelSkin", &PanelSkin);
  return m->def();
}
