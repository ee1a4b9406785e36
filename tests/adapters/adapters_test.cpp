// Script list adapters through the real launcher: views ask only for what they show and follow
// the notifications; clicks select; the multi-column header asks names and visibility and sorts;
// callback results convert by the callback's rule; observers; the interface classes over script
// and native adapters; lifetime (a view outliving the adapter's script object) and bad input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"

using app1::ExpectClean;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;

namespace {

// A list view of ten 20-pixel rows with an item template, a multi-column view of three 100-pixel
// columns under a 20-pixel header with eight rows, a tile view and a stand-alone item panel.
const char kLayout[] = R"XML(<host title="Adapters" width="700" height="400">
  <root>
    <listview name="lv" pos="0,0,200,200" itemHeight="20">
      <template name="rowtmpl" kind="row"><text name="label" pos="0,0,-0,-0"/></template>
    </listview>
    <mclistview name="mc" pos="200,0,500,180" itemHeight="20" headerHeight="20"/>
    <tileview name="tile" pos="0,200,200,400" itemWidth="100" itemHeight="100"/>
    <ItemPanel name="ip" pos="500,0,600,50"/>
  </root>
</host>)XML";

// Script prelude shared by every test here: the layouts prelude with this file's layout under the
// name "adapters", then newHost and qi. newHost opens a host of that layout, and qi finds a child
// by name and passes it to the k function named "Qi" plus the class name, so qi(host, "lv",
// "IListView") calls k.QiIListView on the child lv.
std::string Fixture(const Install& inst) {
  // The helpers go after the prelude because newHost calls layoutHost with the name registered
  // there.
  return app1::LayoutsPrelude(inst, {{"adapters", kLayout}}) + R"JS(
function newHost() { return layoutHost("adapters"); }
function qi(host, name, cls) { return k["Qi" + cls](host.FindIChildByName(name)); }
)JS";
}

// Runs a test's script body after that prelude; the run's output and outcome come back in the
// RunResult that ExpectClean and Count read.
RunResult RunAdapters(Install& inst, const std::string& body) { return RunChecks(inst, body, Fixture(inst)); }

// 100,000 items in a view of ten rows: about ten getView calls, again after a change, one after an
// item change, none for an item that does not show; invalidation drops the panels.
TEST(ListAdapter, AsksForAScreenfulAndFollowsNotifications) {
  // Panels are collected by GetSwnd so the invalidation check can compare handles: every panel
  // after notifyDataSetInvalidated must be one not seen before.
  Install inst;
  // The list view is 200 pixels high with 20-pixel rows, so 200 / 20 = 10 rows show, or 11 when a
  // part-row shows at the edge; hence the bounds 10 to 11 on each screenful. Point (50, 45) falls
  // in row 45 / 20 = 2, so it shows "row 2", and a click there selects 2 from no selection (-1).
  // Row 5000 lies off the screen and is not asked. With the count cut to 3, y = 75 would be row 3,
  // which no longer exists, so HitTest gives 0.
  RunResult r = RunAdapters(inst, R"JS(
    const host = newHost();
    const lv = qi(host, "lv", "IListView"), w = host.FindIChildByName("lv");
    const a = new k.SLvAdapter();
    let asked = [], panels = new Set(), inits = [], thisSeen = [];
    a.onGetCount = function () { thisSeen.push(this); return 100000; };
    a.onGetView = function (pos, item, tmpl) {
      asked.push(pos);
      panels.add(item.GetSwnd());
      item.SetWindowText("row " + pos);
      if (tmpl === 0 || tmpl.Name() !== "template") fail("template for " + pos);
    };
    a.onInitByTemplate = tmpl => { inits.push(tmpl === 0 ? 0 : tmpl.Name()); };
    eq("attached", lv.SetAdapter(a), 1);
    eq("the template handed over once", inits.join(), "template");
    ok("a screenful asked: " + asked.length, asked.length >= 10 && asked.length <= 11);
    eq("the first rows", asked.slice(0, 3).join(), "0,1,2");
    ok("this is the adapter", thisSeen.length > 0 && thisSeen.every(t => t === a));
    eq("a panel filled by script", lv.HitTest(new k.CPoint(50, 45)).ToIWindow().GetWindowText(), "row 2");
    eq("GetAdapter gives its number", typeof lv.GetAdapter(), "number");

    asked = [];
    a.notifyDataSetChanged();
    ok("asked again after a change: " + asked.length, asked.length >= 10 && asked.length <= 11);
    asked = [];
    a.notifyItemDataChanged(3);
    eq("one item again", asked.join(), "3");
    asked = [];
    a.notifyItemDataChanged(5000);
    eq("an item that does not show", asked.join(), "");
    lv.EnsureVisible(99999);
    ok("the end of the list", asked.includes(99999) && asked.length <= 11);

    const before = new Set(panels);
    asked = [];
    panels = new Set();
    a.notifyDataSetInvalidated();
    ok("asked again after invalidation", asked.length >= 10 && asked.length <= 11);
    ok("new panels after invalidation", [...panels].every(p => !before.has(p)));

    // Clicks select and raise the view's events.
    lv.EnsureVisible(0);
    const log = [];
    slot(w, k.EVT_LV_SELCHANGING, e => { const s = k.toEventLVSelChanging(e); log.push("changing:" + s.iOldSel + ">" + s.iNewSel); });
    slot(w, k.EVT_LV_SELCHANGED, e => { log.push("changed"); });
    slot(w, k.EVT_OFPANEL, e => { log.push("panel"); });
    click(host, 50, 45);
    eq("a click selects its row", lv.GetSel(), 2);
    ok("the events of a click: " + log.join(),
       log.includes("changing:-1>2") && log.includes("changed") && log.includes("panel"));

    // The count drops: the selection goes, only the rows there are asked.
    a.onGetCount = () => 3;
    asked = [];
    a.notifyDataSetChanged();
    eq("three rows", asked.join(), "0,1,2");
    eq("no row 4", lv.HitTest(new k.CPoint(50, 75)), 0);
    lv.SetAdapter(0);
    lv.Release();
    host.DestroyWindow();
    return done(0);
  )JS");
  ExpectClean(r);
}

