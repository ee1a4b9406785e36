// The date-time picker and the spin button: up to six date and time parts as an Array in both
// directions (what the conversion takes and refuses, what the picker keeps within its ranges), the change
// events of calls and keys, the spin button's value, range, step and buddy through calls and
// clicks, and the bad-input table.
#include <gtest/gtest.h>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using controls::Fixture;
using e2e::Install;
using e2e::RunResult;

namespace {

// Positions matter to the spin tests. "spin" covers x 280..300 and y 0..40, so a click at (290, 5)
// lands in its upper half and one at (290, 35) in its lower half. "late" starts as "unset", so a
// test can tell whether the first value of "early" reached it. "empty" has no time, so all its
// parts read as 0.
const char kLayout[] = R"XML(<host title="Pickers" width="400" height="200">
  <root>
    <dateTimePicker name="dtp" pos="0,0,200,30" time="2024-05-06 07:08:09"/>
    <dateTimePicker name="empty" pos="0,30,200,60"/>
    <text name="buddy" pos="200,0,280,40"/>
    <spinButton name="spin" pos="280,0,300,40" min="0" max="10" value="3" step="2" buddy="buddy"/>
    <spinButton name="lone" pos="300,0,320,40"/>
    <spinButton name="early" pos="320,0,340,40" buddy="late" value="4"/>
    <text name="late" pos="340,0,400,40" text="unset"/>
  </root>
</host>)XML";

// The prelude of the control fixture with the pickers' own layout: `pickers()` makes its host.
std::string Prelude(const Install& inst) {
  // The layout file is written under the install's res/layout before the script runs, so
  // layoutHost("pickers") in the appended script can load it.
  std::string prelude = Fixture(inst);
  e2e::WriteFile(inst.work() + "/res/layout/pickers", kLayout);
  // key() sends 0x0100, the Win32 key-down message, to the host, with the key code as wParam. The
  // tests focus the control first.
  return prelude + R"JS(
function pickers() { return layoutHost("pickers"); }
const VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28;
function key(host, vk) { host.SendMessage(0x0100, vk, 0); }
)JS";
}

