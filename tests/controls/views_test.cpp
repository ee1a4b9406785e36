// The item views: with no adapter they show nothing; with an adapter they ask it for the count
// and fill panels only for the items they show; selections raise their events from calls and
// from clicks on item panels (a cancelled "changing" keeps the selection); adapters and locators
// move between views by address; mouse moves hover and leave item panels; the bad-input table.
#include <gtest/gtest.h>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using controls::Fixture;
using e2e::Install;
using e2e::RunResult;

namespace {

// Runs the same checks over the list, multi-column list, tile and tree views. "Nothing selected"
// is -1 for the list kinds and 0n for the tree view, whose selection is an item handle, and SetSel
// with no adapter leaves it that way. SetAdapter takes 0, null, undefined or no argument as no
// adapter and returns 1, but throws a type error for a plain object, a made-up address, a window
// or the view itself. HitTest with no argument gives 0, while a Number in place of a point throws.
TEST(Views, WithoutAdapterNothingShows) {
  Install inst;
  // The default locator comes out as a BigInt address; after SetItemLocator(0) the view has none,
  // and the saved address can be set back. A list locator moves to the multi-column view, but the
  // tile and tree views throw on it and keep their own, as the list view does with a tree locator.
  // On columns, InsertColumn returns 0 both at -1 on an empty header and at 0, DeleteColumn
  // returns undefined, and index 7 deletes nothing, leaving 1 column.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const views = [["lv", "IListView"], ["mc", "IMcListView"], ["tile", "ITileView"], ["trv", "ITreeView"]];
    for (const [name, cls] of views) {
      const v = qi(host, name, cls);
      eq(cls + ": no adapter", v.GetAdapter(), 0);
      const loc = v.GetItemLocator();
      eq(cls + ": default locator", typeof loc, "bigint");
      eq(cls + ": nothing selected", v.GetSel(), cls === "ITreeView" ? 0n : -1);
      const rc = host.FindIChildByName(name).GetWindowRect();
      eq(cls + ": no panel", v.HitTest(new k.CPoint(rc.left + 5, rc.top + 5)), 0);
      eq(cls + ": no item to select", (v.SetSel(cls === "ITreeView" ? 5n : 0, 1), v.GetSel()),
         cls === "ITreeView" ? 0n : -1);
      eq(cls + ": null adapter", v.SetAdapter(0), 1);
      for (const a of [null, undefined]) eq(cls + ": adapter " + a, v.SetAdapter(a), 1);
      eq(cls + ": no argument", v.SetAdapter(), 1);
      throwsType(cls + ": plain object", () => v.SetAdapter({}), "no this pointer exist");
      throwsType(cls + ": made-up address", () => v.SetAdapter(4096));
      throwsType(cls + ": a window", () => v.SetAdapter(host.FindIChildByName(name)));
      throwsType(cls + ": a control", () => v.SetAdapter(v));
      throwsType(cls + ": locator object", () => v.SetItemLocator({}));
      throwsType(cls + ": made-up locator", () => v.SetItemLocator(4096n));
      throwsType(cls + ": point from a number", () => v.HitTest(4096));
      eq(cls + ": no point", v.HitTest(), 0);
      v.EnsureVisible(3);
      v.SetItemLocator(0);
      eq(cls + ": locator removed", v.GetItemLocator(), 0);
      // The context holds what it handed out as an address, so the address still names the locator.
      v.SetItemLocator(loc);
      eq(cls + ": a handed-out locator stays valid", v.GetItemLocator(), loc);
      v.Release();
    }
    const mc = qi(host, "mc", "IMcListView");
    eq("columns", mc.GetColumnCount(), 0);
    eq("column inserted", mc.InsertColumn(-1, "Name", 100, 0, 5n, 1, 0.5), 0);
    eq("second column", mc.InsertColumn(0, "Size", 50, 0, 0), 0);
    eq("count", mc.GetColumnCount(), 2);
    eq("delete", mc.DeleteColumn(0), undefined);
    mc.DeleteColumn(7);
    eq("count after delete", mc.GetColumnCount(), 1);
    const hdr = mc.GetIHeaderCtrl();
    ok("header or 0", hdr === 0 || typeof hdr.ToIWindow === "function");
    mc.Release();
    host.DestroyWindow();
    // A locator moves between views of its kind only.
    const host2 = newHost();
    const lv = qi(host2, "lv", "IListView"), mc2 = qi(host2, "mc", "IMcListView");
    const tile = qi(host2, "tile", "ITileView"), trv = qi(host2, "trv", "ITreeView");
    const loc = lv.GetItemLocator(), tileLoc = tile.GetItemLocator(), trvLoc = trv.GetItemLocator();
    mc2.SetItemLocator(loc);
    eq("list locator shared", mc2.GetItemLocator(), loc);
    throwsType("a list locator given to a tile view", () => tile.SetItemLocator(loc));
    eq("list locator refused by a tile view", tile.GetItemLocator(), tileLoc);
    throwsType("a list locator given to a tree view", () => trv.SetItemLocator(loc));
    eq("list locator refused by a tree view", trv.GetItemLocator(), trvLoc);
    throwsType("a tree locator given to a list view", () => lv.SetItemLocator(trvLoc));
    eq("tree locator refused by a list view", lv.GetItemLocator(), loc);
    for (const c of [lv, mc2, tile, trv]) c.Release();
    host2.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // Checked after every view from the loop, the multi-column view and the locator views were
  // released and both hosts destroyed.
  ExpectClean(r);
}

// probe.NewLvAdapter(1000) hands out a 1000-item adapter as a Number; AdapterRefs counts the views
// holding it, and AdapterStats reads filled/panels/observers. The view is 100 pixels high with
// 20-pixel rows from y=100, so it fills five panels, or six with a partly shown row, not 1000.
// HitTest gives a fresh wrapper on each call. SetSel with one argument selects quietly; with 1 as
// the second it raises changing (old>new) and changed, and a panel click adds EVT_OFPANEL. A
// position past the count is refused.
TEST(Views, AdapterRowsPanelsAndSelection) {
  // Sharing the adapter with the tile view gives it two holders and two observers. Detaching the
  // list view drops that to one, removes the list view's panels and resets its selection to -1.
  // The multi-column view's rows start below its header, so y=210 hits nothing and y=225 hits row
  // 0. Once every view has ended the count is 0, and after DropAdapters the old Number, a tree
  // adapter's number and adapter + 8 each throw a type error.
  Install inst;
  // EnsureVisible(500) scrolls until row 500 ends at the view's bottom. The row spans
  // 10000..10019, so the position is 500 * 20 + 20 - 100 = 9920, and y=195, 95 pixels into the
  // view, lands on 10015, inside row 500. A wheel delta of 120 scrolls up one row, to 9900. When
  // the count drops to 2, selection 1 stays, the position returns to 0, and y=145 (row 2) has no
  // panel.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const lv = qi(host, "lv", "IListView"), w = host.FindIChildByName("lv");
    const adapter = probe.NewLvAdapter(1000);
    eq("an adapter is a Number", typeof adapter, "number");
    eq("attached", lv.SetAdapter(adapter), 1);
    eq("read back", lv.GetAdapter(), adapter);
    eq("the view holds the adapter", probe.AdapterRefs(adapter), 1);
    // 100 pixels of 20-pixel rows: five panels however many items.
    const [filled, panels, observers] = probe.AdapterStats(adapter).split("/").map(Number);
    ok("only the shown rows filled", filled >= 5 && filled <= 6);
    ok("a screenful of panels", panels >= 5 && panels <= 6);
    eq("one observer", observers, 1);
    const p0 = lv.HitTest(new k.CPoint(410, 105));
    ok("panel under a point", typeof p0 === "object");
    eq("its position", p0.GetItemIndex(), 0n);
    eq("filled by the adapter", p0.ToIWindow().GetWindowText(), "row 0");
    ok("two wrappers of one panel", lv.HitTest(new k.CPoint(410, 105)) !== p0);
    eq("second row", lv.HitTest(new k.CPoint(410, 125)).GetItemIndex(), 1n);
    eq("outside the view", lv.HitTest(new k.CPoint(10, 10)), 0);
    const log = [];
    let cancel = -99;
    slot(w, k.EVT_LV_SELCHANGING, e => {
      const s = k.toEventLVSelChanging(e);
      log.push("changing:" + s.iOldSel + ">" + s.iNewSel);
      if (s.iNewSel === cancel) s.bCancel = 1;
    });
    slot(w, k.EVT_LV_SELCHANGED, e => { log.push("changed"); });
    slot(w, k.EVT_OFPANEL, e => { log.push("panel"); });
    lv.SetSel(3);
    eq("quiet select", lv.GetSel() + ":" + log.length, "3:0");
    lv.SetSel(4n, 1);
    eq("select from a BigInt", lv.GetSel(), 4);
    eq("events of a call", log.join(), "changing:3>4,changed");
    log.length = 0;
    click(host, 450, 125);
    eq("click on a panel selects its item", lv.GetSel(), 1);
    ok("click events", log.includes("changing:4>1") && log.includes("changed") && log.includes("panel"));
    log.length = 0;
    cancel = 2;
    click(host, 450, 145);
    eq("cancelled click", lv.GetSel(), 1);
    ok("changing only", log.includes("changing:1>2") && !log.includes("changed"));
    lv.SetSel(5000, 1);
    eq("position beyond the count refused", lv.GetSel(), 1);
    lv.EnsureVisible(500);
    eq("scrolled", lv.GetScrollPos(1), 500 * 20 + 20 - 100);
    eq("the shown row", lv.HitTest(new k.CPoint(410, 195)).GetItemIndex(), 500n);
    const [filled2, panels2] = probe.AdapterStats(adapter).split("/").map(Number);
    ok("panels reused after scrolling", panels2 <= 7 && filled2 < 20);
    wheel(host, 450, 150, 120);
    eq("wheel scrolls a row up", lv.GetScrollPos(1), 500 * 20 + 20 - 100 - 20);
    // The adapter's data changes: the view follows.
    probe.SetAdapterCount(adapter, 2);
    eq("selection beyond the new count dropped", lv.GetSel(), 1);
    eq("scrolled back into the rows", lv.GetScrollPos(1), 0);
    eq("no third row", lv.HitTest(new k.CPoint(410, 145)), 0);
    // The same adapter on a second view, by its Number.
    const tile = qi(host, "tile", "ITileView");
    eq("shared", tile.SetAdapter(lv.GetAdapter()), 1);
    eq("two views hold it", probe.AdapterRefs(adapter), 2);
    eq("two observers", probe.AdapterStats(adapter).split("/")[2], "2");
    lv.SetAdapter(0);
    eq("let go", probe.AdapterRefs(adapter), 1);
    eq("panel gone", lv.HitTest(new k.CPoint(410, 105)), 0);
    eq("no selection", lv.GetSel(), -1);
    const mc = qi(host, "mc", "IMcListView");
    eq("multi-column view takes it", mc.SetAdapter(adapter), 1);
    eq("multi-column rows below the header", mc.HitTest(new k.CPoint(410, 225)).GetItemIndex(), 0n);
    eq("no row on the header", mc.HitTest(new k.CPoint(410, 210)), 0);
    for (const c of [lv, tile, mc]) c.Release();
    host.DestroyWindow();
    eq("views let go when they end", probe.AdapterRefs(adapter), 0);
    probe.DropAdapters();
    const host2 = newHost(), lv2 = qi(host2, "lv", "IListView"), tv2 = qi(host2, "trv", "ITreeView");
    throwsType("the number of an adapter that ended", () => lv2.SetAdapter(adapter));
    throwsType("a tree adapter's number refused by a list view", () => lv2.SetAdapter(probe.NewTvAdapter(1, 1)));
    throwsType("a made-up number", () => tv2.SetAdapter(adapter + 8));
    lv2.Release();
    tv2.Release();
    host2.DestroyWindow();
    probe.DropAdapters();
    return done(0);
  )JS",
                          Fixture(inst));
  // The script drops its adapters twice, once before the refusal checks and once at the end,
  // before this check.
  ExpectClean(r);
}