// The panel and template of each onGetView call: whatever the script did to those of an earlier
// call (kept them, added a property, froze them, put them in a WeakMap, changed the prototype,
// took a reference), each call gets clean ones that show its own panel; those kept answer "no
// this pointer exist" unless the script took a reference. A nested call gets its own.
TEST(ListAdapter, EachCallSeesCleanPanelAndTemplate) {
  // A panel or template the script kept answers "no this pointer exist" once its call ends, unless
  // the script took a reference with AddRef. held is the one such panel and keeps working until
  // its Release.
  Install inst;
  // Eleven modes each scroll to row i * 10 + 19, so every step brings a new screen of ten rows;
  // counting the first screen, that is at least 10 * (11 + 1) = 120 calls. The last step, i = 10,
  // scrolls to row 119, which leaves row 110 at the top for the check at y = 5. The keep mode
  // pushes one panel and one template per row of its screen, 20 in all. The nested mode refills
  // row pos + 5 from inside a call, and the inner call must see a different panel, so nested reads
  // false, then true.
  RunResult r = RunAdapters(inst, R"JS(
    const host = newHost();
    const lv = qi(host, "lv", "IListView");
    const a = new k.SLvAdapter();
    const weak = new WeakMap(), kept = [];
    let mode = "", calls = 0, itemProto = null, tmplProto = null, held = null, nested = null;
    a.onGetCount = () => 1000;
    a.onGetView = (pos, item, tmpl) => {
      calls++;
      itemProto = itemProto || Object.getPrototypeOf(item);
      tmplProto = tmplProto || Object.getPrototypeOf(tmpl);
      for (const [what, w, proto] of [["panel", item, itemProto], ["template", tmpl, tmplProto]]) {
        const at = what + " at " + pos + " after " + mode;
        eq(at + ": own properties", Object.getOwnPropertyNames(w).join(), "");
        ok(at + ": extensible", Object.isExtensible(w) && !Object.isFrozen(w));
        ok(at + ": not in the WeakMap", !weak.has(w));
        ok(at + ": its class", Object.getPrototypeOf(w) === proto);
        ok(at + ": not a kept one", !kept.includes(w) && w !== held);
      }
      eq("template at " + pos, tmpl.Name(), "template");
      for (const old of kept) throwsType("a kept panel or template during a later call", () => old.Name ? old.Name() : old.GetSwnd(), "no this pointer exist");
      item.SetWindowText("row " + pos);
      if (mode === "keep") kept.push(item, tmpl);
      else if (mode === "property") { item.extra = pos; tmpl.extra = pos; }
      else if (mode === "freeze") { Object.freeze(item); Object.freeze(tmpl); }
      else if (mode === "seal") { Object.preventExtensions(item); Object.seal(tmpl); }
      else if (mode === "weak") { weak.set(item, pos); weak.set(tmpl, pos); }
      else if (mode === "prototype") { Object.setPrototypeOf(item, null); Object.setPrototypeOf(tmpl, {}); }
      else if (mode === "delete") { item.x = 1; delete item.x; }
      else if (mode === "addref" && !held) { item.AddRef(); held = item; }
      else if (mode === "nested" && !nested) {
        // Another shown row is filled again while this call runs.
        nested = [];
        const outer = item, own = a.onGetView;
        a.onGetView = (p, it, tm) => { nested.push(it === outer, it.GetSwnd() !== outer.GetSwnd()); own(p, it, tm); };
        a.notifyItemDataChanged(pos + 5);
        a.onGetView = own;
        eq("the outer panel after a nested call", outer.GetWindowText(), "row " + pos);
        ok("the panel kept by reference works in a later call", held.GetSwnd() > 0);
      }
    };
    lv.SetAdapter(a);
    const modes = ["plain", "keep", "property", "freeze", "seal", "weak", "prototype", "delete", "addref", "nested", "plain"];
    modes.forEach((m, i) => {
      mode = m;
      lv.EnsureVisible(i * 10 + 19);
    });
    ok("every screen asked: " + calls, calls >= 10 * (modes.length + 1));
    eq("the rows show the last screen", lv.HitTest(new k.CPoint(50, 5)).ToIWindow().GetWindowText(), "row " + (modes.length * 10));
    eq("kept panels and templates", kept.length, 20);
    for (const w of kept) throwsType("a kept one after its call", () => w.Name ? w.Name() : w.GetSwnd(), "no this pointer exist");
    ok("a panel the script took a reference on still shows it", held.GetSwnd() > 0);
    held.Release();
    throwsType("and goes with that reference", () => held.GetWindowText(), "no this pointer exist");
    eq("a nested call's panel is another", nested.join(), "false,true");
    lv.SetAdapter(0);
    lv.Release();
    host.DestroyWindow();
    return done(0);
  )JS");
  ExpectClean(r);
}

