// The control classes and their query functions: each query function accepts only a window of its
// class, control objects reach their parents' methods on the same control, a method refuses a
// `this` of another class, and controls still alive at exit leave a clean exit.
#include <gtest/gtest.h>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using controls::Fixture;
using e2e::Install;
using e2e::RunResult;

namespace {

// The 26 query classes with the window (by name in the layout) that each accepts; the classes of
// controls made elsewhere are queried on their own tag and may not be built yet.
const char kTable[] = R"JS(
const MINE = [
  ["IOsrPanel", "osr"], ["IItemPanel", "ip"], ["IComboBase", "cb"], ["IComboBox", "cb"],
  ["IComboView", "cv"], ["IImageWnd", "img"], ["IAnimateImgWnd", "anim"], ["IProgress", "prog"],
  ["IPanel", "div"], ["IScrollView", "sv"], ["IListView", "lv"], ["IMcListView", "mc"],
  ["ITreeView", "trv"], ["ITileView", "tile"], ["IListBox", "lb"], ["ITreeCtrl", "tc"],
  ["IIconWnd", "icon"], ["IStackView", "stack"], ["IDateTimePicker", "dateTimePicker"], ["ITabPage", "page"],
  ["ITabCtrl", "tabctrl"], ["ISpinButtonCtrl", "spinButton"],
];
const OTHERS = [
  ["IHeaderCtrl", "header"], ["IHotKeyCtrl", "hotkey"], ["IRichEdit", "richedit"], ["IEdit", "edit"],
];
// Which windows a query class also accepts: the controls whose interface extends it.
const ALSO = {
  IOsrPanel: ["ip"], IComboBase: ["cv"],
  IPanel: ["sv", "lv", "mc", "trv", "tile", "lb", "tc"],
};
)JS";

