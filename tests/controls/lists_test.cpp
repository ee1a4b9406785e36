// The list box and the combo boxes: items, data, texts and selections through each method group,
// selection events from API calls and from clicks (a cancelled "changing" keeps the selection),
// and the bad-input table.
#include <gtest/gtest.h>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using controls::Fixture;
using e2e::Install;
using e2e::RunResult;

namespace {

// Runs against the layout's list box, which starts with apple, banana and cherry. After dates, an
// empty text from 42, Ärger inserted at 0 and zz appended, the order is Ärger, apple, banana,
// cherry, dates, empty, zz. So FindString(-1, "CHER") gives 3 by a case-blind prefix match.
// FindString(3, "a") searches from 4, skips dates (which only contains an a), and wraps round to
// apple at 1.
TEST(ListBox, ItemsDataTextsAndFind) {
  // Each test works in an Install of its own, and the same value feeds Fixture so the layout
  // belongs to that run.
  Install inst;
  // With the item height set to 10, the box's 100 pixels show ten rows. With 37 items,
  // EnsureVisible(36) sets the top to 36 - 10 + 1 = 27. An index of 2**32 + 1 reads item 1 because
  // only the low 32 bits count.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const lb = qi(host, "lb", "IListBox");
    eq("items from the layout", lb.GetCount(), 3);
    eq("layout data", lb.GetItemData(0), 7n);
    eq("layout image", lb.GetItemImage(0), 1);
    const s = new k.SStringA();
    eq("text read", lb.GetIText(1, 0, s), 1);
    eq("text of an element", s.c_str(), "banana");
    eq("appended", lb.AddString("dates"), 3);
    eq("only a text: image 0, data 0", lb.GetItemData(3) + ":" + lb.GetItemImage(3), "0:0");
    eq("text that is no string", lb.AddString(42, 1, 0), 4);
    lb.GetIText(4, 0, s);
    eq("null text stored as empty", s.c_str(), "");
    eq("inserted", lb.InsertString(0, "Ärger", 2, 2n ** 40n), 0);
    eq("insert beyond the end appends", lb.InsertString(99, "zz"), 6);
    eq("count", lb.GetCount(), 7);
    eq("data keeps 64 bits", lb.GetItemData(0), 1099511627776n);
    eq("set data -1", lb.SetItemData(1, -1), 1);
    eq("data -1", lb.GetItemData(1), -1n);
    eq("data from a BigInt index", lb.GetItemData(1n), -1n);
    eq("index from the low 32 bits", lb.GetItemData(2n ** 32n + 1n), -1n);
    lb.GetIText(0, 0, s);
    eq("UTF-8 text", s.c_str(), "Ärger");
    eq("find ignores case", lb.FindString(-1, "CHER"), 3);
    eq("find after, round to the start", lb.FindString(3, "a"), 1);
    eq("find none", lb.FindString(-1, "xyz"), -1);
    eq("find without text", lb.FindString(-1), -1);
    eq("image set", lb.SetItemImage(2, 9), 1);
    eq("image read", lb.GetItemImage(2), 9);
    eq("item height", lb.GetItemHeight(), 20);
    lb.SetItemHeight(10);
    eq("item height set", lb.GetItemHeight(), 10);
    for (let i = 0; i < 30; i++) lb.AddString("more " + i);
    eq("top index", lb.GetTopIndex(), 0);
    eq("top index set", lb.SetTopIndex(12), 1);
    eq("top index read", lb.GetTopIndex(), 12);
    lb.EnsureVisible(2);
    eq("scrolled to an item above", lb.GetTopIndex(), 2);
    lb.EnsureVisible(36);
    eq("scrolled to the last", lb.GetTopIndex(), 27);
    eq("deleted", lb.DeleteString(0), 1);
    eq("count after delete", lb.GetCount(), 36);
    lb.DeleteAll();
    eq("all deleted", lb.GetCount(), 0);
    // Indexes naming no item: refused, out-values untouched, nothing read.
    const bad = [-1, 5, 2 ** 31 - 1, -(2 ** 31)];
    lb.AddString("only");
    for (const i of bad) {
      eq("data of " + i, lb.GetItemData(i), 0n);
      eq("set data of " + i, lb.SetItemData(i, 5), 0);
      const t = new k.SStringA("kept");
      eq("text of " + i, lb.GetIText(i, 0, t), 0);
      eq("out string kept for " + i, t.c_str(), "kept");
      eq("delete " + i, lb.DeleteString(i), 0);
      eq("image of " + i, lb.SetItemImage(i, 1), 0);
      eq("top index " + i, lb.SetTopIndex(i), 0);
      eq("select " + i, lb.SetCurSel(i === -1 ? -2 : i), 0);
    }
    eq("text without a string", lb.GetIText(0, 0), 0);
    throwsType("text into a plain object", () => lb.GetIText(0, 0, {}), "no this pointer exist");
    throwsType("text into a made-up address", () => lb.GetIText(0, 0, 4096));
    throwsType("text into a window", () => lb.GetIText(0, 0, host.FindIChildByName("lb")));
    eq("still one item", lb.GetCount(), 1);
    lb.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // The result is judged only after the script has released its query reference and destroyed the
  // host.
  ExpectClean(r);
}

// Selections made by SetCurSel with a second argument of 1, and by clicks, raise changing then
// changed. A changing handler that sets bCancel keeps the old selection and no changed follows.
// Clicks map y to a row from the box top at 100 in 20-pixel rows: 125 is row 1, 105 row 0, 145 row
// 2, and 190 lies below the three items, so nothing fires.
TEST(ListBox, SelectionEventsFromCallsClicksAndKeys) {
  Install inst;
  // Deleting before the selection moves it down (2 to 1), and inserting before it moves it up (1
  // to 2). Deleting the selected item clears it to -1. A changing handler that empties the list
  // makes SetCurSel return 0 and leaves nothing selected.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const lb = qi(host, "lb", "IListBox"), w = host.FindIChildByName("lb");
    const log = [];
    let cancel = -99;
    slot(w, k.EVT_LB_SELCHANGING, e => {
      const s = k.toEventLBSelChanging(e);
      log.push("changing:" + s.nOldSel + ">" + s.nNewSel);
      if (s.nNewSel === cancel) s.bCancel = 1;
    });
    slot(w, k.EVT_LB_SELCHANGED, e => {
      const s = k.toEventLBSelChanged(e);
      log.push("changed:" + s.nOldSel + ">" + s.nNewSel);
    });
    slot(w, k.EVT_LB_DBCLICK, e => { log.push("dbl:" + k.toEventLBDbClick(e).nCurSel); });
    eq("no selection", lb.GetCurSel(), -1);
    eq("quiet select", lb.SetCurSel(1), 1);
    eq("selected", lb.GetCurSel(), 1);
    eq("quiet: no events", log.length, 0);
    eq("notified select", lb.SetCurSel(2, 1), 1);
    eq("events of a call", log.join(), "changing:1>2,changed:1>2");
    log.length = 0;
    cancel = 0;
    eq("cancelled select", lb.SetCurSel(0, 1), 0);
    eq("selection kept", lb.GetCurSel(), 2);
    eq("only the changing event", log.join(), "changing:2>0");
    log.length = 0;
    click(host, 50, 125);  // row 1
    eq("click selects", lb.GetCurSel(), 1);
    eq("events of a click", log.join(), "changing:2>1,changed:2>1");
    log.length = 0;
    click(host, 50, 105);  // row 0: cancelled
    eq("cancelled click", lb.GetCurSel(), 1);
    eq("click: only changing", log.join(), "changing:1>0");
    log.length = 0;
    click(host, 50, 190);  // below the last row
    eq("click below the items", lb.GetCurSel(), 1);
    eq("no events", log.length, 0);
    dblclick(host, 50, 145);
    ok("double click", log.includes("dbl:2"));
    log.length = 0;
    cancel = -99;
    lb.SetCurSel(0);
    w.SetFocus();
    host.SendMessage(0x0100, 0x28, 0);  // down
    eq("down key moves", lb.GetCurSel(), 1);
    eq("clear", lb.SetCurSel(-1, 1), 1);
    eq("cleared", lb.GetCurSel(), -1);
    lb.SetCurSel(2);
    lb.DeleteString(0);
    eq("selection follows a delete", lb.GetCurSel(), 1);
    lb.InsertString(0, "new");
    eq("selection follows an insert", lb.GetCurSel(), 2);
    lb.DeleteString(2);
    eq("deleted selection", lb.GetCurSel(), -1);
    // A handler that deletes every item while the selection changes.
    slot(w, k.EVT_LB_SELCHANGING, () => { lb.DeleteAll(); });
    eq("items gone during the change", lb.SetCurSel(1, 1), 0);
    eq("nothing selected", lb.GetCurSel(), -1);
    lb.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The combo box's items come from the layout: red with data 5, green and blue. FindString with a
// third argument of 1 matches a case-blind prefix, so GR finds green at 1, while 0 requires the
// whole text. Cyan inserted at 1 pushes blue to 3, so SetCurSel(3) puts blue in the field and
// raises one selchange.
TEST(ComboBox, ItemsSelectionDropDownAndListBox) {
  Install inst;
  // GetListBox returns a new wrapper each call over the combo's one list, so a string added
  // through it raises the combo count from 4 to 5. The IComboBase query reaches the same control
  // but exposes no data methods, and the combo view without an adapter counts 0.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const cb = qi(host, "cb", "IComboBox"), w = host.FindIChildByName("cb");
    const log = [];
    slot(w, k.EVT_CB_SELCHANGE, e => { log.push("sel:" + k.toEventCBSelChange(e).nCurSel); });
    slot(w, k.EVT_CB_DROPDOWN, () => { log.push("drop"); });
    eq("layout items", cb.GetCount(), 3);
    eq("layout data", cb.GetItemData(0), 5n);
    const s = new k.SStringA();
    eq("item text", cb.GetItemText(2, 0, s), 1);
    eq("text", s.c_str(), "blue");
    eq("find text first", cb.FindString("GR", -1, 1), 1);
    eq("find whole", cb.FindString("gr", -1, 0), -1);
    eq("insert", cb.InsertItem(1, "cyan", 0, 2n ** 40n), 1);
    eq("data 64 bits", cb.GetItemData(1), 1099511627776n);
    eq("data set", cb.SetItemData(1, -1), 1);
    eq("data -1", cb.GetItemData(1), -1n);
    eq("index -1 names no item", cb.GetItemData(-1), 0n);
    eq("set data of -1", cb.SetItemData(-1, 3), 0);
    eq("select", cb.SetCurSel(3), 1);
    eq("selected", cb.GetCurSel(), 3);
    eq("text of the field", w.GetWindowText(), "blue");
    eq("event", log.join(), "sel:3");
    eq("no such item", cb.SetCurSel(9), 0);
    const lb = cb.GetListBox();
    ok("list box object", typeof lb.AddString === "function");
    ok("two wrappers", lb !== cb.GetListBox());
    eq("same items", lb.GetCount(), 4);
    eq("same selection", lb.GetCurSel(), 3);
    lb.AddString("white");
    eq("one list", cb.GetCount(), 5);
    eq("not dropped", cb.IsDropdown(), 0);
    cb.DropDown();
    ok("drop event", log.includes("drop"));
    cb.CloseUp();
    cb.SetDropdown(1);
    eq("drop-down combo", cb.IsDropdown(), 1);
    eq("delete", cb.DeleteString(0), 1);
    eq("delete none", cb.DeleteString(10), 0);
    cb.ResetContent();
    eq("reset", cb.GetCount(), 0);
    eq("text after reset", cb.GetItemText(0, 0, s), 0);
    throwsType("text into a plain object", () => cb.GetItemText(0, 0, {}));
    const base = qi(host, "cb", "IComboBase");
    eq("as the base class", base.GetCount(), 0);
    eq("base has no data methods", typeof base.GetItemData, "undefined");
    const cv = qi(host, "cv", "IComboView");
    const lv = cv.GetListView();
    ok("combo view's list view", lv === 0 || typeof lv.SetAdapter === "function");
    eq("combo view without adapter", cv.GetCount(), 0);
    for (const c of [cb, base, cv]) c.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

}  // namespace