// View types: the count and each position's type are asked; a tile view shares the adapter.
TEST(ListAdapter, ViewTypesAndSharingBetweenViews) {
  // typeCounts only has to be above 0, so the check does not fix how often the view asks for the
  // type count.
  Install inst;
  // Six positions alternate between two view types by pos % 2, and each shown position is asked
  // its type. AdapterRefs is read before any view has the adapter, so two views holding it give
  // alone + 2, and dropping both returns the count to alone. The tile view is handed the number
  // that lv.GetAdapter gives, not the script object, and ends up with the same adapter.
  RunResult r = RunAdapters(inst, R"JS(
    const host = newHost();
    const lv = qi(host, "lv", "IListView"), tile = qi(host, "tile", "ITileView");
    const a = new k.SLvAdapter();
    const types = [];
    let typeCounts = 0;
    a.onGetCount = () => 6;
    a.onGetViewTypeCount = () => { typeCounts++; return 2; };
    a.onGetItemViewType = pos => { types.push(pos); return pos % 2; };
    const alone = probe.AdapterRefs(a);
    lv.SetAdapter(a);
    ok("the type count asked", typeCounts > 0);
    eq("each shown position's type asked", [...new Set(types)].sort().join(), "0,1,2,3,4,5");
    eq("a tile view takes it too", tile.SetAdapter(lv.GetAdapter()), 1);
    eq("the same adapter", tile.GetAdapter(), lv.GetAdapter());
    eq("each view holds a reference", probe.AdapterRefs(a), alone + 2);
    tile.SetAdapter(0);
    lv.SetAdapter(0);
    eq("the views let go", probe.AdapterRefs(a), alone);
    for (const v of [lv, tile]) v.Release();
    host.DestroyWindow();
    return done(0);
  )JS");
  ExpectClean(r);
}

