// A native script module for the tree adapter tests: a native tree adapter (the item store with
// its defaults, as a framework adapter would be) handed to script as an ITvAdapter object, and an
// observer that records what an adapter tells its views.
#include <kuvo4/kuvo4.h>

#include <string>

#include "qjsbind.h"
#include "templates/STreeAdapterBase.h"

using namespace KUVO;

namespace {

// `top` top-level items with `children` children each; an item's data is its place in the walk
// (0, 1, 2, ... in depth-first order).
ITvAdapter* NewStore(int top, int children) {
  auto* store = new STreeAdapterBase<int>();
  int n = 0;
  for (int i = 0; i < top; i++) {
    HSTREEITEM h = store->InsertItem(n++);
    for (int j = 0; j < children; j++) store->InsertItem(n++, h);
  }
  return store;  // its reference goes to the script
}

class Recorder : public TObjRefImpl<ITvDataSetObserver> {
 public:
  void onBranchChanged(HSTREEITEM h) override { Note("changed", h); }
  void onBranchInvalidated(HSTREEITEM h, BOOL p, BOOL c) override {
    Note("invalidated", h, " " + std::to_string(p) + " " + std::to_string(c));
  }
  void onBranchExpandedChanged(HSTREEITEM h, BOOL o, BOOL n) override {
    Note("expand", h, " " + std::to_string(o) + " " + std::to_string(n));
  }
  void onItemBeforeRemove(HSTREEITEM h) override { Note("remove", h); }
  std::string log;

 private:
  void Note(const char* what, HSTREEITEM h, const std::string& more = "") {
    if (!log.empty()) log += ",";
    log += what + std::string(" ") + (h == STVI_ROOT ? std::string("root") : std::to_string(h)) + more;
  }
};

Recorder* g_recorder = nullptr;
ITvAdapter* g_observed = nullptr;

// Records what `adapter` tells its views from now on (one adapter at a time).
void Observe(ITvAdapter* adapter) {
  if (!g_recorder) g_recorder = new Recorder();
  if (g_observed) {
    g_observed->unregisterDataSetObserver(g_recorder);
    g_observed->Release();
  }
  g_observed = adapter;
  if (adapter) {
    adapter->AddRef();
    adapter->registerDataSetObserver(g_recorder);
  }
}

// What was told since the last call, "," between notifications.
std::string Told() {
  std::string out = g_recorder ? g_recorder->log : std::string();
  if (g_recorder) g_recorder->log.clear();
  return out;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  qjsbind::Context* c = qjsbind::Context::From(ctx);
  qjsbind::Module* m = c ? c->NewModule(name) : nullptr;
  if (!m) return nullptr;
  qjsbind::ExportFunc(m, "NewStore", &NewStore, qjsbind::GivesRef());
  qjsbind::ExportFunc(m, "Observe", &Observe);
  qjsbind::ExportFunc(m, "Told", &Told);
  return m->def();
}