// NewTvAdapter(3, 2) gives three collapsed top-level items, 1000, 1003 and 1006. Each is followed
// by its two children, as 1004 and 1005 under 1003 show. Rows are 20 pixels from y=300, so y=305,
// 325 and 345 show the top level and y=365 shows nothing. Panels report their item handle through
// GetItemIndex. Handed a list adapter's number, the view throws and keeps its tree adapter.
TEST(Views, TreeViewRowsSelectionAndStaleHandles) {
  Install inst;
  // SetSel(1003n) selects without events, while SetSel(1004, 1) with a Number raises changing:1004
  // and changed. Unknown handles, among them STVI_ROOT, 2n ** 63n, 1 and -1, leave 1004 selected
  // and raise nothing, even through EnsureVisible. EnsureVisible(1004n) expands 1003, so five rows
  // show and 1006 moves down to y=385. cancel = -1n matches no handle, so the later click goes
  // through, and SetSel(0, 1) clears the selection to 0n.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const tv = qi(host, "trv", "ITreeView"), w = host.FindIChildByName("trv");
    // Three collapsed top-level items (1000, 1003, 1006) with two children each.
    const adapter = probe.NewTvAdapter(3, 2);
    eq("attached", tv.SetAdapter(adapter), 1);
    eq("read back", tv.GetAdapter(), adapter);
    throwsType("a list adapter's number refused by a tree view", () => tv.SetAdapter(probe.NewLvAdapter(1)));
    eq("the tree adapter kept", tv.GetAdapter(), adapter);
    const rowText = y => { const p = tv.HitTest(new k.CPoint(250, y)); return p === 0 ? 0 : p.ToIWindow().GetWindowText(); };
    eq("rows of the top level", [305, 325, 345, 365].map(rowText).join(), "node 1000,node 1003,node 1006,0");
    eq("panel keyed by its handle", tv.HitTest(new k.CPoint(250, 325)).GetItemIndex(), 1003n);
    const log = [];
    let cancel = 0n;
    slot(w, k.EVT_TV_SELCHANGING, e => {
      const s = k.toEventTVSelChanging(e);
      log.push("changing:" + s.hNewSel);
      if (BigInt(s.hNewSel) === cancel) s.bCancel = 1;
    });
    slot(w, k.EVT_TV_SELCHANGED, () => { log.push("changed"); });
    eq("nothing selected", tv.GetSel(), 0n);
    tv.SetSel(1003n);
    eq("selected", tv.GetSel(), 1003n);
    tv.SetSel(1004, 1);
    eq("a Number handle", tv.GetSel(), 1004n);
    eq("events", log.join(), "changing:1004,changed");
    log.length = 0;
    for (const h of [99999n, 2n ** 63n, k.STVI_ROOT, 1, -1]) {
      tv.SetSel(h, 1);
      eq("unknown handle " + h + " refused", tv.GetSel(), 1004n);
      tv.EnsureVisible(h);
    }
    eq("no events for refused handles", log.length, 0);
    tv.EnsureVisible(1004n);
    eq("ancestors expanded", [305, 325, 345, 365, 385].map(rowText).join(),
       "node 1000,node 1003,node 1004,node 1005,node 1006");
    cancel = 1006n;
    click(host, 250, 385);
    eq("cancelled click", tv.GetSel(), 1004n);
    eq("changing only", log.join(), "changing:1006");
    log.length = 0;
    cancel = -1n;
    click(host, 250, 305);
    eq("click selects", tv.GetSel(), 1000n);
    eq("click events", log.join(), "changing:1000,changed");
    tv.SetSel(0, 1);
    eq("cleared", tv.GetSel(), 0n);
    tv.SetAdapter(0);
    eq("rows gone", rowText(305), 0);
    tv.Release();
    host.DestroyWindow();
    probe.DropAdapters();
    return done(0);
  )JS",
                          Fixture(inst));
  // The tree adapter is dropped only after the view let it go and the host was destroyed.
  ExpectClean(r);
}