// The header asks every column's name and visibility when the adapter comes, gives the widths
// back, and a click on a shown column sorts by it (hidden columns take no room).
TEST(McAdapter, HeaderNamesVisibilityAndSort) {
  // sorts[3] is the refused click on column 1. sorts[4] then shows column 2 turned from its value
  // in sorts[2], so the refusal left the formats as they were.
  Install inst;
  // The view spans x 200 to 500 with three 100-pixel columns. Column 0 answers hidden, so the
  // widths go back as 0, 100, 100 and the shown columns start at the view's left edge. A click at
  // x = 250 is 50 pixels in, on column 1; x = 380 is 180 in, on column 2; x = 480 is 280 in, past
  // the 200 pixels the shown columns take, so it makes no sort. The header takes 20 of 180 pixels,
  // leaving 160 / 20 = 8 rows, or 9 with a part-row. The 77 written into word 0 stays in script:
  // later calls still see 0 there.
  RunResult r = RunAdapters(inst, R"JS(
    const host = newHost();
    const mc = qi(host, "mc", "IMcListView");
    for (const name of ["A", "B", "C"]) mc.InsertColumn(-1, name, 100, 0, 0);
    const a = new k.SMcLvAdapter();
    let names = [], visible = [], sorts = [], widths = null, asked = [];
    a.onGetCount = () => 50;
    a.onGetView = pos => { asked.push(pos); };
    a.onGetColumnName = c => { names.push(c); return "col" + c; };
    a.onIsColumnVisible = c => { visible.push(c); return c !== 0; };
    a.onSetColumnWid = buf => { widths = Array.from(new Int32Array(buf)).join(); };
    let answer = true;
    a.OnSort = (col, buf) => {
      const words = new Uint32Array(buf);
      sorts.push(col + ":" + Array.from(words).join("/"));
      words[0] = 77;  // stays in script
      return answer;
    };
    eq("attached", mc.SetAdapter(a), 1);
    eq("names asked", names.join(), "0,1,2");
    eq("visibility asked", visible.join(), "0,1,2");
    eq("widths given back, hidden ones as 0", widths, "0,100,100");
    ok("the rows below the header", asked.length >= 8 && asked.length <= 9);
    // Column 0 is hidden: the header's first 100 pixels are column 1.
    click(host, 250, 10);
    eq("sort by the column under the click", sorts.join(), "1:0/1024/0");
    click(host, 250, 10);
    eq("the arrow turns", sorts[1], "1:0/512/0");
    click(host, 380, 10);
    eq("another column", sorts[2], "2:0/0/1024");
    answer = false;
    click(host, 250, 10);
    answer = true;
    click(host, 380, 10);
    eq("a refused sort keeps the formats", sorts[4], "2:0/0/512");
    click(host, 480, 10);
    eq("no column there", sorts.length, 5);
    // A change asks the names again.
    names = [];
    a.notifyDataSetChanged();
    eq("names asked after a change", names.join(), "0,1,2");
    mc.SetAdapter(0);
    mc.Release();
    host.DestroyWindow();
    return done(0);
  )JS");
  ExpectClean(r);
}

