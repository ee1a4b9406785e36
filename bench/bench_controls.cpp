// Adding 100,000 items from script to a list box (AddString) and to a tree control (InsertItem
// at the end of the top level), against the same inserts into a plain std::vector through one
// bound call each (the bound-call floor). Both sides run in one process, alternating round by
// round; the figures are nanoseconds per item.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kuvo4js.h"

using namespace KUVO;

namespace {

// The anchor: what a control keeps of an item, pushed into a vector.
struct VectorStore {
  // One stored entry: a copy of the text plus the numbers a control would keep.
  struct Item {
    std::string text;
    int image;
    int selImage;
    long data;
  };
  // Mirrors AddString. A null text is stored as empty, and the answer is the new item's index, so
  // the first Add answers 0.
  int Add(const char* text, int image, long data) {
    items.push_back(Item{text ? text : "", image, 0, data});
    return (int)items.size() - 1;
  }
  // Takes the tree's parent and insert-after arguments but ignores them and always appends. It
  // answers the new size, which is never zero, so the result stands where a non-null item handle
  // would.
  unsigned long Insert(const char* text, int image, int selImage, long data, unsigned long, unsigned long) {
    items.push_back(Item{text ? text : "", image, selImage, data});
    return items.size();
  }
  // Emptied between rounds, as the controls are with DeleteAll and RemoveAllItems, so each fill
  // starts from nothing.
  void Clear() { items.clear(); }
  std::vector<Item> items;
};

// Each fill loops in script, so the control and the vector pay the same interpreter loop around
// their calls. The tree fills append at the top level through STVI_ROOT and STVI_LAST, and the
// store receives the same constants.
const char kScript[] = R"JS(
import * as k from "kuvo4";
import { VectorStore } from "anchor";
globalThis.store = new VectorStore();
globalThis.fillList = (lb, n) => { for (let i = 0; i < n; i++) lb.AddString("item", i, i); };
globalThis.fillStore = (s, n) => { for (let i = 0; i < n; i++) s.Add("item", i, i); };
globalThis.fillTree = (tc, n) => {
  for (let i = 0; i < n; i++) tc.InsertItem("item", i, 0, i, k.STVI_ROOT, k.STVI_LAST);
};
globalThis.fillStoreTree = (s, n) => {
  for (let i = 0; i < n; i++) s.Insert("item", i, 0, i, k.STVI_ROOT, k.STVI_LAST);
};
)JS";

// Works on a copy and needs at least one sample. With an even count it takes the upper middle:
// sorted {1,2,3,4} gives 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Calls global `fn(target, n)` and answers nanoseconds per item.
double Run(qjsbind::Context* context, const qjsbind::Value& fn, const qjsbind::Value& target, int n) {
  JSContext* ctx = context->context();
  // argv borrows `target` without a new reference; JS_Call does not take its arguments, so only
  // the result is freed.
  JSValue argv[2] = {target.get(), JS_NewInt32(ctx, n)};
  auto t0 = std::chrono::steady_clock::now();
  JSValue r = JS_Call(ctx, fn.get(), JS_UNDEFINED, 2, argv);
  auto t1 = std::chrono::steady_clock::now();
  if (JS_IsException(r)) {
    context->DumpError();
    std::exit(1);
  }
  JS_FreeValue(ctx, r);
  // Wall time per item: 100,000 items filled in 5 ms give 50 ns.
  return std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
}

