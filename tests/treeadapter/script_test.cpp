// The script tree adapter through the real launcher: the item store from script (insert orders,
// walks, expansion, removal), the notifications its views hear, a tree view that asks only for the
// items it shows and follows expansion and changes, clicks that select, the view callbacks and
// their result conversions, the ITvAdapter class over script and native adapters, refused handles
// and arguments, and the adapter's life when its script object goes while a view still shows it.
#include <gtest/gtest.h>

#include "fixture.h"

using app1::ExpectClean;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;
using treeadapter::Fixture;

namespace {

// Insert orders trace as: 2 goes in first, 1 before it at STVI_FIRST, 4 at STVI_LAST, 3 after n2
// and 5 after the last item n4, so siblings read 1,2,3,4,5 forward and 5,4,3,2,1 back. Handles
// come back as BigInts, and a parent handle equals k.STVI_ROOT only with ==, so the two differ in
// type. An insert-after handle that is no child of the parent, is missing or is the root, or a
// made-up parent, gives 0n rather than throwing.
TEST(TreeAdapter, StoreFromScript) {
  // IsItemExpended is true only when slot 4 holds 1, while IsItemExpanded returns the slot as
  // stored, so after SetItemExpanded(c2, 2) they read 2 and false. The visible walk still descends
  // into c2 with a 2 there, which is why expanding n3 shows 3,31,32,321. SetItemData keeps the low
  // 32 bits of a BigInt: 2n ** 32n + 31n reads back as 31.
  Install inst;
  // Removed, made-up and zero handles fail by method kind: store methods throw a TypeError naming
  // "an item of this adapter", while interface methods answer 0. DeleteAllItems keeps the root's
  // own slot 3 value, and a second adapter's handle is refused like a removed one.
  RunResult r = RunChecks(inst, R"JS(
    const a = new k.STvAdapter();
    ok("an ITvAdapter", a instanceof k.STvAdapter && typeof a.GetFirstVisibleItem === "function");
    eq("empty", a.GetChildItem(k.STVI_ROOT, 1), 0n);
    const n2 = a.InsertItem(2, k.STVI_ROOT, k.STVI_FIRST);
    ok("a handle is a BigInt", typeof n2 === "bigint" && n2 !== 0n);
    eq("first and last", [a.GetChildItem(k.STVI_ROOT, 1), a.GetChildItem(k.STVI_ROOT, 0)].join(), [n2, n2].join());
    ok("parent of a top-level item: STVI_ROOT, loosely", a.GetParentItem(n2) == k.STVI_ROOT);
    ok("not strictly", a.GetParentItem(n2) !== k.STVI_ROOT);
    eq("parent of the root", a.GetParentItem(k.STVI_ROOT), 0n);
    const n1 = a.InsertItem(1, k.STVI_ROOT, k.STVI_FIRST);
    const n4 = a.InsertItem(4, k.STVI_ROOT, k.STVI_LAST);
    const n3 = a.InsertItem(3, Number(k.STVI_ROOT), n2);  // after a middle item
    const n5 = a.InsertItem(5, k.STVI_ROOT, Number(n4));  // after the last: appended
    const walk = (from, next) => { const out = []; for (let h = from; h; h = next(h)) out.push(a.GetItemData(h)); return out.join(); };
    eq("siblings forward", walk(a.GetChildItem(k.STVI_ROOT, 1), h => a.GetNextSibling(h)), "1,2,3,4,5");
    eq("siblings back", walk(a.GetChildItem(k.STVI_ROOT, 0), h => a.GetPrevSibling(h)), "5,4,3,2,1");
    eq("not a child of the parent", a.InsertItem(9, n1, n2), 0n);
    eq("insert-after missing", a.InsertItem(9), 0n);
    eq("insert-after the root", a.InsertItem(9, k.STVI_ROOT, k.STVI_ROOT), 0n);
    eq("a made-up parent", a.InsertItem(9, 12345n, k.STVI_LAST), 0n);
    const c1 = a.InsertItem(31, n3, k.STVI_LAST), c2 = a.InsertItem(32, n3, k.STVI_LAST);
    const g1 = a.InsertItem(321, c2, k.STVI_LAST);
    eq("data and change", (a.SetItemData(c1, -7), a.GetItemData(c1)), -7);
    eq("a BigInt data: low 32 bits", (a.SetItemData(c1, 2n ** 32n + 31n), a.GetItemData(c1)), 31);
    // Expansion by slot 4, the two spellings and the interface's.
    eq("new items are collapsed", [a.IsItemExpended(c2), a.IsItemExpanded(c2)].join(), "false,0");
    a.SetItemExpended(c2, true);
    eq("expended", [a.IsItemExpended(c2), a.GetItemDataByIndex(c2, 4)].join(), "true,1");
    a.SetItemExpanded(c2, 2);
    eq("a 2 is expanded but not expended", [a.IsItemExpanded(c2), a.IsItemExpended(c2)].join(), "2,false");
    eq("the root is always expended", a.IsItemExpended(k.STVI_ROOT), true);
    // Visible order: collapsed branches hide their subtrees.
    const visible = () => walk(a.GetFirstVisibleItem(), h => a.GetNextVisibleItem(h));
    eq("top level only", visible(), "1,2,3,4,5");
    a.ExpandItem(n3, k.TVC_EXPAND);
    eq("expanded", visible(), "1,2,3,31,32,321,4,5");
    eq("last visible", a.GetItemData(a.GetLastVisibleItem()), 5);
    eq("prev visible is the sibling itself", a.GetPrevVisibleItem(n4), n3);
    eq("visible below", [a.IsItemVisible(g1), a.HasChildren(n3), a.HasChildren(n4)].join(), "1,1,0");
    a.ExpandItem(n3, k.TVC_TOGGLE);
    eq("collapsed again", visible(), "1,2,3,4,5");
    eq("hidden below", a.IsItemVisible(g1), 0);
    // Removal: a subtree goes, its handles are refused from then on.
    a.DeleteItem(n3);
    eq("removed with its children", walk(a.GetChildItem(k.STVI_ROOT, 1), h => a.GetNextSibling(h)), "1,2,4,5");
    for (const [name, h] of [["item", n3], ["child", c1], ["grandchild", g1], ["made up", 4096n], ["zero", 0]]) {
      throwsType(name + ": data", () => a.GetItemData(h), "an item of this adapter");
      throwsType(name + ": parent", () => a.GetParentItem(h));
      throwsType(name + ": sibling", () => a.GetNextSibling(h));
      throwsType(name + ": delete", () => a.DeleteItem(h, 1));
      throwsType(name + ": expand", () => a.ExpandItem(h, k.TVC_EXPAND));
      throwsType(name + ": notify", () => a.notifyBranchChanged(h));
      if (h !== 0) eq(name + ": as a parent", a.InsertItem(1, h, k.STVI_LAST), 0n);
      eq(name + ": the interface answers 0", [a.GetFirstChildItem(h), a.GetItemDataByIndex(h, 4), a.IsItemVisible(h)].join(), "0,0,0");
    }
    throwsType("the root has no data", () => a.GetItemData(k.STVI_ROOT));
    throwsType("the root has no siblings", () => a.GetPrevSibling(k.STVI_ROOT));
    // The root's own user data survives emptying the tree.
    a.SetItemDataByIndex(k.STVI_ROOT, 3, 2n ** 63n);
    a.DeleteAllItems();
    eq("empty again", a.GetFirstVisibleItem(), 0n);
    eq("root data kept", a.GetItemDataByIndex(k.STVI_ROOT, 3), 2n ** 63n);
    throwsType("a handle of the old tree", () => a.GetItemData(n1));
    // Handles belong to their own adapter.
    const b = new k.STvAdapter();
    const other = b.InsertItem(1, k.STVI_ROOT, k.STVI_LAST);
    throwsType("a handle of another adapter", () => a.GetItemData(other));
    eq("...and not a parent here", a.InsertItem(1, other, k.STVI_LAST), 0n);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// probe.Observe registers the native recorder on the script adapter and probe.Told returns and
// clears its log, so each case clears first and compares only what its own call produced.
// Inserting, SetItemExpended and a delete without the notice flag stay silent.
TEST(TreeAdapter, NotificationsReachObservers) {
  Install inst;
  // ExpandItem reports old and new state only on a change: expanding top gives 0 1, again gives
  // nothing, toggling gives 1 0, code 9 nothing; on the root each of the two calls reports 1 0.
  // notifyBranchInvalidated turns flags into truth values ("x" to 1, null to 0) while
  // notifyBranchExpandChanged passes 5 and -1 through. A delete with notice reports the removal,
  // then a change of the parent, here the root.
  RunResult r = RunChecks(inst, R"JS(
    const a = new k.STvAdapter();
    const top = a.InsertItem(1, k.STVI_ROOT, k.STVI_LAST), child = a.InsertItem(2, top, k.STVI_LAST);
    probe.Observe(a);
    eq("inserting tells nobody", (a.InsertItem(3, top, k.STVI_LAST), probe.Told()), "");
    const cases = [
      ["changed", () => a.notifyBranchChanged(top), "changed " + top],
      ["changed root", () => a.notifyBranchChanged(k.STVI_ROOT), "changed root"],
      ["invalidated", () => a.notifyBranchInvalidated(top, 1, 0), "invalidated " + top + " 1 0"],
      ["invalidated flags as truth", () => a.notifyBranchInvalidated(top, "x", null), "invalidated " + top + " 1 0"],
      ["expand changed as given", () => a.notifyBranchExpandChanged(top, 5, -1), "expand " + top + " 5 -1"],
      ["expand", () => a.ExpandItem(top, k.TVC_EXPAND), "expand " + top + " 0 1"],
      ["expand again: nothing", () => a.ExpandItem(top, k.TVC_EXPAND), ""],
      ["toggle", () => a.ExpandItem(top, k.TVC_TOGGLE), "expand " + top + " 1 0"],
      ["unknown code", () => a.ExpandItem(top, 9), ""],
      ["SetItemExpended tells nobody", () => a.SetItemExpended(top, true), ""],
      ["root collapse, every time", () => { a.ExpandItem(k.STVI_ROOT, 1); a.ExpandItem(k.STVI_ROOT, 3); },
       "expand root 1 0,expand root 1 0"],
      ["delete quietly by default", () => a.DeleteItem(child), ""],
      ["delete with notice", () => a.DeleteItem(top, 1), "remove " + top + ",changed root"],
      ["delete all", () => a.DeleteAllItems(), "remove root,changed root"],
    ];
    for (const [name, fn, want] of cases) {
      probe.Told();
      fn();
      eq(name, probe.Told(), want);
    }
    probe.Observe(0);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The first view is 100 pixels high with 20-pixel rows, so row(view, y) at y = 5, 25, 45, 65, 85
// reads rows 0 to 4. Of the 110,000 items (top-level data i * 100, children i * 100 + j),
// attaching asks onGetView only for the five shown top-level items, 0 to 400, and
// onGetItemViewType between 5 and 49 times.
TEST(TreeAdapter, ViewAsksOnlyForShownItems) {
  // Expanding tops[0] puts its children 1 to 4 on screen, so the asked list must hold 1 and never
  // 500, the sixth top-level item. An item inserted at STVI_FIRST shows only after
  // notifyBranchChanged(STVI_ROOT); until then row 0 still reads n0. The click at y = 25 then
  // lands on row 1, which is tops[0] once -100 is first.
  Install inst;
  // Deleting tops[0] with notice clears the selection, and its handle cannot be selected again.
  // After tops[1] goes too, item 7 inserted after first sits between n-100 and n200. The second
  // view's layout has no template, so attaching it by the adapter's number hands onInitByTemplate
  // a 0, making the list template,0.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const view = tv(host, "tv"), w = host.FindIChildByName("tv");
    const a = new k.STvAdapter();
    // 10,000 top-level items with ten children each.
    const tops = [];
    for (let i = 0; i < 10000; i++) {
      const h = a.InsertItem(i * 100, k.STVI_ROOT, k.STVI_LAST);
      tops.push(h);
      for (let j = 1; j <= 10; j++) a.InsertItem(i * 100 + j, h, k.STVI_LAST);
    }
    let asked = [], types = 0, templates = [], nodes = new Set();
    const nameOf = (node) => node === 0 ? 0 : node.Name();
    a.onInitByTemplate = (node) => templates.push(nameOf(node));
    a.onGetItemViewType = (h) => { types++; return 0; };
    a.onGetView = function (h, wnd, node) {
      ok("this is the adapter", this === a);
      ok("an item handle", typeof h === "bigint");
      nodes.add(nameOf(node));
      asked.push(a.GetItemData(h));
      wnd.SetWindowText("n" + a.GetItemData(h));
    };
    eq("attached", view.SetAdapter(a), 1);
    eq("the view gives its number", typeof view.GetAdapter(), "number");
    eq("template handed over once", templates.join(), "template");
    eq("and with each item", [...nodes].join(), "template");
    eq("a screenful asked", asked.join(), "0,100,200,300,400");
    ok("view types asked for shown rows only", types >= 5 && types < 50);
    eq("rows", [5, 25, 45, 65, 85].map(y => row(view, y)).join(), "n0,n100,n200,n300,n400");
    // Expansion from the adapter: the view follows and asks for the new rows only.
    asked = [];
    a.ExpandItem(tops[0], k.TVC_EXPAND);
    eq("children shown", [5, 25, 45, 65, 85].map(y => row(view, y)).join(), "n0,n1,n2,n3,n4");
    ok("only the shown rows asked again", asked.length <= 5 && asked.indexOf(1) >= 0 && asked.indexOf(500) < 0);
    asked = [];
    a.ExpandItem(tops[0], k.TVC_COLLAPSE);
    eq("collapsed", [5, 25, 45].map(y => row(view, y)).join(), "n0,n100,n200");
    ok("collapse asks for a screenful at most", asked.length <= 5);
    // Scrolling: the next rows, asked once each.
    asked = [];
    wheel(host, 50, 50, -120);
    ok("scrolled", view.GetScrollPos(1) > 0);
    ok("scrolling asks for a few rows", asked.length > 0 && asked.length <= 5);
    view.EnsureVisible(tops[0]);
    eq("back at the top", view.GetScrollPos(1), 0);
    // A change the script tells: a new first item shows.
    const first = a.InsertItem(-100, k.STVI_ROOT, k.STVI_FIRST);
    eq("not told yet", row(view, 5), "n0");
    a.notifyBranchChanged(k.STVI_ROOT);
    eq("told", row(view, 5), "n-100");
    // A click selects the item under it and raises the view's events.
    const log = [];
    slot(w, k.EVT_TV_SELCHANGING, e => { log.push("changing " + k.toEventTVSelChanging(e).hNewSel); });
    slot(w, k.EVT_TV_SELCHANGED, e => { log.push("changed " + k.toEventTVSelChanged(e).hNewSel); });
    click(host, 50, 25);
    eq("selected", view.GetSel(), tops[0]);
    eq("events", log.join(), "changing " + tops[0] + ",changed " + tops[0]);
    eq("a made-up handle is not selected", (view.SetSel(4096n, 1), view.GetSel()), tops[0]);
    // Removing the selected item with notice drops the selection.
    a.DeleteItem(tops[0], 1);
    eq("selection gone with its item", view.GetSel(), 0n);
    eq("rows after removal", [5, 25].map(y => row(view, y)).join(), "n-100,n100");
    eq("a removed handle is not selected", (view.SetSel(tops[0], 1), view.GetSel()), 0n);
    // A new item in the place of a removed one (its handle may well be the old one's) is asked for.
    a.DeleteItem(tops[1], 1);
    const again = a.InsertItem(7, k.STVI_ROOT, first);
    a.notifyBranchChanged(k.STVI_ROOT);
    eq("the new item's row", [5, 25, 45].map(y => row(view, y)).join(), "n-100,n7,n200");
    view.EnsureVisible(first);
    // Two views share the adapter; each lets go of it.
    const view2 = tv(host, "tv2");
    eq("second view", view2.SetAdapter(view.GetAdapter()), 1);
    eq("the adapter's number", view2.GetAdapter(), view.GetAdapter());
    eq("a view without a template hands 0", templates.join(), "template,0");
    view2.SetAdapter(0);
    view.SetAdapter(0);
    eq("rows gone", row(view, 5), 0);
    for (const v of [view, view2]) v.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// A callback property holding a non-function reads back but is ignored, so the defaults 0, 1 and 0
// stand, as with 5 below. onGetItemViewType takes Numbers truncated (2.9 gives 2) and gives 0 for
// a BigInt or string; onGetViewTypeCount converts, keeping the low 32 bits (2n ** 32n + 4n gives
// 4) and reading "3" as 3; onIsViewWidthMatchParent uses truthiness, so {} gives 1 and "" 0. A
// throwing callback or conversion yields 0.
TEST(TreeAdapter, ViewCallbackResults) {
  // Callback arguments arrive converted: a Number handle becomes the BigInt equal to h, and a null
  // or undefined window or node arrives as 0. this is cbHandler when that is an object, otherwise
  // the adapter's own object, also for the number 7. getViewDesiredSize overwrites the given 5 x 6
  // with 0 x 0 when there is no item panel.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const a = new k.STvAdapter();
    const h = a.InsertItem(1, k.STVI_ROOT, k.STVI_LAST);
    eq("defaults", [a.getViewType(h), a.getViewTypeCount(), a.isViewWidthMatchParent()].join(), "0,1,0");
    a.getView(h, 0, 0);
    a.InitByTemplate(0);
    const boom = () => { throw new Error("boom"); };
    const throwingValue = { valueOf() { throw new Error("valueOf boom"); } };
    const cases = [
      ["onGetItemViewType", () => 2.9, () => a.getViewType(h), 2],
      ["onGetItemViewType", () => 3, () => a.getViewType(h), 3],
      ["onGetItemViewType", () => 2n, () => a.getViewType(h), 0],
      ["onGetItemViewType", () => "2", () => a.getViewType(h), 0],
      ["onGetItemViewType", boom, () => a.getViewType(h), 0],
      ["onGetItemViewType", 5, () => a.getViewType(h), 0],
      ["onGetViewTypeCount", () => 3n, () => a.getViewTypeCount(), 3],
      ["onGetViewTypeCount", () => 2n ** 32n + 4n, () => a.getViewTypeCount(), 4],
      ["onGetViewTypeCount", () => "3", () => a.getViewTypeCount(), 3],
      ["onGetViewTypeCount", () => undefined, () => a.getViewTypeCount(), 0],
      ["onGetViewTypeCount", boom, () => a.getViewTypeCount(), 0],
      ["onGetViewTypeCount", () => throwingValue, () => a.getViewTypeCount(), 0],
      ["onGetViewTypeCount", 5, () => a.getViewTypeCount(), 1],
      ["onIsViewWidthMatchParent", () => 1, () => a.isViewWidthMatchParent(), 1],
      ["onIsViewWidthMatchParent", () => ({}), () => a.isViewWidthMatchParent(), 1],
      ["onIsViewWidthMatchParent", () => 0, () => a.isViewWidthMatchParent(), 0],
      ["onIsViewWidthMatchParent", () => "", () => a.isViewWidthMatchParent(), 0],
      ["onIsViewWidthMatchParent", () => undefined, () => a.isViewWidthMatchParent(), 0],
      ["onIsViewWidthMatchParent", boom, () => a.isViewWidthMatchParent(), 0],
      ["onGetView", boom, () => a.getView(h, 0, 0), undefined],
      ["onInitByTemplate", boom, () => a.InitByTemplate(0), undefined],
    ];
    for (const [prop, value, call, want] of cases) {
      a[prop] = value;
      eq(prop + " " + value, call(), want);
      if (typeof value !== "function") eq(prop + " reads back", a[prop], value);
      a[prop] = undefined;
    }
    // The arguments: the item as a BigInt, a null window or node as 0.
    let got = [];
    a.onGetView = (item, wnd, node) => { got = [typeof item, item === h, wnd, node]; };
    a.getView(Number(h), null, undefined);
    eq("view arguments", got.join(), "bigint,true,0,0");
    a.onGetItemViewType = (item) => { got = [item === h]; return 1; };
    a.getViewType(h);
    eq("type argument", got.join(), "true");
    // this: cbHandler when it is an object, else the adapter's own object.
    let self = null;
    a.onGetViewTypeCount = function () { self = this; return 1; };
    a.getViewTypeCount();
    ok("own object", self === a);
    const handler = {};
    a.cbHandler = handler;
    a.getViewTypeCount();
    ok("cbHandler", self === handler);
    a.cbHandler = 7;
    a.getViewTypeCount();
    ok("a number cbHandler: own object again", self === a);
    // A subclass instance is its own adapter's object; arguments to the constructor are ignored.
    class MyTree extends k.STvAdapter {
      constructor() { super(1, 2, 3); this.onGetViewTypeCount = function () { self = this; return 9; }; }
    }
    const m = new MyTree();
    eq("subclass callback", m.getViewTypeCount(), 9);
    ok("subclass this", self === m && m instanceof MyTree);
    // The desired size: only an item panel has one.
    const sz = new k.CSize(5, 6);
    a.getViewDesiredSize(sz, h, 0, 100, 20);
    eq("no item panel: 0 x 0", [sz.cx, sz.cy].join(), "0,0");
    eq("no such interface", a.QueryInterface(new ArrayBuffer(16), []), -2147467262);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
  // Each throwing callback is written out once.
  EXPECT_EQ(r.Count("Error: boom"), 5) << r.err;
  // Five cases use boom, one per callback kind, hence 5; "valueOf boom" is not matched by "Error:
  // boom", so the two counts stay apart.
  EXPECT_EQ(r.Count("valueOf boom"), 1) << r.err;
}

// probe.NewStore(2, 2) numbers items depth-first, so the top-level items hold 0 and 3 and their
// children 1, 2 and 4, 5. The wrapper offers only interface methods; slot 4 reads as a BigInt, 1n
// after expanding, and slot 6 keeps a full 64-bit value for a Number handle too.
TEST(TreeAdapter, InterfaceClassOverNativeAdapter) {
  // Reference trace: the script holds the store's one reference and the attached view adds one, so
  // AddRef returns 3n. After that Release and the view's detach, the script's Release returns 0n
  // and later calls throw "no this pointer exist".
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const view = tv(host, "tv");
    // Two top-level items (data 0 and 3) with two children each.
    const a = probe.NewStore(2, 2);
    ok("an ITvAdapter object", typeof a === "object" && typeof a.GetFirstChildItem === "function");
    ok("no store methods", a.InsertItem === undefined && a.IsDecendentItem === undefined);
    const t0 = a.GetFirstVisibleItem(), t1 = a.GetNextSiblingItem(t0);
    eq("top level", [a.GetParentItem(t0) == k.STVI_ROOT, a.GetLastChildItem(k.STVI_ROOT) === t1].join(), "true,true");
    const kids = [a.GetFirstChildItem(t0), a.GetLastChildItem(t0)];
    eq("collapsed", [a.IsItemExpanded(t0), a.IsItemVisible(kids[0]), a.GetNextVisibleItem(t0) === t1].join(), "0,0,true");
    a.ExpandItem(t0, k.TVC_EXPAND);
    eq("expanded by slot 4", a.GetItemDataByIndex(t0, 4), 1n);
    eq("visible order", [a.GetNextVisibleItem(t0) === kids[0], a.GetNextVisibleItem(kids[1]) === t1].join(), "true,true");
    a.SetItemDataByIndex(kids[0], 6, 2n ** 64n - 1n);
    eq("64-bit user data", a.GetItemDataByIndex(kids[0], 6), 2n ** 64n - 1n);
    eq("a Number handle", a.GetItemDataByIndex(Number(kids[0]), 6), 2n ** 64n - 1n);
    eq("native defaults", [a.getViewTypeCount(), a.getViewType(t0), a.isViewWidthMatchParent()].join(), "1,0,0");
    eq("no such interface", a.QueryInterface(new ArrayBuffer(16), []), -2147467262);
    eq("shown by a view", view.SetAdapter(a), 1);
    eq("a wrapper takes no reference", a.AddRef(), 3n);
    a.Release();
    view.SetAdapter(0);
    eq("the script's reference is the last", a.Release(), 0n);
    throwsType("gone", () => a.GetFirstVisibleItem(), "no this pointer exist");
    view.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Refused arguments: wrong `this`, hostile values, slot indexes, pointers that are not the kind.
TEST(TreeAdapter, BadInput) {
  // Store methods, interface methods (on the prototype above STvAdapter's) and property setters
  // all throw for a this that is undefined, a number, a plain object, a view, a host or a CSize.
  // Negative, NaN, 2 ** 53, 64-bit, string, STVI_FIRST and offset handles throw from store methods
  // but give 0n from interface methods.
  Install inst;
  // A RangeError from a value's valueOf passes out of SetItemData and the item keeps its data 1.
  // Slots -1, 7 and 2 ** 31 throw a RangeError on reading and writing. Pointer arguments are
  // checked by class: numbers, a CRect for a size, a CSize for a window or a window for a node
  // throw, while 0 passes as no observer.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const view = tv(host, "tv");
    const a = new k.STvAdapter();
    const h = a.InsertItem(1, k.STVI_ROOT, k.STVI_LAST);
    const ITv = Object.getPrototypeOf(k.STvAdapter.prototype);
    for (const self of [undefined, 5, {}, view, host, new k.CSize(1, 1)]) {
      throwsType("store method on " + self, () => k.STvAdapter.prototype.InsertItem.call(self, 1, 0, 0), "no this pointer exist");
      throwsType("interface method on " + self, () => ITv.GetFirstVisibleItem.call(self), "no this pointer exist");
      throwsType("property on " + self, () => Object.getOwnPropertyDescriptor(k.STvAdapter.prototype, "onGetView").set.call(self, 1),
                 "no this pointer exist");
    }
    const handles = [-1, NaN, 2 ** 53, 2n ** 64n - 1n, "abc", k.STVI_FIRST, Number(h) + 8];
    for (const x of handles) {
      throwsType("handle " + String(x), () => a.GetItemData(x), "an item of this adapter");
      eq("interface handle " + String(x), a.GetNextVisibleItem(x), 0n);
    }
    for (const x of [{}, [], Symbol("s"), () => 1]) {
      let threw = false;
      try { a.GetItemData(x); } catch (e) { threw = true; }
      ok("object handle refused", threw);
    }
    const throwing = { valueOf() { throw new RangeError("no number"); } };
    let caught = null;
    try { a.SetItemData(h, throwing); } catch (e) { caught = e; }
    ok("a throwing conversion reaches the script", caught instanceof RangeError);
    eq("data untouched", a.GetItemData(h), 1);
    for (const slot of [-1, 7, 2 ** 31]) {
      let e = null;
      try { a.GetItemDataByIndex(h, slot); } catch (x) { e = x; }
      ok("slot " + slot + " refused", e instanceof RangeError);
      e = null;
      try { a.SetItemDataByIndex(h, slot, 1); } catch (x) { e = x; }
      ok("slot " + slot + " not written", e instanceof RangeError);
    }
    throwsType("observer from a number", () => a.registerDataSetObserver(4096));
    a.registerDataSetObserver(0);
    a.unregisterDataSetObserver(0);
    throwsType("size from a number", () => a.getViewDesiredSize(4096, h, 0, 1, 1));
    throwsType("size from a rectangle", () => a.getViewDesiredSize(new k.CRect(), h, 0, 1, 1));
    throwsType("window from a number", () => a.getView(h, 4096, 0));
    throwsType("window from another class", () => a.getView(h, new k.CSize(), 0));
    throwsType("node from a window", () => a.InitByTemplate(host.FindIChildByName("tv")));
    eq("identifier from a number: the zero one", a.QueryInterface(4096, []), -2147467262);
    eq("identifier too short: the zero one", a.QueryInterface(new ArrayBuffer(8), []), -2147467262);
    throwsType("out place from a number", () => a.QueryInterface(new ArrayBuffer(16), 4096));
    throwsType("a view given a plain object", () => view.SetAdapter({}));
    throwsType("a view given a size", () => view.SetAdapter(new k.CSize()));
    eq("nothing attached", view.GetAdapter(), 0);
    view.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The script object goes while a view still shows the adapter: the adapter lives on for the view,
// answers with its defaults and calls no script; extra Releases never free it.
TEST(TreeAdapter, ViewOutlivesScriptObject) {
  // With the view attached, AddRef and Release return 3 and 2; further Releases and OnFinalRelease
  // leave 2 and the store still answers. Once std.gc() collects the script object, the view keeps
  // the same number and scrolls on default answers, so calls stays 0.
  Install inst;
  // A number from GetAdapter attaches to another view only while a view still holds the adapter;
  // after both detach it throws. Adapter b is reachable from its own onGetView and cbHandler, yet
  // after detaching and std.gc() its number throws too. Adapter c stays on both views as main
  // ends, and keepHost keeps the host reachable from the global object.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const view = tv(host, "tv");
    let calls = 0;
    let number = 0;
    (function () {
      const a = new k.STvAdapter();
      for (let i = 0; i < 50; i++) a.InsertItem(i, k.STVI_ROOT, k.STVI_LAST);
      a.onGetView = (h, wnd) => { calls++; wnd.SetWindowText("live"); };
      a.onGetViewTypeCount = () => { calls++; return 1; };
      a.onGetItemViewType = () => { calls++; return 0; };
      view.SetAdapter(a);
      number = view.GetAdapter();
      // Extra Releases give back only what the script holds.
      eq("balanced", [a.AddRef(), a.Release()].join(), "3,2");
      eq("an extra Release changes nothing", a.Release(), 2n);
      eq("nor another", a.Release(), 2n);
      a.OnFinalRelease();
      eq("still there", a.GetItemData(a.GetFirstVisibleItem()), 0);
    })();
    ok("the view asked the script", calls > 0);
    std.gc();
    calls = 0;
    eq("the view keeps it", view.GetAdapter(), number);
    wheel(host, 50, 50, -120);
    wheel(host, 50, 50, -120);
    view.EnsureVisible(0);
    ok("scrolled through rows", view.GetScrollPos(1) > 0);
    eq("no script call once the object is gone", calls, 0);
    // Between views by its number, while a view holds it.
    const view2 = tv(host, "tv2");
    eq("taken by number", view2.SetAdapter(number), 1);
    view2.SetAdapter(0);
    view.SetAdapter(0);
    throwsType("the number of an adapter that ended", () => view2.SetAdapter(number));
    // A cycle through an adapter (its callback holds its object) is collected too.
    (function () {
      const b = new k.STvAdapter();
      b.onGetView = () => b;
      b.cbHandler = { adapter: b };
      view2.SetAdapter(b);
      number = view2.GetAdapter();
      view2.SetAdapter(0);
    })();
    std.gc();
    throwsType("the cycle was collected", () => view2.SetAdapter(number));
    // A view still showing an adapter whose script object is gone when main returns.
    (function () {
      const c = new k.STvAdapter();
      c.InsertItem(1, k.STVI_ROOT, k.STVI_LAST);
      c.onGetView = () => { calls++; };
      view.SetAdapter(c);
      view2.SetAdapter(c);
    })();
    std.gc();
    view.Release();
    view2.Release();
    globalThis.keepHost = host;
    return done(3);
  )JS",
                          Fixture(inst));
  // The 3 here is the value the script passes to done.
  ExpectClean(r, 3);
}

}  // namespace