// Each callback's answer converts by its rule, seen through the interface classes; defaults for
// an adapter without callbacks and for properties that hold no function.
TEST(Callbacks, ResultsDefaultsAndExceptions) {
  // Visibility is strict: only false hides, so 0, undefined, {} and "" still give 1, and a throw
  // gives 1 too. Sort answers go by truthiness instead. Names stop at the first NUL, so "ab\0cd"
  // gives "ab"; they keep UTF-8 and refuse a number. The sort buffer is a copy of 4 bytes a
  // column, 3 columns giving 12, so writing 9 into it leaves fmts[0] at 1.
  Install inst;
  // With no callbacks each method gives its default: count 0, empty, one view type, visible
  // columns, no sort and empty texts. Integer answers convert to 32 bits: 2^32 + 5 wraps to 5, "7"
  // parses to 7, 2.9 truncates to 2, "x" and undefined give 0, and true gives 1. A count that
  // throws gives 0 and counts as empty. getItemViewType(3, 0xffff) gives 3 * 2 = 6, so only the
  // position reaches script.
  RunResult r = RunAdapters(inst, R"JS(
    const a = new k.SMcLvAdapter();
    const ia = probe.AsMcAdapter(a);
    const name = c => { const s = new k.SStringW(); ia.GetColumnName(c, s); return s.c_str(); };
    // No callbacks at all.
    eq("count", ia.getCount(), 0);
    eq("empty", ia.isEmpty(), 1);
    eq("view types", ia.getViewTypeCount(), 1);
    eq("view type", ia.getItemViewType(3, 0), 0);
    eq("getView", ia.getView(0, 0, 0), undefined);
    eq("InitByTemplate", ia.InitByTemplate(0), undefined);
    eq("column name", name(0), "");
    eq("column visible", ia.IsColumnVisible(0), 1);
    eq("sort", ia.OnSort(0, new Uint32Array(2), 2), 0);
    const desc = new k.SStringW("x");
    ia.getItemDesc(0, desc);
    eq("item text", desc.c_str(), "");
    const out = [];
    eq("no interface", ia.QueryInterface(new ArrayBuffer(16), out), -2147467262);
    eq("nothing written", out.length, 0);
    // Properties that hold no function.
    for (const v of [5, "f", {}, null]) {
      a.onGetCount = v;
      a.onGetViewTypeCount = v;
      eq("count from " + String(v), ia.getCount(), 0);
      eq("view types from " + String(v), ia.getViewTypeCount(), 1);
    }
    eq("a property reads back", (a.onGetCount = 5, a.onGetCount), 5);
    // Integer answers.
    const ints = [[2n ** 32n + 5n, 5], ["7", 7], [undefined, 0], [null, 0], [2.9, 2], ["x", 0], [-1, -1], [true, 1]];
    for (const [v, want] of ints) {
      a.onGetCount = () => v;
      eq("count answer " + String(v), ia.getCount(), want);
    }
    a.onGetCount = () => 0;
    eq("empty at 0", ia.isEmpty(), 1);
    a.onGetCount = () => 4;
    eq("not empty", ia.isEmpty(), 0);
    a.onGetCount = () => { throw new Error("count-boom"); };
    eq("a throwing count", ia.getCount(), 0);
    eq("empty when counting throws", ia.isEmpty(), 1);
    a.onGetCount = () => ({ valueOf() { throw new Error("valueof-boom"); } });
    eq("an answer whose conversion throws", ia.getCount(), 0);
    a.onGetViewTypeCount = () => { throw new Error("types-boom"); };
    eq("a throwing view-type count gives 0", ia.getViewTypeCount(), 0);
    a.onGetItemViewType = pos => pos * 2;
    eq("the state never reaches script", ia.getItemViewType(3, 0xffff), 6);
    // Strict booleans for visibility.
    const vis = [[false, 0], [true, 1], [0, 1], [undefined, 1], [{}, 1], ["", 1]];
    for (const [v, want] of vis) {
      a.onIsColumnVisible = () => v;
      eq("visible from " + String(v), ia.IsColumnVisible(2), want);
    }
    a.onIsColumnVisible = () => { throw new Error("vis-boom"); };
    eq("visible when it throws", ia.IsColumnVisible(0), 1);
    // Texts.
    a.onGetColumnName = c => "name " + c;
    eq("a name", name(4), "name 4");
    a.onGetColumnName = () => "ab\0cd";
    eq("up to a NUL", name(0), "ab");
    a.onGetColumnName = () => "Größe 名前";
    eq("UTF-8", name(0), "Größe 名前");
    a.onGetColumnName = () => 42;
    eq("a number is no name", name(0), "");
    a.onGetColumnName = () => { throw new Error("name-boom"); };
    eq("a throwing name", name(0), "");
    // Sort answers are truthiness; the buffer is a copy of 4 bytes a column.
    const sortCases = [["x", 1], ["", 0], [1, 1], [0, 0], [{}, 1], [undefined, 0]];
    for (const [v, want] of sortCases) {
      a.OnSort = () => v;
      eq("sorted from " + String(v), ia.OnSort(0, new Uint32Array(1), 1), want);
    }
    let seen = "";
    a.OnSort = (col, buf) => { seen = col + ":" + buf.byteLength + ":" + Array.from(new Uint32Array(buf)).join("/");
                               new Uint32Array(buf)[0] = 9; return true; };
    const fmts = new Uint32Array([1, 2, 3]);
    eq("sorted", ia.OnSort(2, fmts, 3), 1);
    eq("a copy of the formats", seen, "2:12:1/2/3");
    eq("writes stay in script", fmts[0], 1);
    a.OnSort = () => { throw new Error("sort-boom"); };
    eq("a throwing sort", ia.OnSort(0, fmts, 3), 0);
    return done(0);
  )JS");
  // Each thrown error text is counted in the run's output against how often its callback ran;
  // count-boom appears twice because isEmpty asks the count callback again.
  ExpectClean(r);
  EXPECT_EQ(r.Count("count-boom"), 2) << r.err;  // getCount and isEmpty: once each
  EXPECT_EQ(r.Count("valueof-boom"), 1) << r.err;
  EXPECT_EQ(r.Count("types-boom"), 1) << r.err;
  EXPECT_EQ(r.Count("vis-boom"), 1) << r.err;
  EXPECT_EQ(r.Count("sort-boom"), 1) << r.err;
  EXPECT_EQ(r.Count("name-boom"), 1) << r.err;
  EXPECT_EQ(r.Count("invalid ret"), 1) << r.err;  // the number only; not after a throw
}

// `this` of the callbacks, script subclasses, and methods that hide the accessors.
TEST(Callbacks, ThisAndSubclasses) {
  // cbHandler is set after AsLvAdapter has wrapped the adapter, and the wrapper sees the change,
  // so this is chosen at each call.
  Install inst;
  // Rows sets onGetCount in its constructor, so the function reads this.n: 7 from the adapter
  // itself, 11 once cbHandler holds an object, and 7 again when cbHandler is a number. Hidden
  // defines onGetCount as a method on its prototype, which shadows the base class's accessor. No
  // callback is ever stored, so getCount keeps its default of 0.
  RunResult r = RunAdapters(inst, R"JS(
    class Rows extends k.SLvAdapter {
      constructor(n) { super(); this.n = n; this.onGetCount = function () { return this.n; }; }
    }
    const rows = new Rows(7);
    ok("an instance of the subclass", rows instanceof Rows && rows instanceof k.SLvAdapter);
    const ir = probe.AsLvAdapter(rows);
    eq("the subclass object is this", ir.getCount(), 7);
    const handler = { n: 11 };
    rows.cbHandler = handler;
    eq("cbHandler is this", ir.getCount(), 11);
    rows.cbHandler = 5;
    eq("a number as cbHandler: the adapter again", ir.getCount(), 7);
    class Hidden extends k.SLvAdapter {
      onGetCount() { return 3; }
    }
    const ih = probe.AsLvAdapter(new Hidden());
    eq("a method hides the accessor: never called", ih.getCount(), 0);
    const mc = new k.SMcLvAdapter();
    let mcThis = null;
    mc.OnSort = function () { mcThis = this; return 1; };
    probe.AsMcAdapter(mc).OnSort(0, 0, 0);
    eq("multi-column this", mcThis === mc, true);
    return done(0);
  )JS");
  ExpectClean(r);
}