// Builds one host and checks all 26 query functions. Each is exported as Qi plus the class name
// with no class object beside it. Each returns an object for its own window and for windows listed
// in ALSO, and 0 for any other window of MINE, a plain child and the root.
TEST(Classes, QueryFunctionsAcceptOnlyTheirClass) {
  Install inst;
  // kTable is put in front of the script so MINE, OTHERS and ALSO are defined. For example,
  // IComboBase and IComboBox both own "cb", which is skipped for both. ALSO lets IComboBase accept
  // "cv", while IComboBox must return 0 for it.
  RunResult r = RunChecks(inst, std::string(kTable) + R"JS(
    const host = newHost();
    const ALL = MINE.concat(OTHERS);
    eq("26 query functions", ALL.length, 26);
    for (const [cls] of ALL) {
      const f = k["Qi" + cls];
      ok(cls + ": query exported", typeof f === "function");
      eq(cls + ": query length", f.length, 0);
      ok(cls + ": class not exported", !(cls in k));
    }
    ok("no query for ICtrl", !("QiICtrl" in k) && !("ICtrl" in k));
    for (const [cls, name] of MINE) {
      for (const [, wname] of MINE) {
        if (wname === name) continue;
        const accepts = (ALSO[cls] || []).includes(wname);
        const c = qi(host, wname, cls);
        if (accepts) {
          ok(cls + " accepts " + wname, typeof c === "object");
          if (typeof c === "object") c.Release();
        } else {
          eq(cls + " refuses " + wname, c, 0);
        }
      }
      const c = qi(host, name, cls);
      ok(cls + ": accepts its window", typeof c === "object");
      eq(cls + ": back to its window", c.ToIWindow().GetName(), name);
      eq(cls + ": reference given back", typeof c.Release(), "bigint");
      eq(cls + ": plain window refused", k["Qi" + cls](host.FindIChildByName("inner")), 0);
      eq(cls + ": root refused", k["Qi" + cls](host.GetIRoot()), 0);
    }
    for (const [cls, name] of OTHERS) {
      // A window of the class that does not answer the interface gives 0 too.
      const c = qi(host, name, cls);
      ok(cls + ": 0 or a control", c === 0 || typeof c.ToIWindow === "function");
      if (c !== 0) c.Release();
      eq(cls + ": list box refused", qi(host, "lb", cls), 0);
    }
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Falsy values and a missing argument give 0. A plain object, an array, a control object or a
// number that is no window throw a type error. Two queries on one window are distinct objects for
// one control, so AddString through a shows in GetCount through b. Each must be released.
TEST(Classes, NullArgumentsObjectsAndCalls) {
  Install inst;
  // Methods check the class of this: a method of IListBox, IProgress or IPanel throws on a control
  // of another class, on a window object, a plain object or a number. ToIWindow from ICtrl works
  // on any control, and HasScrollBar from IPanel works on the tree control.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    for (const v of [undefined, null, 0, false, 0n]) eq("no window: " + String(v), k.QiIListBox(v), 0);
    eq("no argument", k.QiIListBox(), 0);
    throwsType("plain object", () => k.QiIListBox({}), "no this pointer exist");
    throwsType("array", () => k.QiIListBox([]), "no this pointer exist");
    throwsType("made-up address", () => k.QiIListBox(4096));
    const w = host.FindIChildByName("lb");
    const a = k.QiIListBox(w), b = k.QiIListBox(w);
    ok("two distinct objects", a !== b);
    a.AddString("x");
    eq("the same control", b.GetCount(), 4);
    // A control object is no window: it is turned back with ToIWindow first.
    throwsType("control object as window", () => k.QiIListBox(a));
    const w2 = a.ToIWindow();
    ok("an IWindow object", typeof w2.GetChildrenCount === "function");
    const c = k.QiIListBox(w2);
    eq("queried again from its window", c.GetCount(), 4);
    c.Release();
    // The list box answers its own, IPanel, ICtrl and IObjRef methods.
    for (const m of ["GetCount", "ShowScrollBar", "ToIWindow", "AddRef", "Release", "OnFinalRelease"])
      eq("list box answers " + m, typeof a[m], "function");
    eq("no own properties", Object.keys(a).length, 0);
    ok("methods on the prototype", !Object.prototype.hasOwnProperty.call(a, "GetCount"));
    eq("item panel answers IOsrPanel", typeof peek(host, "ip", "IItemPanel").GetItemIndex, "function");
    eq("combo box answers IComboBase", typeof peek(host, "cb", "IComboBox").DropDown, "function");
    eq("no list box methods on a combo", typeof peek(host, "cb", "IComboBox").AddString, "undefined");
    eq("tree control answers IPanel", typeof peek(host, "tc", "ITreeCtrl").GetScrollRange, "function");
    eq("only the multi-column view has columns",
       [peek(host, "lv", "IListView").InsertColumn, peek(host, "mc", "IMcListView").InsertColumn].map(x => typeof x).join(),
       "undefined,function");
    eq("the IImageWnd and IIconWnd SetIcon differ",
       peek(host, "img", "IImageWnd").SetIcon === peek(host, "icon", "IIconWnd").SetIcon, false);
    // A method refuses a this of another class, also a parent's method given a sibling.
    const prog = qi(host, "prog", "IProgress");
    throwsType("list box method on a progress bar", () => a.GetCount.call(prog), "no this pointer exist");
    throwsType("progress method on a list box", () => prog.GetValue.call(a), "no this pointer exist");
    throwsType("panel method on a progress bar", () => a.ShowScrollBar.call(prog, 1, 1), "no this pointer exist");
    throwsType("method on a window object", () => a.GetCount.call(w), "no this pointer exist");
    throwsType("method on a plain object", () => a.GetCount.call({}), "no this pointer exist");
    throwsType("method on a number", () => a.GetCount.call(5), "no this pointer exist");
    eq("ICtrl method on any control", a.ToIWindow.call(prog).GetName(), "prog");
    eq("IPanel method on a tree control", a.HasScrollBar.call(peek(host, "tc", "ITreeCtrl"), 1), 0);
    a.Release();
    b.Release();
    prog.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Controls with items, selections, adapters' places and script wrappers still alive when main
// returns: the script module and then the application go without touching freed memory.
TEST(Classes, ControlsAliveAtExit) {
  // keep lives on globalThis, so the wrappers it holds, including the combo box's list and the
  // stack view's selected page, outlive the script.
  Install inst;
  // The four Release calls drop those references while keep still holds the wrapper objects. The
  // slot's handler stays connected to the list box at exit. The 7 passed to done is the value
  // given to ExpectClean below.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    globalThis.keep = [];
    const lb = qi(host, "lb", "IListBox");
    for (let i = 0; i < 50; i++) lb.AddString("item " + i, i, BigInt(i));
    lb.SetCurSel(3, 1);
    const tc = qi(host, "tc", "ITreeCtrl");
    let h = tc.InsertItem("root");
    for (let i = 0; i < 20; i++) h = tc.InsertItem("n" + i, 0, 0, 0, h);
    tc.SelectItem(h);
    const sv = qi(host, "sv", "IScrollView");
    sv.SetViewOrigin(new k.CPoint(5, 5));
    const cb = qi(host, "cb", "IComboBox");
    cb.DropDown();
    keep.push(lb, tc, sv, cb, cb.GetListBox(), peek(host, "stack", "IStackView").GetSelPage());
    slot(host.FindIChildByName("lb"), k.EVT_LB_SELCHANGED, () => 1);
    for (const c of [lb, tc, sv, cb]) c.Release();
    return done(7);
  )JS",
                          Fixture(inst));
  ExpectClean(r, 7);
}

}  // namespace
