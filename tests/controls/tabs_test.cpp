// The tab control and its pages: pages from the layout and from calls, titles (wide and 8-bit
// text), icons, the selected page as the only visible one, selection events from calls and clicks
// (a cancelled "changing" keeps the page), hover events, removal, and the bad-input table.
#include <gtest/gtest.h>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using controls::Fixture;
using e2e::Install;
using e2e::RunResult;

namespace {

// Two tab controls. In "tabs" only the page children count as pages, so the text child "note"
// leaves three. curSel picks p1, and p1's own pos is not used: every page is expected at
// 0,20,300,200, below the 20-pixel tabs and across the 300x200 control. With 60-pixel tabs, x
// 0..59 is tab 0, 60..119 is tab 1, 120..179 is tab 2, and from x 180 on no tab is hit. Button b0
// at 10,10..50,30 on p0 lands at host 10,30..50,50, which the click at 20,40 hits. "none" has no
// children and serves the empty-control checks.
const char kLayout[] = R"XML(<host title="Tabs" width="400" height="300">
  <root>
    <tabctrl name="tabs" pos="0,0,300,200" tabWidth="60" tabHeight="20" curSel="1">
      <page name="p0" title="First" icon="1"><button name="b0" id="5" pos="10,10,50,30"/></page>
      <page name="p1" title="Second" pos="5,5,10,10"/>
      <text name="note" pos="0,0,0,0"/>
      <page name="p2"/>
    </tabctrl>
    <tabctrl name="none" pos="300,0,400,100"/>
  </root>
</host>)XML";

// Builds the script prelude from the control fixture's own prelude plus helpers for this layout.
// pagesOf joins the page names with commas and marks the visible one with "*". Pages made by
// InsertItem have empty names, so four pages read like "p0,,p1*,p2". titleOf goes through the
// ITabPage query and releases it again. move sends a raw message at a point packed by lp.
std::string Prelude(const Install& inst) {
  std::string prelude = Fixture(inst);
  // The layout file goes under the install's work folder before the script runs, so
  // layoutHost("tabs") can find it by name.
  e2e::WriteFile(inst.work() + "/res/layout/tabs", kLayout);
  return prelude + R"JS(
function tabsHost() { return layoutHost("tabs"); }
// The names of the pages in order, the visible one marked with "*".
function pagesOf(tab) {
  const out = [];
  for (let i = 0; i < tab.GetItemCount(); i++) {
    const p = tab.GetPage(i);
    out.push(p.GetName() + (p.IsVisible(0) ? "*" : ""));
  }
  return out.join();
}
function titleOf(tab, i) {
  const page = k.QiITabPage(tab.GetPage(i));
  const title = page.GetTitle();
  page.Release();
  return title;
}
function move(host, x, y) { host.SendMessage(0x0200, 0, lp(x, y)); }
)JS";
}