// The observer list: one entry per observer, registration order, references, and the adapter's
// end releasing what is left.
TEST(Observers, OrderReferencesAndRelease) {
  // TakeLog returns the log and empties it, so each check sees only the notices since the one
  // before.
  Install inst;
  // Registering o1 a second time adds neither an entry nor a reference. notifyItemDataChanged
  // without a position reports item 0, and 2^40 + 3 reports item 3, its low 32 bits. Unregistering
  // o2 twice takes back one reference only. The 25 extra observers plus o1 and o3 give 27 log
  // entries for one notice. After the list is emptied, o3 is registered again, and dropping the
  // adapter and collecting garbage gives back that one reference, left - 1.
  RunResult r = RunAdapters(inst, R"JS(
    let a = new k.SLvAdapter();
    let ia = probe.AsLvAdapter(a);
    const o1 = probe.NewObserver("one"), o2 = probe.NewObserver("two"), o3 = probe.NewObserver("three");
    eq("an observer is an address", typeof o1, "bigint");
    a.notifyDataSetChanged();
    eq("nobody told", probe.TakeLog(), "");
    for (const o of [o1, o2, o3, o1]) ia.registerDataSetObserver(o);
    eq("registered once", probe.ObserverRefs(0) - probe.ObserverRefs(1), 0);
    a.notifyDataSetChanged();
    a.notifyDataSetInvalidated();
    a.notifyItemDataChanged();
    a.notifyItemDataChanged(2n ** 40n + 3n);
    eq("registration order", probe.TakeLog(),
       "one:changed,two:changed,three:changed,one:invalidated,two:invalidated,three:invalidated," +
       "one:item0,two:item0,three:item0,one:item3,two:item3,three:item3");
    const refs = probe.ObserverRefs(1);
    ia.unregisterDataSetObserver(o2);
    eq("unregistering gives its reference back", probe.ObserverRefs(1), refs - 1);
    ia.unregisterDataSetObserver(o2);
    eq("twice changes nothing", probe.ObserverRefs(1), refs - 1);
    a.notifyDataSetChanged();
    eq("the others", probe.TakeLog(), "one:changed,three:changed");
    // Many observers: several node blocks, emptied and filled again.
    const many = [];
    for (let i = 0; i < 25; i++) { many.push(probe.NewObserver("m" + i)); ia.registerDataSetObserver(many[i]); }
    a.notifyItemDataChanged(1);
    eq("25 more told", probe.TakeLog().split(",").length, 27);
    for (const o of many) ia.unregisterDataSetObserver(o);
    for (const o of [o1, o3]) ia.unregisterDataSetObserver(o);
    a.notifyDataSetChanged();
    eq("the list emptied", probe.TakeLog(), "");
    ia.registerDataSetObserver(o3);
    a.notifyDataSetChanged();
    eq("filled again", probe.TakeLog(), "three:changed");
    // The adapter's end releases the observers left.
    const left = probe.ObserverRefs(2);
    a = null;
    ia = null;
    std.gc();
    eq("released with the adapter", probe.ObserverRefs(2), left - 1);
    probe.DropObservers();
    return done(0);
  )JS");
  ExpectClean(r);
}

