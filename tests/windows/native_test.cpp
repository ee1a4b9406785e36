// Native windows from script: INativeWnd's conversions and the message hooks of windows that the
// script did not make.
#include <gtest/gtest.h>

#include "fixtures.h"

using app1::ExpectClean;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;

namespace {

// Checks how values cross between script and a native window by kind. Handles and pointer-sized
// results come back as bigint, and a style with the top bit set stays a positive number. "héllo"
// is five characters but six UTF-8 bytes; GetWindowText into a 4-byte Uint8Array returns 3, the
// bytes of "h" and "é". For messages whose parameters carry pointers, a made-up address is refused
// as a TypeError naming the argument, while 0 is let through.
TEST(NativeWnd, CrossesValuesByTheirKinds) {
  // Each test makes its own Install, so state left by one script does not reach the other test.
  Install inst;
  // The script ends with done(0). Index -4 of Get/SetWindowLongPtr is the window procedure, which
  // takes only a procedure the window already had. Index -21 is user data: 1099511627776 is 2^40,
  // past 32 bits, and comes back whole as a bigint.
  RunResult r = RunChecks(inst, R"JS(
    const f = k.CreateKuvoFactory();
    const w = f.CreateNativeWnd();
    ok("native window object", typeof w.GetHwnd === "function" && typeof w.AddRef === "function");
    eq("no window yet", w.GetHwnd(), 0n);
    const hwnd = w.CreateNative("caption", 0x80000000, 0, 10, 20, 300, 200, 0, 7, 0);
    ok("made", typeof hwnd === "bigint" && hwnd !== 0n);
    eq("handle", w.GetHwnd(), hwnd);
    eq("id", w.GetDlgCtrlID(), 7);
    ok("top style bit stays positive", w.GetStyle() >= 2147483648);
    const rc = new k.CRect();
    eq("rect filled", w.GetWindowRect(rc), 1);
    eq("rect in place", [rc.left, rc.top, rc.right, rc.bottom].join(), "10,20,310,220");
    throwsType("rect from a number", () => w.GetWindowRect(5));
    eq("text set", w.SetWindowText("héllo"), 1);
    const buf = new Uint8Array(4);
    eq("text cut to the buffer", w.GetWindowText(buf, 100), 3);
    eq("text bytes", String.fromCharCode(buf[0], buf[1], buf[2]), "h\xc3\xa9");
    throwsType("text into a structure", () => w.GetWindowText(new k.CPoint(), 100));
    throwsType("text into a made-up address", () => w.GetWindowText(123456, 100));
    eq("text into nothing", w.GetWindowText(0, 100), 0);
    eq("message result signed", w.SendMessage(0x0400, 0, 0), 0n);
    eq("post answers a number", w.PostMessage(0x0400, 0, 0), 1);
    throwsType("made-up text pointer", () => w.SendMessage(0x000C, 0, 77777), "argument 3");
    throwsType("made-up notification record", () => w.SendMessage(0x004E, 0, 77777n), "argument 3");
    throwsType("made-up device context", () => w.SendMessage(0x000F, 4096, 0), "argument 2");
    for (const m of [0x0001, 0x000C, 0x004E, 0x0024, 0x0046, 0x0083, 0x02E0])
      ok("pointer message with 0 does nothing harmful " + m, typeof w.SendMessage(m, 0, 0) === "bigint");
    throwsType("made-up window procedure", () => w.SetWindowLongPtr(-4, 4096n), "window procedure");
    const proc = w.GetWindowLongPtr(-4);
    eq("own procedure set back", typeof w.SetWindowLongPtr(-4, proc), "bigint");
    eq("user data 64-bit", w.SetWindowLongPtr(-21, 1099511627776), 0n);
    eq("user data read", w.GetWindowLongPtr(-21), 1099511627776n);
    throwsType("made-up timer callback", () => w.SetTimer(1, 10, 4096), "native function address");
    throwsType("no this", () => w.GetHwnd.call(5), "no this pointer exist");
    throwsType("this of another class", () => w.GetHwnd.call(new k.CPoint()), "no this pointer exist");
    eq("destroyed", w.DestroyWindow(), 1);
    eq("released", w.Release(), 0n);
    return done(0);
  )JS");
  // Every ok, eq and throwsType in the script reports into r, so this one check covers all of
  // them.
  ExpectClean(r);
}

// probe.CallMsgHook gives -99 with no hook, and a handled result cast to int. With an unhandled
// message it gives -1 if the result was left alone, -2 if it was written. So 3.7 gives 3, and
// 4294967297 (2^32 + 1) gives 1. Answering 5 after clearing msgHandled gives -2, while true, 5n,
// "5", undefined or a throw leave the result untouched and give -1. Passing -1 as wParam arrives
// as 2^64 - 1, since WPARAM is unsigned. lParam stays -1.
TEST(MsgHook, ResultsHandledFlagAndLifetime) {
  Install inst;
  // The hook runs with `self` as this, which is what the first field of seen records. A handle is
  // valid only during its own call.
  RunResult r = RunChecks(inst, R"JS(
    const f = k.CreateKuvoFactory();
    const w = f.CreateNativeWnd(), other = f.CreateNativeWnd();
    w.CreateNative("a", 0, 0, 0, 0, 10, 10, 0, 0, 0);
    other.CreateNative("b", 0, 0, 0, 0, 10, 10, 0, 0, 0);
    const seen = [];
    let answer = undefined, clear = false, kept = null;
    const self = { name: "me" };
    function hook(hwnd, msg, wp, lp, handle) {
      seen.push([this.name, typeof hwnd, msg, wp, lp].join());
      kept = handle;
      eq("handled starts at 1", handle.msgHandled, 1);
      if (clear) handle.msgHandled = 0;
      if (answer === "throw") throw new Error("hook failed");
      return answer;
    }
    const p = new k.MsgHandlerProxy();
    eq("no window", p.InstallHook(0, self, hook), false);
    eq("this not an object", p.InstallHook(w, null, hook), false);
    eq("function not a function", p.InstallHook(w, self, {}), false);
    eq("nothing installed", probe.CallMsgHook(w, 0x400, 0, 0), -99);
    throwsType("window of another class", () => p.InstallHook(new k.CPoint(), self, hook));
    eq("installed", p.InstallHook(w, self, hook), true);
    eq("installed on a second window", p.InstallHook(other, self, hook), true);

    const cases = [
      [0, false, 0], [5, false, 5], [5, true, -2], [3.7, false, 3], [4294967297, false, 1],
      [-1, false, -1], [true, false, -1], [5n, false, -1], ["5", false, -1], [undefined, false, -1]];
    for (const [value, cleared, want] of cases) {
      answer = value; clear = cleared;
      eq("result " + String(value) + (cleared ? " cleared" : ""), probe.CallMsgHook(w, 0x400, 0, 0), want);
    }
    answer = 0; clear = false;
    seen.length = 0;
    probe.CallMsgHook(w, 2147483648, -1, -1);
    eq("arguments", seen[0], "me,bigint,2147483648,18446744073709551615,-1");
    throwsType("handle after its call", () => kept.msgHandled, "no this pointer exist");
    throwsType("handle write after its call", () => { kept.msgHandled = 0; }, "no this pointer exist");
    const first = kept;
    for (let i = 0; i < 3; i++) probe.CallMsgHook(w, 0x400, 0, 0);
    ok("each message has a handle of its own", kept !== first);
    throwsType("a kept handle stays dead after later messages", () => first.msgHandled, "no this pointer exist");
    answer = "throw";
    eq("a throwing hook leaves the message unhandled", probe.CallMsgHook(w, 0x400, 0, 0), -1);
    answer = 9;
    eq("real message", w.SendMessage(0x0401, 1, 2), 9n);
    // A handle the script marked but did not keep is not the next message's handle.
    const notes = [];
    p.InstallHook(w, self, (hwnd, msg, wp, lp, handle) => { notes.push(handle.note); handle.note = msg; return 0; });
    for (let i = 0; i < 3; i++) probe.CallMsgHook(w, 0x400, 0, 0);
    eq("no mark of an earlier message", notes.join(), ",,");
    p.UninstallHook(w);
    eq("uninstalled", probe.CallMsgHook(w, 0x400, 0, 0), -99);
    eq("other window calls an empty proxy", probe.CallMsgHook(other, 0x400, 0, 0), -1);
    // A proxy left installed and dropped: the window never calls a freed proxy.
    let q = new k.MsgHandlerProxy();
    eq("reinstalled", q.InstallHook(other, self, hook), true);
    q = null;
    std.gc();
    eq("a dropped proxy takes itself off its windows", probe.CallMsgHook(other, 0x400, 0, 0), -99);
    eq("message to a window with a dropped proxy", other.SendMessage(0x0401, 0, 0), 0n);
    const uncreated = f.CreateNativeWnd();
    let r2 = new k.MsgHandlerProxy();
    eq("hook before creation", r2.InstallHook(uncreated, self, hook), true);
    r2 = null;
    std.gc();
    uncreated.CreateNative("c", 0, 0, 0, 0, 10, 10, 0, 0, 0);
    eq("created later", uncreated.SendMessage(0x0401, 0, 0), 0n);
    uncreated.DestroyWindow();
    eq("released", uncreated.Release(), 0n);
    return done(0);
  )JS");
  // Only the "throw" case throws. The hook's error is reported but does not end the script, which
  // still reaches done(0).
  ExpectClean(r);
  // Counting the message in r proves the throw was reported once, not swallowed and not repeated
  // by the later messages.
  EXPECT_EQ(r.Count("hook failed"), 1) << r.err;
}

}  // namespace