// Covers pages, titles and icons. SetItemTitle accepts any value, and a number gives an empty
// title. GetPageIndex matches titles when its second argument is non-zero and window names when it
// is 0, so "Second" looked up by name gives -1. Insert trace: start with [p0, p1, p2] and p1
// selected. "Neu" at 1 pushes p1 to index 2, and the selection follows it. The untitled insert
// goes to 0, "End" at 99 lands at 5, "Last" at -1 lands at 6, and "Zero" with no index goes to 0.
// The result is Zero|||Neu 😀|Second|Third|End|Last; p0's title was emptied by the 42.
TEST(TabCtrl, PagesTitlesAndIcons) {
  // Prelude writes its layout into this install's work folder, which the script then loads.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = tabsHost();
    const tab = qi(host, "tabs", "ITabCtrl");
    eq("pages of the layout (other children are no pages)", tab.GetItemCount(), 3);
    eq("the layout's selection", tab.GetCurSel(), 1);
    eq("only the selected page visible", pagesOf(tab), "p0,p1*,p2");
    const p1 = tab.GetPage(1);
    ok("a plain window", typeof p1.GetChildrenCount === "function" && p1.GetTitle === undefined);
    ok("a new object each call", tab.GetPage(1) !== p1);
    const rc = p1.GetWindowRect();
    eq("a page fills the space below the tabs", [rc.left, rc.top, rc.right, rc.bottom].join(), "0,20,300,200");
    for (const i of [-1, 3, 2 ** 31 - 1, -(2 ** 31)]) eq("no page " + i, tab.GetPage(i), 0);
    eq("no page in an empty control", peek(host, "none", "ITabCtrl").GetPage(0), 0);
    eq("nothing selected in an empty control", peek(host, "none", "ITabCtrl").GetCurSel(), -1);
    // Page objects: title and icon round trips.
    const page = k.QiITabPage(tab.GetPage(0));
    eq("layout title", page.GetTitle(), "First");
    eq("layout icon", page.GetIconIndex(), 1);
    eq("a page without a title", titleOf(tab, 2), "");
    eq("a page without an icon", peek(host, "p2", "ITabPage").GetIconIndex(), -1);
    const TITLES = [["Über €", "Über €"], ["", ""], [5, ""], [undefined, ""], ["😀 x", "😀 x"]];
    for (const [t, want] of TITLES) {
      eq("SetTitle " + String(t), page.SetTitle(t), undefined);
      eq("GetTitle after " + String(t), page.GetTitle(), want);
    }
    page.SetIconIndex(7);
    eq("icon set", page.GetIconIndex(), 7);
    page.SetIconIndex(-(2 ** 31));
    eq("icon of any integer", page.GetIconIndex(), -(2 ** 31));
    page.Release();
    // Titles through the tab control (8-bit text).
    eq("title of a page", tab.SetItemTitle(2, "Third"), 1);
    eq("read from the page", titleOf(tab, 2), "Third");
    eq("title of no page", tab.SetItemTitle(9, "x"), 0);
    eq("title that is no text", tab.SetItemTitle(0, 42), 1);
    eq("null title reads as empty", titleOf(tab, 0), "");
    // Page index by title (second argument non-zero) or by window name.
    const FIND = [["Third", 1, 2], ["p1", 0, 1], ["Second", 0, -1], ["Second", 1, 1], ["p1", 1, -1],
                  ["nope", 1, -1], [5, 1, -1], [undefined, 0, -1]];
    for (const [name, byTitle, want] of FIND) eq("index of " + String(name) + "/" + byTitle, tab.GetPageIndex(name, byTitle), want);
    // New pages: wide-text titles, position, the selection follows its page.
    eq("insert before page 1", tab.InsertItem("Neu 😀", 1), 1);
    eq("its title", titleOf(tab, 1), "Neu 😀");
    eq("four pages, selection kept on its page", pagesOf(tab), "p0,,p1*,p2");
    eq("selection index moved", tab.GetCurSel(), 2);
    eq("a page made by a call is hidden", tab.GetPage(1).IsVisible(0), 0);
    eq("InsertItem(5, 0): no title, first place", tab.InsertItem(5, 0), 0);
    eq("no title", titleOf(tab, 0), "");
    eq("index past the end appends", tab.InsertItem("End", 99), 5);
    eq("index -1 appends", tab.InsertItem("Last", -1), 6);
    eq("a missing index is 0", tab.InsertItem("Zero"), 0);
    eq("count", tab.GetItemCount(), 8);
    eq("titles", [0, 1, 2, 3, 4, 5, 6, 7].map(i => titleOf(tab, i)).join("|"), "Zero|||Neu 😀|Second|Third|End|Last");
    const made = tab.GetPage(7);
    const mrc = made.GetWindowRect();
    eq("a made page is placed too", [mrc.left, mrc.top, mrc.right, mrc.bottom].join(), "0,20,300,200");
    const mp = k.QiITabPage(made);
    eq("a made page answers QiITabPage", mp.GetTitle(), "Last");
    mp.Release();
    tab.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  // Called with no second argument, matching the done(0) the script returns;
  // BadInputAndAliveAtExit passes 5 alongside done(5).
  ExpectClean(r);
}