// The interface classes over a native adapter built on the framework bases: the inherited
// defaults (panel form of getView, item text, column names, desired size of an item panel).
TEST(InterfaceClasses, OverANativeAdapter) {
  Install inst;
  // probe.NewNativeMcAdapter(4) gives a native adapter of four items reached through the interface
  // class, so its answers come from native code rather than script. OnSort with a count of 99 over
  // a one-word buffer is cut to 1, logged as sort2/1. getView builds a panel only when handed an
  // item panel; a list view window gets none. getViewDesiredSize without a panel writes 0 x 0 over
  // the -5 x -5 start. Release returning 0n frees the adapter, and a later call on the object
  // throws.
  RunResult r = RunAdapters(inst, R"JS(
    const host = newHost();
    const na = probe.NewNativeMcAdapter(4);
    ok("an IMcAdapter object", typeof na === "object");
    eq("count", na.getCount(), 4);
    eq("not empty", na.isEmpty(), 0);
    const s = new k.SStringW();
    na.getItemDesc(2, s);
    eq("item text", s.c_str(), "item 2");
    na.GetColumnName(3, s);
    eq("column name", s.c_str(), "col 3");
    eq("hidden column", na.IsColumnVisible(1), 0);
    const fmts = new Uint32Array([0, 0, 0]);
    eq("sorted", na.OnSort(1, fmts, 3), 1);
    eq("the adapter writes the formats", fmts[1], 0x1000);
    eq("a count beyond the buffer is cut", na.OnSort(2, new Uint32Array(1), 99), 1);
    eq("sort log", probe.TakeLog(), "sort1/3,sort2/1");
    const ip = host.FindIChildByName("ip"), lvw = host.FindIChildByName("lv");
    na.getView(1, ip, 0);
    na.getView(2, lvw, 0);
    eq("panel form: a panel only for an item panel", probe.TakeLog(), "view1:panel:notemplate,view2:nopanel:notemplate");
    const size = new k.CSize(-5, -5);
    na.getViewDesiredSize(size, 0, 0, 10, 20);
    eq("no panel: 0 x 0", size.cx + "x" + size.cy, "0x0");
    na.getViewDesiredSize(size, 0, ip, 100, 50);
    ok("an item panel answers its size", size.cx >= 0 && size.cy >= 0);
    throwsType("a size is needed", () => na.getViewDesiredSize(0, 0, ip, 100, 50));
    const out = [];
    eq("no interface", na.QueryInterface(new ArrayBuffer(16), out), -2147467262);
    eq("nothing written", out.length, 0);
    // It feeds a multi-column view.
    const mc = qi(host, "mc", "IMcListView");
    mc.InsertColumn(-1, "A", 100, 0, 0);
    eq("a native adapter object to a view", mc.SetAdapter(na), 1);
    ok("its rows", probe.TakeLog().startsWith("view0:panel:"));
    mc.SetAdapter(0);
    mc.Release();
    host.DestroyWindow();
    eq("the script gives its reference back", na.Release(), 0n);
    eq("gone", probe.TakeLog(), "adapter:gone");
    throwsType("no object after that", () => na.getCount(), "no this pointer exist");
    return done(0);
  )JS");
  ExpectClean(r);
}

// A view keeps an adapter whose script object went: no script calls from then on, and a clean
// end with the view still showing it. An extra Release never frees an adapter its script object
// owns.
TEST(Lifetime, ViewOutlivesScriptObjectAndExtraRelease) {
  Install inst;
  // The adapter's only script reference lives inside the function, so std.gc collects its script
  // object while both views still hold the adapter. Scrolling both views and sending the host a
  // message must then not reach script, so calls stays unchanged, and HitTest finds no row. For b,
  // two extra Releases return the same count and AdapterRefs stays put, so the script object's own
  // reference is never given up; AddRef and Release then move the count by one and back.
  RunResult r = RunAdapters(inst, R"JS(
    const host = newHost();
    const lv = qi(host, "lv", "IListView"), tile = qi(host, "tile", "ITileView");
    let calls = 0;
    (function () {
      const a = new k.SLvAdapter();
      a.onGetCount = () => { calls++; return 1000; };
      a.onGetView = (pos, item) => { calls++; item.SetWindowText("r" + pos); };
      lv.SetAdapter(a);
      tile.SetAdapter(a);
    })();
    ok("asked while the script held it", calls > 0);
    std.gc();
    const before = calls;
    lv.EnsureVisible(500);
    tile.EnsureVisible(300);
    host.SendMessage(0x020A, (-120 & 0xffff) << 16, lp(50, 50));
    eq("no script calls once its script object went", calls, before);
    ok("the view keeps it", lv.GetAdapter() !== 0);
    eq("without its script it has no rows", lv.HitTest(new k.CPoint(50, 5)), 0);
    // An extra Release through the interface class cannot free an adapter its script object owns.
    const b = new k.SLvAdapter();
    b.onGetCount = () => 2;
    const ib = probe.AsLvAdapter(b);
    const held = probe.AdapterRefs(b);
    const r1 = ib.Release(), r2 = ib.Release();
    eq("an extra Release gives nothing back", r1, r2);
    eq("still held", probe.AdapterRefs(b), held);
    eq("still answers", ib.getCount(), 2);
    b.notifyDataSetChanged();
    ib.AddRef();
    eq("a reference the script took", probe.AdapterRefs(b), held + 1);
    ib.Release();
    eq("given back", probe.AdapterRefs(b), held);
    lv.Release();
    tile.Release();
    // The host stays open with the adapter shown: the application's end tears it down.
    return done(0);
  )JS");
  ExpectClean(r);
}