// Views with an adapter and shown panels alive when main returns.
TEST(Views, AliveAtExit) {
  // The three views keep the adapter and selection 2 after their interfaces are released.
  // globalThis.keep holds a panel wrapper and the list view's window past the script's end. The
  // script returns done(3), and the same 3 goes to ExpectClean below.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const a = probe.NewLvAdapter(50);
    for (const [name, cls] of [["lv", "IListView"], ["tile", "ITileView"], ["mc", "IMcListView"]]) {
      const v = qi(host, name, cls);
      v.SetAdapter(a);
      v.SetSel(2);
      v.Release();
    }
    const lv = qi(host, "lv", "IListView");
    globalThis.keep = [lv.HitTest(new k.CPoint(410, 105)), lv.ToIWindow()];
    lv.Release();
    probe.DropAdapters();
    return done(3);
  )JS",
                          Fixture(inst));
  ExpectClean(r, 3);
}

// The mouse moving over a view: the panel it comes onto hears hover (with the point in the
// panel), the one it leaves hears leave, both reach the view as EVT_OFPANEL, and the panel's own
// windows are hovered and left in turn. An item that scrolls out of the view, or a view that lets
// its adapter go, leaves its hovered panel; a handler may change the view meanwhile.
TEST(Views, MouseMovesHoverAndLeaveItemPanels) {
  // The list view sits at x 0..200, y 0..100, with 20-pixel rows, and its template splits each
  // panel into left (x 0..100) and right (x 100 to the panel's end). The tree view sits at x
  // 200..400, and other at y 150..200, below both. Moves use host coordinates, but the hover event
  // gives the point in the panel, so (150,25) on row 1 reads 150,5.
  Install inst;
  const char kLayout[] = R"XML(<host width="400" height="300">
  <root>
    <listview name="lv" pos="0,0,200,100" itemHeight="20">
      <template><text name="left" pos="0,0,100,-0"/><text name="right" pos="100,0,-0,-0"/></template>
    </listview>
    <treeview name="trv" pos="200,0,400,100"/>
    <window name="other" pos="0,150,200,200"/>
  </root>
</host>)XML";
  // Entering a panel logs the panel's hover before its child's, and leaving logs the child's leave
  // before the panel's, so moving from (150,8) to (150,25) gives "right-, leave 0, hover 1 at
  // 150,5, right+". onGetView builds a panel's template children and their slots only while the
  // panel has no children, so a panel filled again keeps one pair of slots. onHover clears itself
  // before detaching the adapter, so it runs once, and the panel leaves before any child hears
  // hover.
  RunResult r = RunChecks(inst, R"JS(
    const host = layoutHost("hover");
    const w = host.FindIChildByName("lv"), lv = k.QiIListView(w);
    const log = [];
    const take = () => { const s = log.join(", "); log.length = 0; return s; };
    const a = new k.SLvAdapter();
    a.onGetCount = () => 1000;
    a.onGetView = (pos, item, tmpl) => {
      if (item.GetChildrenCount() !== 0) return;
      item.InitFromXml(tmpl);
      for (const name of ["left", "right"]) {
        const child = item.FindIChildByName(name);
        slot(child, k.EVT_MOUSE_HOVER, () => { log.push(name + "+"); });
        slot(child, k.EVT_MOUSE_LEAVE, () => { log.push(name + "-"); });
      }
    };
    let onHover = null;
    const itemEvents = (view) => slot(view, k.EVT_OFPANEL, e => {
      const p = k.toEventOfPanel(e), id = p.pOrgEvt.GetID(), item = k.SGetItemIndex(p.pPanel);
      if (id === k.EVT_ITEMPANEL_HOVER) {
        const at = Number(k.toEventItemPanelHover(p.pOrgEvt).lParam);  // the point in the panel
        log.push("hover " + item + " at " + (at & 0xffff) + "," + (at >> 16));
        if (onHover) onHover();
      } else if (id === k.EVT_ITEMPANEL_LEAVE) {
        log.push("leave " + item);
      }
    });
    itemEvents(w);
    lv.SetAdapter(a);
    const move = (x, y) => host.SendMessage(0x0200, 0, lp(x, y));
    const hovered = (x, y) => lv.HitTest(new k.CPoint(x, y)).ToIWindow().GetState() & k.WndState_Hover;

    move(50, 5);
    eq("onto row 0", take(), "hover 0 at 50,5, left+");
    eq("row 0 hovered", hovered(50, 5), k.WndState_Hover);
    move(60, 8);
    eq("within its left half", take(), "");
    move(150, 8);
    eq("to its right half", take(), "left-, right+");
    move(150, 25);
    eq("onto row 1", take(), "right-, leave 0, hover 1 at 150,5, right+");
    eq("row 0 no longer hovered", hovered(50, 5), 0);
    move(50, 175);
    eq("onto another window", take(), "right-, leave 1");
    eq("row 1 no longer hovered", hovered(50, 25), 0);
    move(50, 45);
    host.SendMessage(0x02A3, 0, 0);  // WM_MOUSELEAVE: off the host
    eq("off the host", take(), "hover 2 at 50,5, left+, left-, leave 2");

    move(50, 5);
    lv.EnsureVisible(500);
    eq("its item scrolled out of the view", take(), "hover 0 at 50,5, left+, left-, leave 0");
    move(50, 5);
    take();
    lv.SetAdapter(0);
    ok("the adapter let go: " + log, log.length === 2 && log[0] === "left-" && log[1].startsWith("leave "));
    take();

    // A hover handler that lets the adapter go: the panel leaves within it.
    lv.SetAdapter(a);
    move(50, 175);
    onHover = () => { onHover = null; lv.SetAdapter(0); };
    move(50, 5);
    eq("the adapter let go while hovering", take(), "hover 0 at 50,5, leave 0");
    eq("no panel left", lv.HitTest(new k.CPoint(50, 5)), 0);

    // Tree views key their panels by item handle.
    const tv = k.QiITreeView(host.FindIChildByName("trv"));
    itemEvents(host.FindIChildByName("trv"));
    tv.SetAdapter(probe.NewTvAdapter(3, 2));
    move(250, 25);
    move(250, 45);
    eq("tree rows", take(), "hover 1003 at 50,5, leave 1003, hover 1006 at 50,5");
    tv.Release();
    lv.Release();
    host.DestroyWindow();
    probe.DropAdapters();
    return done(0);
  )JS",
                          app1::LayoutsPrelude(inst, {{"hover", kLayout}}));
  // In the tree part, the tree's left edge is at x=200, so (250,25) is 50,5 in row 1, item 1003,
  // and (250,45) leaves it for row 2, item 1006.
  ExpectClean(r);
}

}  // namespace