// Covers selection by calls and by clicks. The changing handler cancels when the new index equals
// cancel; -1 lets every change through. The changed handler records pagesOf at that moment, which
// shows the new page already visible. Selecting the current page again, or naming no page, fires
// nothing. Clicks follow the 60-pixel tabs: x 30 is tab 0, x 90 is tab 1, x 200 is past the third
// tab's end at 180, and y 20 is the page's first row. The moves before the hover handlers end
// inside the page. So 130 then yields hover:2, 140 stays on tab 2, 10 gives leave:2 and hover:0,
// and 250 leaves tab 0.
TEST(TabCtrl, SwitchingByCallsAndClicks) {
  Install inst;
  // The last handler empties the control from inside a selection change. SetCurSel then answers 0,
  // and the control is left with no pages and selection -1.
  RunResult r = RunChecks(inst, R"JS(
    const host = tabsHost();
    const tab = qi(host, "tabs", "ITabCtrl"), w = host.FindIChildByName("tabs");
    const log = [];
    let cancel = -1;
    slot(w, k.EVT_TAB_SELCHANGING, e => {
      const s = k.toEventTabSelChanging(e);
      log.push("changing:" + s.uOldSel + ">" + s.uNewSel);
      if (s.uNewSel === cancel) s.bCancel = 1;
    });
    slot(w, k.EVT_TAB_SELCHANGED, e => {
      const s = k.toEventTabSelChanged(e);
      log.push("changed:" + s.uOldSel + ">" + s.uNewSel + ":" + pagesOf(tab));
    });
    eq("select by call", tab.SetCurSel(2), 1);
    eq("events of a call; the page is shown before changed", log.join(), "changing:1>2,changed:1>2:p0,p1,p2*");
    log.length = 0;
    eq("the selected page again", tab.SetCurSel(2), 1);
    eq("no events", log.length, 0);
    for (const i of [-1, 3, 99]) eq("no page " + i, tab.SetCurSel(i), 0);
    eq("still no events", log.length, 0);
    cancel = 0;
    eq("cancelled call", tab.SetCurSel(0), 0);
    eq("page kept", pagesOf(tab), "p0,p1,p2*");
    eq("only changing", log.join(), "changing:2>0");
    log.length = 0;
    click(host, 30, 10);  // tab 0: cancelled
    eq("cancelled click keeps the page", tab.GetCurSel(), 2);
    eq("click: only changing", log.join(), "changing:2>0");
    log.length = 0;
    cancel = -1;
    click(host, 90, 10);  // tab 1
    eq("click switches", tab.GetCurSel(), 1);
    eq("events of a click", log.join(), "changing:2>1,changed:2>1:p0,p1*,p2");
    log.length = 0;
    click(host, 200, 10);  // past the last tab
    click(host, 30, 100);  // inside the page
    click(host, 30, 20);   // just below the tabs
    eq("clicks beside the tabs change nothing", tab.GetCurSel() + ":" + log.length, "1:0");
    click(host, 0, 0);
    eq("the tab's first pixel", tab.GetCurSel(), 0);
    eq("a button on the shown page gets clicks", (() => {
      let cmds = 0;
      slot(host.FindIChildByName("b0"), k.EVT_CMD, () => { cmds++; });
      click(host, 20, 40);
      return cmds;
    })(), 1);
    log.length = 0;
    // Hover and leave.
    move(host, 130, 10);
    move(host, 140, 10);
    move(host, 10, 10);
    move(host, 10, 150);
    const hover = [];
    slot(w, k.EVT_TAB_ITEMHOVER, e => { hover.push("hover:" + k.toEventTabItemHover(e).iHover); });
    slot(w, k.EVT_TAB_ITEMLEAVE, e => { hover.push("leave:" + k.toEventTabItemLeave(e).iLeave); });
    move(host, 130, 10);
    move(host, 140, 10);
    move(host, 10, 10);
    move(host, 250, 10);
    eq("hover events", hover.join(), "hover:2,leave:2,hover:0,leave:0");
    // A handler that empties the control while the selection changes.
    slot(w, k.EVT_TAB_SELCHANGING, () => { tab.RemoveAllItems(); });
    eq("pages gone during the change", tab.SetCurSel(2), 0);
    eq("nothing left", tab.GetItemCount() + ":" + tab.GetCurSel(), "0:-1");
    tab.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// Covers removal. RemoveItem's second argument picks the page to select among those left, and it
// is used only when the selected page goes. Removing p0 before p1 keeps p1 and only shifts its
// index from 1 to 0, with no event. Trace from [p1*, p2, a, b]: removing 0 with 2 selects b of
// [p2, a, b] (event 0>2). Removing b with 50 clamps to the last of [p2, a] (event 2>1). Removing a
// with -7 clamps to the first (event 1>0). Removing the last page gives selection -1 with no
// event. Removal also destroys the page window and its children.
TEST(TabCtrl, RemovingPages) {
  Install inst;
  // Later checks cover pages that end outside the control's calls. A page destroyed by the script
  // drops from the count and, if selected, clears the selection. A destroy handler ends another
  // page during RemoveAllItems. A visibility handler destroys the whole control during SetCurSel,
  // which still answers 1; after that the wrapper reports no pages.
  RunResult r = RunChecks(inst, R"JS(
    const host = tabsHost();
    const tab = qi(host, "tabs", "ITabCtrl"), w = host.FindIChildByName("tabs");
    const log = [];
    slot(w, k.EVT_TAB_SELCHANGED, e => {
      const s = k.toEventTabSelChanged(e);
      log.push(s.uOldSel + ">" + s.uNewSel);
    });
    const p0 = tab.GetPage(0);
    eq("remove a page before the selected one", tab.RemoveItem(0, 2), 1);
    eq("the selected page stays", pagesOf(tab), "p1*,p2");
    eq("its index follows", tab.GetCurSel(), 0);
    eq("no event", log.length, 0);
    eq("the removed page's window is gone", p0.GetIParent(), 0);
    eq("the removed page's button is gone", host.FindIChildByName("b0"), 0);
    for (const i of [-1, 2, 2 ** 31 - 1]) eq("remove no page " + i, tab.RemoveItem(i, 0), 0);
    tab.InsertItem("a", -1);
    tab.InsertItem("b", -1);
    eq("four pages", pagesOf(tab), "p1*,p2,,");
    eq("remove the selected page, select page 2 of those left", tab.RemoveItem(0, 2), 1);
    eq("selected", pagesOf(tab), "p2,,*");
    eq("changed event", log.join(), "0>2");
    log.length = 0;
    eq("a page index past the end selects the last", tab.RemoveItem(2, 50), 1);
    eq("last selected", pagesOf(tab), "p2,*");
    eq("a negative page index selects the first", tab.RemoveItem(1, -7), 1);
    eq("first selected", pagesOf(tab), "p2*");
    eq("remove the last page", tab.RemoveItem(0, 0), 1);
    eq("no selection", tab.GetItemCount() + ":" + tab.GetCurSel(), "0:-1");
    eq("events", log.join(), "2>1,1>0");
    eq("a first page is selected at once", tab.InsertItem("again", -1), 0);
    eq("shown", pagesOf(tab), "*");
    tab.InsertItem("more", -1);
    // A page ended by the script itself: the control counts only live pages.
    tab.GetPage(0).Destroy();
    eq("one page left", tab.GetItemCount(), 1);
    eq("the selected page went", tab.GetCurSel(), -1);
    eq("select again", tab.SetCurSel(0), 1);
    // A destroy handler that ends a later page while all are removed.
    tab.InsertItem("x", -1);
    tab.InsertItem("y", -1);
    k.SConnect(tab.GetPage(0), k.EVT_DESTROY, null, () => { tab.GetPage(tab.GetItemCount() - 1).Destroy(); });
    tab.RemoveAllItems();
    eq("all gone", tab.GetItemCount() + ":" + tab.GetCurSel(), "0:-1");
    eq("other children stay", host.FindIChildByName("note") !== 0, true);
    // A page's visibility handler that ends the whole control while the pages switch.
    tab.InsertItem("s", -1);
    tab.InsertItem("t", -1);
    k.SConnect(tab.GetPage(1), k.EVT_VISIBLECHANGED, null, () => { w.Destroy(); });
    eq("switched while the control went", tab.SetCurSel(1), 1);
    eq("the control is gone", host.FindIChildByName("tabs"), 0);
    eq("a gone control has no pages", tab.GetItemCount(), 0);
    tab.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// Wrong `this`, arguments of the wrong kind, and tab controls alive at exit.
TEST(TabCtrl, BadInputAndAliveAtExit) {
  // Covers bad input. Each tab method called with a this that is not a tab control throws a
  // TypeError about the missing this pointer, and page methods likewise refuse tab controls and
  // windows. QiITabCtrl of a made-up address throws instead of answering 0. A valueOf that throws
  // passes its own error through, and a Symbol where a number goes throws; neither inserts a page.
  // A title of 1<<20 characters is kept whole, and the string "1" works as an index.
  Install inst;
  // The keep array, the connected handler and the hover state left by move(10,10) are all still
  // alive when the script returns done(5), and ExpectClean is given the same 5.
  RunResult r = RunChecks(inst, R"JS(
    const host = tabsHost();
    const tab = qi(host, "tabs", "ITabCtrl"), page = qi(host, "p0", "ITabPage");
    const w = host.FindIChildByName("tabs");
    const THIS = [["a plain object", {}], ["a number", 5], ["a window", w], ["a page", page], ["null", null]];
    for (const [what, self] of THIS) {
      throwsType("GetCurSel on " + what, () => tab.GetCurSel.call(self), "no this pointer exist");
      throwsType("InsertItem on " + what, () => tab.InsertItem.call(self, "x", 0), "no this pointer exist");
      throwsType("GetPage on " + what, () => tab.GetPage.call(self, 0), "no this pointer exist");
    }
    for (const [what, self] of [["a tab control", tab], ["a plain object", {}], ["a window", w]]) {
      throwsType("GetTitle on " + what, () => page.GetTitle.call(self), "no this pointer exist");
      throwsType("SetIconIndex on " + what, () => page.SetIconIndex.call(self, 1), "no this pointer exist");
    }
    eq("nothing inserted", tab.GetItemCount(), 3);
    eq("a page of the layout outside a tab control", peek(host, "p1", "ITabPage").GetTitle(), "Second");
    eq("a tab control is no page", k.QiITabPage(w), 0);
    eq("a page is no tab control", k.QiITabCtrl(host.FindIChildByName("p0")), 0);
    throwsType("query of a made-up address", () => k.QiITabCtrl(4096));
    throwsType("an index that throws", () => tab.SetCurSel({ valueOf() { throw new TypeError("idx"); } }), "idx");
    throwsType("a title that is a Symbol", () => tab.InsertItem("x", Symbol("s")));
    eq("still three pages", tab.GetItemCount(), 3);
    eq("a huge title", tab.InsertItem("x".repeat(1 << 20), -1), 3);
    eq("kept whole", titleOf(tab, 3).length, 1 << 20);
    eq("a title with a NUL", tab.SetItemTitle(3, "a\u0000b"), 1);
    eq("index as a string", tab.GetPage("1").GetName(), "p1");
    // Left alive at exit: the control, a page object, a handler and a hover state.
    globalThis.keep = [tab, page, tab.GetPage(0)];
    slot(w, k.EVT_TAB_SELCHANGED, () => 1);
    move(host, 10, 10);
    return done(5);
  )JS",
                          Prelude(inst));
  ExpectClean(r, 5);
}

}  // namespace