// Bad input: wrong `this`, objects of other classes, made-up addresses, odd numbers.
TEST(BadInput, RefusedOrConverted) {
  Install inst;
  // Methods, getters and setters called on a number, a plain object, undefined, a window or the
  // other adapter class throw a TypeError. A list adapter is no multi-column adapter, but a
  // multi-column one passes as a list adapter. The positions "abc", 2^70 and {} do not throw. A
  // missing or 3-byte identifier gives the same result as an unknown interface, and OnSort returns
  // 0 for a count of -4 and for bytes starting at offset 1. Views take only adapter objects or the
  // numbers they handed out, so GetAdapter() + 8 is refused.
  RunResult r = RunAdapters(inst, R"JS(
    const host = newHost();
    const a = new k.SLvAdapter(), m = new k.SMcLvAdapter();
    const lvProto = k.SLvAdapter.prototype, mcProto = k.SMcLvAdapter.prototype;
    const getter = Object.getOwnPropertyDescriptor(lvProto, "onGetCount").get;
    const setter = Object.getOwnPropertyDescriptor(mcProto, "OnSort").set;
    const thisCases = [
      ["notify on a number", () => lvProto.notifyDataSetChanged.call(5)],
      ["notify on a plain object", () => lvProto.notifyDataSetChanged.call({})],
      ["notify on the other class", () => lvProto.notifyDataSetChanged.call(m)],
      ["multi-column notify on a list adapter", () => mcProto.notifyItemDataChanged.call(a, 1)],
      ["getter on a number", () => getter.call(1)],
      ["setter on a window", () => setter.call(host, () => 1)],
    ];
    for (const [what, fn] of thisCases) throwsType(what, fn);
    throwsType("the message", () => lvProto.notifyDataSetInvalidated.call(undefined), "no this pointer exist");
    a.notifyItemDataChanged("abc");
    a.notifyItemDataChanged(2n ** 70n);
    a.notifyItemDataChanged({});
    const ia = probe.AsLvAdapter(a), im = probe.AsMcAdapter(m);
    throwsType("a list adapter is no multi-column adapter", () => probe.AsMcAdapter(a));
    eq("a multi-column adapter is a list adapter", typeof probe.AsLvAdapter(m), "object");
    const argCases = [
      ["observer from a made-up number", () => ia.registerDataSetObserver(4096)],
      ["observer from an adapter", () => ia.registerDataSetObserver(a)],
      ["item window from a number", () => ia.getView(0, 4096, 0)],
      ["template from a window", () => ia.getView(0, 0, host)],
      ["size from a number", () => ia.getViewDesiredSize(4096, 0, 0, 1, 1)],
      ["size from a point", () => ia.getViewDesiredSize(new k.CPoint(1, 1), 0, 0, 1, 1)],
      ["text from a number", () => ia.getItemDesc(0, 64)],
      ["out place from a number", () => ia.QueryInterface(new ArrayBuffer(16), 4096)],
      ["formats from a number", () => im.OnSort(0, 4096, 3)],
      ["formats from an object", () => im.OnSort(0, {}, 3)],
      ["name into a number", () => im.GetColumnName(0, 8)],
    ];
    for (const [what, fn] of argCases) throwsType(what, fn);
    eq("missing identifier", ia.QueryInterface(0, []), -2147467262);
    eq("short identifier", ia.QueryInterface(new ArrayBuffer(3), []), -2147467262);
    eq("formats: a count below 0", im.OnSort(0, new Uint32Array(2), -4), 0);
    eq("formats: unaligned bytes", im.OnSort(0, new Uint8Array(new ArrayBuffer(9), 1, 8), 2), 0);
    // Views take only adapters (objects of the adapter classes, handed-out numbers).
    const lv = qi(host, "lv", "IListView"), mc = qi(host, "mc", "IMcListView");
    throwsType("a list view refuses a window", () => lv.SetAdapter(host));
    throwsType("a multi-column view refuses a list adapter", () => mc.SetAdapter(a));
    eq("a list view takes a multi-column adapter", lv.SetAdapter(m), 1);
    eq("and its number", lv.SetAdapter(mc.SetAdapter(m) && mc.GetAdapter()), 1);
    throwsType("a list adapter's made-up neighbour", () => lv.SetAdapter(lv.GetAdapter() + 8));
    eq("constructor arguments are ignored", typeof new k.SLvAdapter(1, "x", {}), "object");
    throwsType("a constructor needs new", () => k.SLvAdapter());
    lv.SetAdapter(0);
    mc.SetAdapter(0);
    lv.Release();
    mc.Release();
    host.DestroyWindow();
    return done(0);
  )JS");
  ExpectClean(r);
}

}  // namespace