void Report(const char* what, const std::vector<double>& ours, const std::vector<double>& anchor) {
  std::printf("%s\n", what);
  std::printf("  control : min %7.1f ns  median %7.1f ns per item\n", *std::min_element(ours.begin(), ours.end()),
              Median(ours));
  std::printf("  vector  : min %7.1f ns  median %7.1f ns per item\n", *std::min_element(anchor.begin(), anchor.end()),
              Median(anchor));
  // Above 1 means the control is slower per item than the bare vector push.
  std::printf("  ratio of medians: %.2f (goal <= 1.5)\n", Median(ours) / Median(anchor));
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 9;

  // The "anchor" module is registered before the script runs, because kScript imports VectorStore
  // from it.
  IScriptFactory* factory = new SScriptFactory();
  IScriptModule* module = nullptr;
  if (factory->CreateScriptModule(&module) != S_OK || !module) return 1;
  auto* context = static_cast<qjsbind::Context*>(module->GetScriptEngine());
  JSContext* ctx = context->context();
  {
    qjsbind::Module* m = context->NewModule("anchor");
    qjsbind::JsClass<VectorStore> k(m, "VectorStore");
    k.NewClass();
    k.AddFunc("Add", &VectorStore::Add).AddFunc("Insert", &VectorStore::Insert);
    // A constructor taking no arguments, so `new VectorStore()` in script makes the one store.
    k.AddCtor<&qjsbind::constructor<VectorStore>>(0);
  }
  if (!module->executeScriptBuffer(kScript, sizeof kScript - 1)) {
    context->DumpError();
    return 1;
  }

  // Both controls are made by class name with no parent. Their interfaces are what the script
  // calls, so a failed QueryInterface ends with status 1.
  SWindow* listWnd = SWindow::CreateByClass(L"listbox");
  SWindow* treeWnd = SWindow::CreateByClass(L"treectrl");
  IListBox* lb = nullptr;
  ITreeCtrl* tc = nullptr;
  listWnd->QueryInterface(IID_IListBox, reinterpret_cast<IObjRef**>(&lb));
  treeWnd->QueryInterface(IID_ITreeCtrl, reinterpret_cast<IObjRef**>(&tc));
  if (!lb || !tc) return 1;
  {
    qjsbind::Value global(ctx, JS_GetGlobalObject(ctx));
    qjsbind::Value store = global.GetProperty("store");
    // The C++ object behind the script's store, read so that C can check its size and clear it
    // between fills.
    auto* vec =
        static_cast<qjsbind::JsProxy<VectorStore>*>(JS_GetOpaque(store.get(), qjsbind::JsClass<VectorStore>::Id()))
            ->ptr;
    qjsbind::Value list = qjsbind::NewValue(*context, lb), tree = qjsbind::NewValue(*context, tc);
    qjsbind::Value fillList = global.GetProperty("fillList"), fillStore = global.GetProperty("fillStore");
    qjsbind::Value fillTree = global.GetProperty("fillTree"), fillStoreTree = global.GetProperty("fillStoreTree");

    std::vector<double> listNs, listAnchor, treeNs, treeAnchor;
    // Each round fills the list then the vector, checks both counts, and empties them; the tree
    // and the vector follow the same order. A wrong count ends with status 1 before any report.
    for (int r = 0; r < rounds; r++) {
      listNs.push_back(Run(context, fillList, list, n));
      listAnchor.push_back(Run(context, fillStore, store, n));
      if (lb->GetCount() != n || (int)vec->items.size() != n) return 1;
      lb->DeleteAll();
      vec->Clear();
      treeNs.push_back(Run(context, fillTree, tree, n));
      treeAnchor.push_back(Run(context, fillStoreTree, store, n));
      // The tree side only checks that a root item exists; only the vector's size is counted.
      if (!tc->GetRootItem() || (int)vec->items.size() != n) return 1;
      tc->RemoveAllItems();
      vec->Clear();
    }
    std::printf("%d rounds of %d items, control and vector alternating\n", rounds, n);
    Report("list box AddString vs vector push through a bound call", listNs, listAnchor);
    Report("tree control InsertItem vs vector push through a bound call", treeNs, treeAnchor);
  }
  // The script values above were released at the closing brace, before the module goes, and the
  // interfaces are released before the windows are destroyed.
  lb->Release();
  tc->Release();
  listWnd->Destroy();
  treeWnd->Destroy();
  listWnd->Release();
  treeWnd->Release();
  module->Release();
  factory->Release();
  return 0;
}
