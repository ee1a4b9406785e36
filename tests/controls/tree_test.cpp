// The tree control: inserting and walking items by handle, texts, images, data, checks and
// expansion; selection events from calls and clicks (a cancelled "changing" keeps the
// selection); a click on an item's toggle expands it; removed and made-up handles are refused.
#include <gtest/gtest.h>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using controls::Fixture;
using e2e::Install;
using e2e::RunResult;

namespace {

// Builds a tree whose top level reads first, a, b and later only, with a's children a0, a1, a2. a0
// goes in with STVI_FIRST, a2 right after a1, and first with STVI_FIRST under STVI_ROOT.
// InsertItem takes text, two images, data, parent and the item to follow, as b's images "1,2" and
// data 5 show. Arguments left out become zeros and a top-level append. GetNextItem walks depth
// first, so a's next is a0 and a2's next is b, while b, the last item, gives 0n.
TEST(TreeCtrl, InsertWalkAndItemState) {
  // Each test makes its own Install and hands it both to RunChecks and, through Fixture, to the
  // script's setup.
  Install inst;
  // Item data keeps 64 bits: 2n ** 40n reads back as 1099511627776n, -1 as -1n, and a Number 5 as
  // 5n. Check states are 0, 1 and 2. Checking a1 alone leaves a at 2, checking a sets a0, a1 and
  // a2 to 1, and unchecking a0 brings a back to 2. SortChildren throws a type error for a script
  // function and for a made-up address; with 0 the children keep the order a0, a1, a2.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const tc = qi(host, "tc", "ITreeCtrl");
    eq("reserved handles", [k.STVI_ROOT, k.STVI_FIRST, k.STVI_LAST].join(), "4294901760,4294901761,4294901762");
    eq("empty tree", tc.GetRootItem(), 0n);
    const a = tc.InsertItem("a");
    ok("a handle is a BigInt", typeof a === "bigint" && a !== 0n);
    const b = tc.InsertItem("b", 1, 2, 5, k.STVI_ROOT, k.STVI_LAST);
    const first = tc.InsertItem("first", 0, 0, 0, k.STVI_ROOT, k.STVI_FIRST);
    const a1 = tc.InsertItem("a1", 3, 4, 2n ** 40n, a);
    const a2 = tc.InsertItem("a2", 0, 0, -1, a, a1);
    const a0 = tc.InsertItem("a0", 0, 0, 0, a, k.STVI_FIRST);
    eq("root item", tc.GetRootItem(), first);
    eq("next sibling", tc.GetNextSiblingItem(first), a);
    eq("prev sibling", tc.GetPrevSiblingItem(b), a);
    eq("first child", tc.GetChildItem(a, 1), a0);
    eq("last child", tc.GetChildItem(a, 0), a2);
    eq("a missing flag is 0: the last child", tc.GetChildItem(a), a2);
    eq("top-level from the root", tc.GetChildItem(k.STVI_ROOT, 1), first);
    eq("parent", tc.GetParentItem(a1), a);
    eq("top-level parent", tc.GetParentItem(a), 0n);
    eq("depth-first next", [first, a, a0, a1, a2].map(h => tc.GetNextItem(h)).join(), [a, a0, a1, a2, b].join());
    eq("after the last", tc.GetNextItem(b), 0n);
    eq("a Number handle", tc.GetParentItem(Number(a1)), a);
    eq("has children", tc.ItemHasChildren(a) + "," + tc.ItemHasChildren(b), "1,0");
    const s = new k.SStringA();
    eq("text read", tc.GetItemText(a1, s), 1);
    eq("text", s.c_str(), "a1");
    eq("text set", tc.SetItemText(a1, "Ä1"), 1);
    tc.GetItemText(a1, s);
    eq("UTF-8 text", s.c_str(), "Ä1");
    eq("no text given: refused", tc.SetItemText(a1), 0);
    tc.GetItemText(a1, s);
    eq("text kept", s.c_str(), "Ä1");
    eq("images", tc.GetItemImage(a1).join(), "3,4");
    eq("images of b", tc.GetItemImage(b).join(), "1,2");
    eq("no argument", tc.GetItemImage(), undefined);
    eq("images set", tc.SetItemImage(a1, 7, 8), 1);
    eq("images read", tc.GetItemImage(a1).join(), "7,8");
    eq("data 64 bits", tc.GetItemData(a1), 1099511627776n);
    eq("data -1", tc.GetItemData(a2), -1n);
    eq("data of a Number 5", tc.GetItemData(b), 5n);
    eq("data set", tc.SetItemData(b, 2n ** 40n), 1);
    eq("data read", tc.GetItemData(b), 1099511627776n);
    // Only text given: zeros for the rest, a top-level item at the end.
    const last = tc.InsertItem("only");
    eq("appended at the top level", tc.GetNextSiblingItem(b), last);
    eq("zeros", tc.GetItemImage(last).join() + ":" + tc.GetItemData(last), "0,0:0");
    eq("insert after an item of another parent refused", tc.InsertItem("x", 0, 0, 0, a, b), 0n);
    // Checks: a subtree follows its item, parents follow their children.
    eq("unchecked", tc.GetCheckState(a), 0);
    eq("check a child", tc.SetCheckState(a1, 1), 1);
    eq("parent partly checked", tc.GetCheckState(a), 2);
    tc.SetCheckState(a, 1);
    eq("subtree checked", [a0, a1, a2].map(h => tc.GetCheckState(h)).join(), "1,1,1");
    tc.SetCheckState(a0, 0);
    eq("partly again", tc.GetCheckState(a), 2);
    // Expansion.
    eq("collapsed", tc.Expand(a, k.TVC_EXPAND), 1);
    tc.Expand(a, k.TVC_TOGGLE);
    tc.Expand(a, k.TVC_TOGGLE);
    eq("ensure visible", tc.EnsureVisible(a2), 1);
    // Sorting takes no script function; 0 leaves the order.
    throwsType("script comparison", () => tc.SortChildren(a, (x, y) => 0, 0));
    throwsType("made-up comparison address", () => tc.SortChildren(a, 4096, 0));
    tc.SortChildren(a, 0, 0);
    eq("order kept", tc.GetChildItem(a, 1), a0);
    throwsType("text into a plain object", () => tc.GetItemText(a, {}));
    eq("text without a string", tc.GetItemText(a), 0);
    eq("remove", tc.RemoveItem(a), 1);
    eq("a's subtree gone", tc.GetNextSiblingItem(first), b);
    tc.RemoveAllItems();
    eq("all removed", tc.GetRootItem(), 0n);
    tc.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // Checked once the script has released the control it queried and destroyed its host; scripts
  // that end in done(0) go with this one-argument call.
  ExpectClean(r);
}

// Removing a takes a1 with it and clears the selection a1 held. Each value in stale then goes
// through every item method: the removed handles, a number no item has, 2n ** 63n, the largest
// 64-bit value, the Numbers 1 and -1, and the reserved STVI_FIRST and STVI_LAST. Getters give 0 or
// 0n, images read "0,0", setters give 0, and GetItemText leaves the out string at "kept".
TEST(TreeCtrl, StaleAndMadeUpHandlesAreRefused) {
  Install inst;
  // After the loop live is still the only item and has nothing after it, so no refused InsertItem
  // or SortChildren added or moved an item. A second tree, tc2, refuses live both for removal and
  // for text, because handles name items of one tree only.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const tc = qi(host, "tc", "ITreeCtrl");
    const a = tc.InsertItem("a"), a1 = tc.InsertItem("a1", 0, 0, 9, a);
    tc.SelectItem(a1);
    tc.RemoveItem(a);
    eq("selection went with the item", tc.GetSelectedItem(), 0n);
    const other = qi(host, "tc", "ITreeCtrl");
    const stale = [a, a1, 12345n, 2n ** 63n, 2n ** 64n - 1n, 1, -1, k.STVI_FIRST, k.STVI_LAST];
    const live = tc.InsertItem("live");
    for (const h of stale) {
      const name = String(h);
      eq("remove " + name, tc.RemoveItem(h), 0);
      eq("next " + name, tc.GetNextSiblingItem(h), 0n);
      eq("prev " + name, tc.GetPrevSiblingItem(h), 0n);
      eq("child " + name, tc.GetChildItem(h), 0n);
      eq("parent " + name, tc.GetParentItem(h), 0n);
      eq("depth-first " + name, tc.GetNextItem(h), 0n);
      eq("select " + name, tc.SelectItem(h), 0);
      const s = new k.SStringA("kept");
      eq("text " + name, tc.GetItemText(h, s), 0);
      eq("out string kept " + name, s.c_str(), "kept");
      eq("set text " + name, tc.SetItemText(h, "x"), 0);
      eq("images " + name, tc.GetItemImage(h).join(), "0,0");
      eq("set images " + name, tc.SetItemImage(h, 1, 1), 0);
      eq("data " + name, tc.GetItemData(h), 0n);
      eq("set data " + name, tc.SetItemData(h, 1), 0);
      eq("children " + name, tc.ItemHasChildren(h), 0);
      eq("check " + name, tc.GetCheckState(h), 0);
      eq("set check " + name, tc.SetCheckState(h, 1), 0);
      eq("expand " + name, tc.Expand(h, k.TVC_TOGGLE), 0);
      eq("ensure visible " + name, tc.EnsureVisible(h), 0);
      eq("insert under " + name, tc.InsertItem("y", 0, 0, 0, h), 0n);
      tc.SortChildren(h, 0, 0);
    }
    eq("only the live item", tc.GetRootItem(), live);
    eq("and nothing after it", tc.GetNextItem(live), 0n);
    // Handles of one tree name nothing in another.
    const host2 = newHost();
    const tc2 = qi(host2, "tc", "ITreeCtrl");
    eq("handle of another tree", tc2.RemoveItem(live), 0);
    eq("text of another tree's item", tc2.SetItemText(live, "z"), 0);
    tc2.Release();
    host2.DestroyWindow();
    tc.Release();
    other.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // Each queried interface, other included, is released and each host destroyed before done(0).
  ExpectClean(r);
}

// SelectItem first raises changing, then changed. A handler may set bCancel, and then SelectItem
// returns 0, b stays selected and changed never comes. cancel is compared through
// BigInt(s.hNewSel), so the match holds whether the event gives the handle as a Number or a
// BigInt. Expand events carry bCollapsed, 0 on expanding and 1 on collapsing, and an Expand that
// changes nothing raises none. A changing handler that removes a1 makes SelectItem(a1) return 0
// and leaves b selected.
TEST(TreeCtrl, SelectionAndExpandEventsFromCallsAndClicks) {
  Install inst;
  // Rows are 20 pixels tall from y=200, so y=210 is row 0 (a), y=230 row 1 and y=250 row 2. Row 1
  // is a1 while a is expanded and b once a collapses; with a collapsed there are only two rows, so
  // a click at y=250 raises nothing. On a's row, x 0..15 is the toggle box, which expands or
  // collapses without selecting, and x 16..31 is the check box, which sets a to 1. With the
  // horizontal position at -10, the content starts 10 pixels right, so x=4 misses the toggle box
  // by 6 pixels and selects a.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const tc = qi(host, "tc", "ITreeCtrl"), w = host.FindIChildByName("tc");
    const a = tc.InsertItem("a"), a1 = tc.InsertItem("a1", 0, 0, 0, a), b = tc.InsertItem("b");
    const log = [];
    let cancel = 0n;
    slot(w, k.EVT_TC_SELCHANGING, e => {
      const s = k.toEventTCSelChanging(e);
      log.push("changing");
      if (BigInt(s.hNewSel) === cancel) s.bCancel = 1;
    });
    slot(w, k.EVT_TC_SELCHANGED, () => { log.push("changed"); });
    slot(w, k.EVT_TC_EXPAND, e => { log.push("expand:" + k.toEventTCExpand(e).bCollapsed); });
    slot(w, k.EVT_TC_CHECKSTATE, () => { log.push("check"); });
    eq("select", tc.SelectItem(b), 1);
    eq("selected", tc.GetSelectedItem(), b);
    eq("events", log.join(), "changing,changed");
    log.length = 0;
    cancel = a;
    eq("cancelled", tc.SelectItem(a), 0);
    eq("kept", tc.GetSelectedItem(), b);
    eq("only changing", log.join(), "changing");
    log.length = 0;
    cancel = 0n;
    // Rows of 20 pixels from y=200; a has a child, so its toggle box is x 0..15.
    click(host, 8, 210);
    eq("toggle click expands", tc.GetChildItem(a) !== 0n && log.includes("expand:0"), true);
    eq("toggle does not select", tc.GetSelectedItem(), b);
    log.length = 0;
    click(host, 100, 230);  // row 1: a1, now shown
    eq("click selects the row", tc.GetSelectedItem(), a1);
    eq("click events", log.join(), "changing,changed");
    log.length = 0;
    click(host, 8, 210);
    ok("toggle click collapses", log.includes("expand:1"));
    log.length = 0;
    click(host, 100, 230);  // row 1 is b again
    eq("row after collapse", tc.GetSelectedItem(), b);
    log.length = 0;
    click(host, 24, 250);  // row 2 does not exist
    eq("click below the rows", log.length, 0);
    click(host, 24, 210);  // a's check box (x 16..31)
    eq("check box click", tc.GetCheckState(a), 1);
    ok("check event", log.includes("check"));
    log.length = 0;
    tc.Expand(a, k.TVC_EXPAND);
    eq("expand event from a call", log.join(), "expand:0");
    log.length = 0;
    tc.Expand(a, k.TVC_EXPAND);
    eq("no change: no event", log.length, 0);
    // Scrolled to before the content's start, a point short of it is on no toggle.
    eq("horizontal range", tc.SetScrollRange(0, -100, 100, 0), 1);
    tc.SetScrollPos(0, -10, 0);
    click(host, 4, 210);  // 6 pixels left of a's toggle box
    eq("left of the content: selects", log.join(), "changing,changed");
    eq("selected", tc.GetSelectedItem(), a);
    tc.SelectItem(b);
    log.length = 0;
    // A handler that removes the item being selected.
    slot(w, k.EVT_TC_SELCHANGING, e => { tc.RemoveItem(a1); });
    eq("item removed during the change", tc.SelectItem(a1), 0);
    eq("no stale selection", tc.GetSelectedItem(), b);
    tc.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // As in the other tests, the result is checked after the script released tc and destroyed the
  // host.
  ExpectClean(r);
}

}  // namespace