TEST(DateTimePicker, PartsTravelAsAnArray) {
  // GetTime gives a real Array of year, month, day, hour, minute and second, with no day of week,
  // and ignores its arguments. SetTime() with no argument sets nothing, but an explicit undefined
  // is refused below with a TypeError.
  Install inst;
  // In the table, 65536 + 2025 reads back as 2025 and 65536 + 11 as 11, so parts wrap to 16 bits.
  // "12" becomes 12, 3.9 becomes 3, true becomes 1 and null becomes 0. -1 wraps to 65535 and is
  // then held at each top, giving 30827-12-31, while year 1 rises to 1601. February 31 gives 29 in
  // 2024 and 28 in 2023, and day 0 gives 1. Missing parts read as 0, so [2024, 5] becomes day 1,
  // yet all zeros stay the empty value.
  RunResult r = RunChecks(inst, R"JS(
    const host = pickers();
    const dtp = qi(host, "dtp", "IDateTimePicker");
    const t = dtp.GetTime();
    ok("a true array", Array.isArray(t));
    eq("six parts from the layout", JSON.stringify(t), "[2024,5,6,7,8,9]");
    eq("arguments ignored", JSON.stringify(dtp.GetTime(1, 2)), "[2024,5,6,7,8,9]");
    eq("no value yet", JSON.stringify(peek(host, "empty", "IDateTimePicker").GetTime()), "[0,0,0,0,0,0]");
    eq("no argument: nothing set", dtp.SetTime(), undefined);
    eq("kept", JSON.stringify(dtp.GetTime()), "[2024,5,6,7,8,9]");
    dtp.SetTime(t);
    eq("GetTime's array sets the same parts", JSON.stringify(dtp.GetTime()), "[2024,5,6,7,8,9]");
    // [argument, parts read back]: up to six integers, each part brought into its range by the
    // picker; the parts an Array lacks are 0, and elements past the sixth are never read.
    let readFirst = 0, readSeventh = 0;
    const long = [2030, 1, 2, 3, 4, 5];
    Object.defineProperty(long, 6, { get() { readSeventh++; return 7; } });
    Object.defineProperty(long, 0, { get() { readFirst++; return 2030; } });
    const huge = [];
    huge.length = 2 ** 32 - 1;
    const CASES = [
      [[2023, 1, 2, 3, 4, 5], "[2023,1,2,3,4,5]"],
      [[65536 + 2025, 65536 + 11, "12", 3.9, true, null], "[2025,11,12,3,1,0]"],
      [[2024, 2, 31, 24, 60, 60], "[2024,2,29,23,59,59]"],
      [[2023, 2, 29, 0, 0, 0], "[2023,2,28,0,0,0]"],
      [[-1, -1, -1, 0, 0, 0], "[30827,12,31,0,0,0]"],
      [[1, 1, 1, 0, 0, 0], "[1601,1,1,0,0,0]"],
      [[2024, 5, 0, 0, 0, 0], "[2024,5,1,0,0,0]"],
      [[0, 0, 0, 0, 0, 0], "[0,0,0,0,0,0]"],
      [[2024, , 3, 0, 0, 0], "[2024,1,3,0,0,0]"],
      [new Proxy([2030, 1, 2, 3, 4, 5], {}), "[2030,1,2,3,4,5]"],
      [[2024, 5], "[2024,5,1,0,0,0]"],
      [[2025, 7, 9, 10], "[2025,7,9,10,0,0]"],
      [[], "[0,0,0,0,0,0]"],
      [[2026, 3, 4, 5, 6, 7, 8, 9], "[2026,3,4,5,6,7]"],
      [long, "[2030,1,2,3,4,5]"],
      [huge, "[0,0,0,0,0,0]"],
    ];
    CASES.forEach(([arg, want], i) => {
      eq("set, case " + i, dtp.SetTime(arg, "ignored"), undefined);
      eq("read, case " + i, JSON.stringify(dtp.GetTime()), want);
    });
    eq("the first element read once", readFirst, 1);
    eq("elements past the sixth never read", readSeventh, 0);
    // Anything but an Array is refused with a TypeError and leaves the value alone, and so is an
    // Array whose length or parts throw.
    const revoked = Proxy.revocable([], {});
    revoked.revoke();
    const REFUSED = [
      [undefined, TypeError], [null, TypeError], [2024, TypeError], [{}, TypeError], ["2024,1,2", TypeError],
      [new Uint16Array([2024, 1, 2, 3, 4, 5]), TypeError], [{ length: 6, 0: 2024 }, TypeError],
      [new Date(0), TypeError], [revoked.proxy, TypeError],
      [[2025, { valueOf() { throw new SyntaxError("part"); } }, 1, 1, 1, 1], SyntaxError],
      [new Proxy([1, 2, 3, 4, 5, 6], { get(t, p) { if (p === "length") throw new EvalError("len"); return t[p]; } }),
       EvalError],
    ];
    dtp.SetTime([2024, 1, 1, 0, 0, 0]);
    REFUSED.forEach(([arg, kind], i) => {
      let threw = null;
      try { dtp.SetTime(arg); } catch (e) { threw = e; }
      ok("refused, case " + i + ": " + threw, threw instanceof kind);
      eq("value kept, case " + i, JSON.stringify(dtp.GetTime()), "[2024,1,1,0,0,0]");
    });
    eq("DropDown", dtp.DropDown(), undefined);
    eq("CloseUp", dtp.CloseUp(), undefined);
    eq("Clear", dtp.Clear(), undefined);
    eq("cleared", JSON.stringify(dtp.GetTime()), "[0,0,0,0,0,0]");
    dtp.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  // Every refused SetTime must leave [2024,1,1,0,0,0] in place, even when the length or the second
  // part throws. So nothing is written until all six parts are read. An Array behind a Proxy is
  // accepted; a revoked Proxy, a typed array, an array-like object and a Date are not.
  ExpectClean(r);
}

TEST(DateTimePicker, ChangesRaiseEventsFromCallsAndKeys) {
  // Only a real change raises EVT_DATETIME_CHANGED: the same six parts raise none, and a second
  // Clear raises none. The event's time carries the day of week, which SetTime never takes:
  // 2024-05-07 is a Tuesday, so it gives 2.
  Install inst;
  // The key trace starts at 2024-12-31 23:59:58 with the day active. Up wraps the day to 1 without
  // touching the month, and right then up wraps the hour from 23 to 0. Nine rights stop at the
  // second, so down gives 57, and nine lefts stop at the year, so down gives 2023. Those four
  // steps plus the SetTime before them make five events.
  RunResult r = RunChecks(inst, R"JS(
    const host = pickers();
    const dtp = qi(host, "dtp", "IDateTimePicker"), w = host.FindIChildByName("dtp");
    const log = [];
    slot(w, k.EVT_DATETIME_CHANGED, e => {
      const t = k.toEventDateTimeChanged(e).newTime;
      log.push([t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, t.wHour, t.wMinute, t.wSecond].join("."));
    });
    dtp.SetTime([2024, 5, 6, 7, 8, 9]);
    eq("the same value: no event", log.length, 0);
    dtp.SetTime([2024, 5, 7, 7, 8, 9]);
    eq("a change, with its day of the week", log.join(), "2024.5.7.2.7.8.9");
    log.length = 0;
    dtp.Clear();
    dtp.Clear();
    eq("one clear event", log.join(), "0.0.0.0.0.0.0");
    log.length = 0;
    dtp.SetTime([2024, 12, 31, 23, 59, 58]);
    w.SetFocus();
    key(host, VK_UP);
    eq("up steps the day, wrapping", JSON.stringify(dtp.GetTime()), "[2024,12,1,23,59,58]");
    key(host, VK_RIGHT);
    key(host, VK_UP);
    eq("right moves to the hour", JSON.stringify(dtp.GetTime()), "[2024,12,1,0,59,58]");
    for (let i = 0; i < 9; i++) key(host, VK_RIGHT);
    key(host, VK_DOWN);
    eq("the last part is the second", JSON.stringify(dtp.GetTime()), "[2024,12,1,0,59,57]");
    for (let i = 0; i < 9; i++) key(host, VK_LEFT);
    key(host, VK_DOWN);
    eq("the first part is the year", JSON.stringify(dtp.GetTime()), "[2023,12,1,0,59,57]");
    eq("an event per step", log.length, 5);
    // A handler of the key event may cancel it.
    slot(w, k.EVT_KEYDOWN, e => { k.toEventKeyDown(e).bCancel = 1; });
    key(host, VK_UP);
    eq("cancelled key", JSON.stringify(dtp.GetTime()), "[2023,12,1,0,59,57]");
    // A handler that clears the picker and ends its window while the value changes.
    slot(w, k.EVT_DATETIME_CHANGED, () => { dtp.Clear(); w.Destroy(); });
    dtp.SetTime([2000, 1, 1, 0, 0, 0]);
    eq("window gone", host.FindIChildByName("dtp"), 0);
    dtp.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

TEST(SpinButton, ValueRangeStepAndBuddy) {
  // GetIBuddy makes a new plain window object on each call. It gives 0 when no buddy is named and
  // again once the buddy window is destroyed; without a buddy the value still changes.
  Install inst;
  // Against 0..10, 11 is held at 10, -3 at 0 and 2^31 - 1 at 10. 2^32 + 4 wraps to 4, so values
  // pass through 32 bits before the range check. undefined gives 0 and 7.9 gives 7. SetRange(20,
  // 10) is taken as 10..20, lifting the 7 left by the last case to 10.
  RunResult r = RunChecks(inst, R"JS(
    const host = pickers();
    const spin = qi(host, "spin", "ISpinButtonCtrl"), w = host.FindIChildByName("spin");
    const buddy = host.FindIChildByName("buddy");
    eq("value from the layout", spin.GetValue(), 3);
    eq("the buddy shows it", buddy.GetWindowText(), "3");
    const b = spin.GetIBuddy();
    eq("buddy window", b.GetName(), "buddy");
    ok("a plain window", typeof b.GetChildrenCount === "function" && b.GetValue === undefined);
    ok("a new object each call", spin.GetIBuddy() !== b);
    eq("no buddy named", peek(host, "lone", "ISpinButtonCtrl").GetIBuddy(), 0);
    eq("a buddy after the spin button: first value not shown", host.FindIChildByName("late").GetWindowText(), "unset");
    peek(host, "early", "ISpinButtonCtrl").SetValue(5);
    eq("shown from the first change on", host.FindIChildByName("late").GetWindowText(), "5");
    // [value set, value read]: kept within 0..10.
    const CASES = [[5, 5], [11, 10], [-3, 0], [2 ** 31 - 1, 10], ["7", 7], [2 ** 32 + 4, 4], [undefined, 0], [7.9, 7]];
    for (const [v, want] of CASES) {
      eq("set " + String(v), spin.SetValue(v), undefined);
      eq("read after " + String(v), spin.GetValue(), want);
      eq("buddy after " + String(v), buddy.GetWindowText(), String(want));
    }
    spin.SetRange(20, 10);
    eq("range turned round, value within it", spin.GetValue(), 10);
    spin.SetRange(-5, 5);
    eq("value brought into a new range", spin.GetValue(), 5);
    eq("buddy follows", buddy.GetWindowText(), "5");
    buddy.Destroy();
    eq("buddy gone", spin.GetIBuddy(), 0);
    spin.SetValue(-5);
    eq("value without a buddy", spin.GetValue(), -5);
    spin.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

TEST(SpinButton, ClicksMoveTheValueAndRaiseItsText) {
  // A step of 2^32 - 1 is not read as -1: an up click from 0 reaches the top, 10. A step of 0
  // leaves 10 as it is, and SetValue raises the same event a click does.
  Install inst;
  // With step 2, up from 3 gives 5 and down gives 3. Five more downs give 1, then 0, then three
  // clicks that change nothing and raise no event, so the log holds four entries. Each entry is
  // bInit:nValue:strValue, where the text is plain decimal before the handler rewrites it as "#"
  // plus the value. From 8 with step 1, an up click gives 9, and the nested SetValue(1) is the
  // value that stays.
  RunResult r = RunChecks(inst, R"JS(
    const host = pickers();
    const spin = qi(host, "spin", "ISpinButtonCtrl"), w = host.FindIChildByName("spin");
    const buddy = host.FindIChildByName("buddy");
    const log = [];
    slot(w, k.EVT_SPIN_VALUE2STRING, e => {
      const s = k.toEventSpinValue2String(e);
      log.push(s.bInit + ":" + s.nValue + ":" + s.strValue.c_str());
      s.strValue.Assign("#" + s.nValue);
    });
    click(host, 290, 5);  // upper half: up by the step
    eq("up", spin.GetValue(), 5);
    eq("the event carries the text", log.join(), "0:5:5");
    eq("the buddy shows the handler's text", buddy.GetWindowText(), "#5");
    click(host, 290, 35);  // lower half: down
    eq("down", spin.GetValue(), 3);
    for (let i = 0; i < 5; i++) click(host, 290, 35);
    eq("stops at the lowest", spin.GetValue(), 0);
    eq("an event per change, none at the lowest", log.join(), "0:5:5,0:3:3,0:1:1,0:0:0");
    spin.SetStep(2 ** 32 - 1);
    click(host, 290, 5);
    eq("a step of 2^32-1 goes to the highest", spin.GetValue(), 10);
    spin.SetStep(0);
    click(host, 290, 5);
    eq("step 0 moves nothing", spin.GetValue(), 10);
    spin.SetStep(1);
    log.length = 0;
    spin.SetValue(8);
    eq("a call raises it too", log.join(), "0:8:8");
    // A handler that sets the value itself, and one that ends the window.
    slot(w, k.EVT_SPIN_VALUE2STRING, e => { if (k.toEventSpinValue2String(e).nValue === 9) spin.SetValue(1); });
    click(host, 290, 5);
    eq("the handler's value stays", spin.GetValue(), 1);
    eq("the buddy shows the last value", buddy.GetWindowText(), "#1");
    slot(w, k.EVT_SPIN_VALUE2STRING, () => { w.Destroy(); });
    click(host, 290, 5);
    eq("window gone", host.FindIChildByName("spin"), 0);
    spin.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// Wrong `this`, objects where numbers go, texts and query arguments of the wrong kind.
TEST(Pickers, BadInput) {
  // Querying needs a window: a made-up number or a control object throws, while a window of
  // another kind gives 0. A throwing valueOf passes its own error up, and the spin button stays at
  // 3 after the failures.
  Install inst;
  // Every method checks its this. A plain object, a number, a window, undefined, a BigInt or a
  // control of the other kind throws a TypeError with "no this pointer exist", and the picker
  // keeps its value.
  RunResult r = RunChecks(inst, R"JS(
    const host = pickers();
    const dtp = qi(host, "dtp", "IDateTimePicker"), spin = qi(host, "spin", "ISpinButtonCtrl");
    const w = host.FindIChildByName("dtp");
    const THIS = [["a plain object", {}], ["a number", 5], ["a window", w], ["undefined", undefined],
                  ["the spin button", spin], ["a made-up BigInt", 4096n]];
    for (const [what, self] of THIS) {
      throwsType("SetTime on " + what, () => dtp.SetTime.call(self, [2020, 1, 1, 0, 0, 0]), "no this pointer exist");
      throwsType("GetTime on " + what, () => dtp.GetTime.call(self), "no this pointer exist");
      throwsType("Clear on " + what, () => dtp.Clear.call(self), "no this pointer exist");
    }
    for (const [what, self] of [["a plain object", {}], ["the picker", dtp], ["a window", w]]) {
      throwsType("SetValue on " + what, () => spin.SetValue.call(self, 1), "no this pointer exist");
      throwsType("GetIBuddy on " + what, () => spin.GetIBuddy.call(self), "no this pointer exist");
    }
    eq("the picker kept its value", JSON.stringify(dtp.GetTime()), "[2024,5,6,7,8,9]");
    eq("ICtrl method on a picker", dtp.ToIWindow().GetName(), "dtp");
    throwsType("query of a made-up address", () => k.QiIDateTimePicker(4096));
    throwsType("query of a control object", () => k.QiISpinButtonCtrl(spin));
    eq("query of a text", k.QiIDateTimePicker(host.FindIChildByName("buddy")), 0);
    eq("query of a spin button for a picker", k.QiIDateTimePicker(host.FindIChildByName("spin")), 0);
    throwsType("a value that is a Symbol", () => spin.SetValue(Symbol("s")));
    throwsType("a step that throws", () => spin.SetStep({ valueOf() { throw new TypeError("step"); } }), "step");
    eq("value kept", spin.GetValue(), 3);
    for (const c of [dtp, spin]) c.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

}  // namespace
