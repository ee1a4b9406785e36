// Host windows and dialogs that a script implements, made from small layout fixtures: the tree
// found by id and name, input seen by onMsg and onEvt with their filters, modal dialogs, hooks on
// windows the script did not make, file drops, scaling, bad input and teardown with everything
// alive.
#include <gtest/gtest.h>

#include "fixtures.h"

using app1::ExpectClean;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;

namespace {

// Four root children (ok id 1, cancel id 2, label id 5, panel id 6) and inner id 7 inside panel;
// every rectangle and click in the tests below follows from these positions. The label's right of
// -10 counts from its parent's right edge, so in the 400-wide host it reads 390 once laid out.
// Inner sits at 5,5 inside panel at 10,100, so its window rectangle is 15,105,105,135. A click at
// 60,120 lands on inner, 50,25 on ok, 150,25 on cancel, and 300,250 on nothing.
const char kMainLayout[] = R"XML(<host title="Main" width="400" height="300" custom="yes">
  <root>
    <button id="1" name="ok" pos="10,10,110,40" text="OK"/>
    <button id="2" name="cancel" pos="120,10,220,40">Cancel</button>
    <text id="5" name="label" pos="10,50,-10,80" text="héllo" tip="a tip"/>
    <window id="6" name="panel" pos="10,100,210,200">
      <button id="7" name="inner" pos="5,5,95,35" text="Inner"/>
    </window>
  </root>
</host>)XML";

// The layouts and the prelude of app1::LayoutsPrelude.
std::string Fixture(const Install& inst) { return app1::LayoutsPrelude(inst, {{"main", kMainLayout}}); }

// A lookup that finds nothing answers 0, not null or undefined, and each lookup makes a new
// wrapper, so two finds of id 1 are not identical. SetContainer accepts only the container the
// window already has; an address 8 bytes further is a TypeError naming "own container".
// k.GetCaptured answers the captured window whichever window it is asked about, so after ok takes
// the capture, asking through cancel gives id 1.
TEST(HostWnd, LayoutTreeFoundByIdAndName) {
  // Each test makes its own Install; Fixture builds the script prelude from it.
  Install inst;
  // RunChecks takes the install, the script body and that prelude; the script ends by returning
  // done(0).
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const host = new k.JsHostWnd("layout:main");
    ok("host inherits IHostWnd, INativeWnd and IObjRef",
       typeof host.FindIChildByID === "function" && typeof host.GetHwnd === "function" &&
       typeof host.AddRef === "function");
    eq("no window yet", host.GetHwnd(), 0n);
    const hwnd = host.Create(0, 0, 0, 0, 0);
    ok("made", typeof hwnd === "bigint" && hwnd !== 0n);
    const root = host.GetIRoot();
    ok("root window", typeof root.GetChildrenCount === "function");
    eq("root children", root.GetChildrenCount(), 4);
    const ok1 = host.FindIChildByID(1), cancel = host.FindIChildByName("cancel");
    eq("found by id", ok1.GetName(), "ok");
    eq("found by name", cancel.GetID(), 2);
    eq("nested found by name", host.FindIChildByName("inner").GetID(), 7);
    eq("missing id", host.FindIChildByID(99), 0);
    eq("missing name", host.FindIChildByName("none"), 0);
    eq("name that is no string", host.FindIChildByName(5), 0);
    ok("two wrappers of one window", ok1 !== host.FindIChildByID(1));
    eq("class", ok1.GetObjectClass(), "button");
    eq("is a window", ok1.IsClass("window"), 1);
    eq("text from the element", cancel.GetWindowText(), "Cancel");
    const label = host.FindIChildByID(5);
    eq("utf-8 text", label.GetWindowText(), "héllo");
    eq("attribute kept", label.GetAttribute("tip"), "a tip");
    eq("missing attribute", label.GetAttribute("nothere"), undefined);
    eq("no argument", label.GetAttribute(), undefined);
    const rc = ok1.GetWindowRect();
    eq("rect from pos", [rc.left, rc.top, rc.right, rc.bottom].join(), "10,10,110,40");
    ok("a new rect each call", rc !== ok1.GetWindowRect());
    const lrc = label.GetWindowRect();
    eq("right edge from the parent's right", lrc.right, 390);
    eq("parent", host.FindIChildByID(7).GetIParent().GetID(), 6);
    eq("root of a child", ok1.GetIRoot().GetChildrenCount(), 4);
    label.SetWindowText("new ünïcode");
    eq("text round trip", label.GetWindowText(), "new ünïcode");
    label.SetName("renamed");
    eq("renamed found", host.FindIChildByName("renamed").GetID(), 5);
    const size = ok1.GetDesiredSize();
    ok("desired size", typeof size.cx === "number");
    eq("send without arguments", ok1.SSendMessage(), -1n);
    eq("send answers a BigInt", typeof ok1.SSendMessage(0x0400), "bigint");
    eq("dispatch without arguments", ok1.SDispatchMessage(), undefined);
    eq("container is an address", typeof ok1.GetContainer(), "bigint");
    eq("own container taken back", ok1.SetContainer(ok1.GetContainer()), undefined);
    throwsType("any other container", () => ok1.SetContainer(ok1.GetContainer() + 8n), "own container");
    eq("alpha is a number", typeof ok1.GetAlpha(), "number");
    eq("user data", ok1.SetUserData(5), 0n);
    eq("user data read", ok1.GetUserData(), 5n);
    eq("host handle", ok1.GetHostHwnd(), hwnd);
    const painter = host.GetNcPainter();
    ok("painter", typeof painter.GetRoot === "function");
    eq("painter's root", painter.GetRoot().GetChildrenCount(), 4);
    eq("toIWindow of a window", k.toIWindow(ok1).GetID(), 1);
    eq("toIWindow of nothing", k.toIWindow(0), 0);
    eq("toIWindow without argument", k.toIWindow(), 0);
    eq("item index outside a list", k.SGetItemIndex(ok1), -1n);
    eq("item index of nothing", k.SGetItemIndex(0), -1n);
    eq("no capture", k.GetCaptured(ok1), 0);
    ok1.SetCapture();
    eq("captured", k.GetCaptured(cancel).GetID(), 1);
    ok1.ReleaseCapture();
    eq("destroyed", host.DestroyWindow(), 1);
    return done(0);
  )JS",
                          Fixture(inst));
  // With no code given, ExpectClean expects the 0 passed to done; the teardown test passes 3 to
  // match its done(3).
  ExpectClean(r);
}

// A host made at the layout's size: the script sees its messages and events in order, each with
// the rectangles of that moment (children placed first in the empty creation size, then again when
// the host takes the layout's size), and size events only for children whose size changes.
TEST(HostWnd, CreationStepsSeeTheRectanglesOfTheirMoment) {
  // The same layout is created twice: once onMsg leaves the size message to the framework, once it
  // answers it with 0.
  Install inst;
  // Traced: at the create message the root has no children yet, so "create 0"; at EVT_INIT the
  // label still holds its raw -10 right. The size message carries 400 in its low 16 bits and 300
  // in the high ones. When the framework handles it, only the label's rectangle changes (right -10
  // to 390), so only "resized label" is logged; ok, panel and inner have fixed positions and send
  // no size event. When onMsg returns 0, no relayout follows and the label keeps -10.
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const rect = (w) => { const rc = w.GetWindowRect(); return [rc.left, rc.top, rc.right, rc.bottom].join(); };
    const run = (handleSize) => {
      const host = new k.JsHostWnd("layout:main");
      const log = [];
      host.onMsg = (hwnd, msg, wp, lp) => {
        if (msg === 0x0001) log.push("create " + host.GetIRoot().GetChildrenCount());
        if (msg === 0x0005) {
          log.push("size " + (Number(lp) & 0xffff) + "x" + (Number(lp) >> 16) + " label " +
                   rect(host.FindIChildByName("label")) + " inner " + rect(host.FindIChildByName("inner")));
          if (handleSize) return 0;
        }
        if (msg === 0x0110) log.push("initdialog");
      };
      host.onEvt = (e) => {
        if (e.GetID() !== k.EVT_INIT) return 0;
        log.push("init label " + rect(host.FindIChildByName("label")) + " ok " + rect(host.FindIChildByName("ok")));
        for (const name of ["ok", "label", "panel", "inner"])
          k.SConnect(host.FindIChildByName(name), k.EVT_SIZE, null, (evt) => {
            log.push("resized " + k.toIWindow(evt.Sender()).GetName());
            return 0;
          });
        return 0;
      };
      host.Create(0, 0, 0, 0, 0);
      log.push("made label " + rect(host.FindIChildByName("label")) + " inner " + rect(host.FindIChildByName("inner")));
      host.DestroyWindow();
      return log.join(";");
    };
    eq("host placed by the framework", run(false),
       "create 0;init label 10,50,-10,80 ok 10,10,110,40;size 400x300 label 10,50,-10,80 inner 15,105,105,135;" +
       "resized label;initdialog;made label 10,50,390,80 inner 15,105,105,135");
    eq("size handled by the script: the creation rectangles stay", run(true),
       "create 0;init label 10,50,-10,80 ok 10,10,110,40;size 400x300 label 10,50,-10,80 inner 15,105,105,135;" +
       "initdialog;made label 10,50,-10,80 inner 15,105,105,135");
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// onMsg runs with cbHandler as this, and both mouse messages of a click reach it before onEvt sees
// the command. Its return decides the answer: a number counts only while handle.msgHandled stays
// set, so clearing it for wp 1 gives the framework's 0n; true is not a handled result; 4294967295
// comes back as -1n, read as 32 bits; a throw is unhandled and answers 0n. If cbHandler is not an
// object, this is the host; if onMsg is not a function, the answer is 0n.
TEST(HostWnd, ClickSeenByOnMsgThenOnEvt) {
  Install inst;
  // Only the 0x0403 message makes onMsg throw, and it is sent once; the count checked after
  // ExpectClean relies on that.
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const host = new k.JsHostWnd("layout:main");
    const log = [];
    const handler = { tag: "handler" };
    host.onMsg = function (hwnd, msg, wp, lp, handle) {
      if (msg === 0x0201 || msg === 0x0202) log.push("msg " + msg.toString(16) + " " + (this === handler));
      if (msg === 0x0400) { handle.msgHandled = wp === 1n ? 0 : 1; return 5; }
      if (msg === 0x0401) return true;
      if (msg === 0x0402) return 4294967295;
      if (msg === 0x0403) throw new Error("onMsg threw");
    };
    let keptEvent = null;
    host.onEvt = function (e) {
      if (e.GetID() === k.EVT_CMD) {
        log.push("cmd " + k.toIWindow(e.Sender()).GetID());
        keptEvent = e;
      }
      return 0;
    };
    host.cbHandler = handler;
    host.Create(0, 0, 0, 0, 0);
    click(host, 50, 25);
    eq("order", log.join(";"), "msg 201 true;msg 202 true;cmd 1");
    throwsType("event kept past its delivery", () => keptEvent.GetID(), "no this pointer exist");
    log.length = 0;
    click(host, 150, 25);
    click(host, 300, 250);
    eq("second button; nothing under the point", log.join(";"), "msg 201 true;msg 202 true;cmd 2;msg 201 true;msg 202 true");
    eq("number result handled", host.SendMessage(0x0400, 0, 0), 5n);
    eq("handled cleared: the framework answers", host.SendMessage(0x0400, 1, 0), 0n);
    eq("boolean result not handled", host.SendMessage(0x0401, 0, 0), 0n);
    eq("result as 32 bits", host.SendMessage(0x0402, 0, 0), -1n);
    eq("throwing onMsg not handled", host.SendMessage(0x0403, 0, 0), 0n);
    host.cbHandler = 5;
    let self = null;
    host.onMsg = function () { self = this; };
    host.SendMessage(0x0404, 0, 0);
    ok("cbHandler not an object: the host itself", self === host);
    host.onMsg = {};
    eq("onMsg not a function", host.SendMessage(0x0400, 0, 0), 0n);
    for (const m of [0x0001, 0x000C, 0x004E, 0x02E0, 0x0110])
      ok("pointer message with lParam 0 " + m, typeof host.SendMessage(m, 0, 0) === "bigint");
    throwsType("text message with a made-up pointer", () => host.SendMessage(0x000C, 0, 12345), "argument 3");
    throwsType("filter on another object", () => host.RequireMessage.call(new k.CPoint(), 1, true),
               "no this pointer exist");
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // The throw inside onMsg did not end the script, which went on to later sends and still returned
  // done(0).
  ExpectClean(r);
  // The error text of the throwing onMsg appears in the run's output exactly once: 0 would mean it
  // went unreported, 2 that it was reported twice.
  EXPECT_EQ(r.Count("onMsg threw"), 1) << r.err;
}

// Message filter, traced: with 0x0401 and 0x0402 required, sending 0x0400 to 0x0403 logs the
// offsets 1,2. RequireMessage with 1 rather than true removes 0x0402, and with no second argument
// it removes 0x0401, leaving the filter empty so 0x0403 passes. Event filters: the four clicks hit
// ok, cancel, ok and inner, so unfiltered commands read 1,2,1,7; id 2 keeps "2", name "ok" keeps
// "1,1", -1 and "*" keep all, and a filter on EVT_SIZE alone lets no command through. Each case
// removes every filter it could have set before the next one runs.
TEST(HostWnd, FiltersOfMessagesAndEvents) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const host = new k.JsHostWnd("layout:main");
    let msgs = [], cmds = [];
    host.onMsg = (h, m) => { if (m >= 0x0400) msgs.push(m - 0x0400); };
    host.onEvt = e => { if (probe.EventId(e) === k.EVT_CMD) cmds.push(probe.EventSenderId(e)); };
    host.Create(0, 0, 0, 0, 0);
    const clicks = () => {
      cmds = [];
      for (const [x, y] of [[50, 25], [150, 25], [50, 25], [60, 120]]) click(host, x, y);
      return cmds.join();
    };

    host.RequireMessage(0x0401, true);
    host.RequireMessage(0x0402, true);
    for (const m of [0x0400, 0x0401, 0x0402, 0x0403]) host.SendMessage(m, 0, 0);
    eq("message filter", msgs.join(), "1,2");
    host.RequireMessage(0x0402, 1);
    host.SendMessage(0x0402, 0, 0);
    eq("1 instead of true removes", msgs.join(), "1,2");
    host.RequireMessage(0x0401);
    msgs = [];
    host.SendMessage(0x0403, 0, 0);
    eq("empty filter passes everything", msgs.join(), "3");

    const cases = [
      ["no filter", () => {}, "1,2,1,7"],
      ["by id", () => host.RequireEventForCtrlID(k.EVT_CMD, 2, true), "2"],
      ["by id, any sender", () => host.RequireEventForCtrlID(k.EVT_CMD, -1, true), "1,2,1,7"],
      ["by name", () => host.RequireEventForCtrlName(k.EVT_CMD, "ok", true), "1,1"],
      ["by name, BigInt event id", () => host.RequireEventForCtrlName(BigInt(k.EVT_CMD), "inner", true), "7"],
      ["by any name", () => host.RequireEventForCtrlName(k.EVT_CMD, "*", true), "1,2,1,7"],
      ["other event only", () => host.RequireEventForCtrlID(k.EVT_SIZE, -1, true), ""],
      ["added then removed", () => { host.RequireEventForCtrlID(k.EVT_CMD, 1, true);
                                     host.RequireEventForCtrlID(k.EVT_CMD, 1, false);
                                     host.RequireEventForCtrlID(k.EVT_SIZE, -1, true); }, ""],
    ];
    for (const [name, setup, want] of cases) {
      setup();
      eq(name, clicks(), want);
      for (const id of [1, 2, 7, -1]) host.RequireEventForCtrlID(k.EVT_CMD, id, false);
      host.RequireEventForCtrlID(k.EVT_SIZE, -1, false);
      for (const n of ["ok", "inner", "*"]) host.RequireEventForCtrlName(k.EVT_CMD, n, false);
    }
    throwsType("name that is no string", () => host.RequireEventForCtrlName(k.EVT_CMD, 5, true));
    eq("no name: ignored", host.RequireEventForCtrlName(k.EVT_CMD, undefined, true), undefined);
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// DoModal answers a BigInt however the dialog ends: EndDialog from an os.setTimeout callback (7n,
// or 9 and 11 given as Numbers), the OK button (1n) or the close message (2n). Script timers, and
// a promise job one of them queues, run inside the modal loop, so inside counts the init message
// plus the timer as 2, and ticks reaches 2 before EndDialog at 40 ms. An onEvt returning true for
// a command handles the cancel click, so that click does not end the dialog.
TEST(HostDialog, ModalEndedFromATimerAndByItsButtons) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const dlg = new k.JsHostDialog("layout:main");
    ok("dialog inherits IHostDialog", typeof dlg.DoModal === "function" && typeof dlg.EndDialog === "function");
    let inside = 0;
    dlg.onMsg = (h, m) => { if (m === 0x0110) inside++; };
    os.setTimeout(() => { inside++; dlg.EndDialog(7n); }, 20);
    eq("code from a timer", dlg.DoModal(), 7n);
    eq("timer and init ran inside", inside, 2);

    const again = new k.JsHostDialog("layout:main");
    let evts = 0;
    again.onEvt = e => { if (probe.EventId(e) === k.EVT_CMD) evts++; return 0; };
    os.setTimeout(() => click(again, 50, 25), 10);
    eq("OK button ends with 1", again.DoModal(0, 0, 0), 1n);
    eq("onEvt saw the command first", evts, 1);

    const third = new k.JsHostDialog("layout:main");
    third.onEvt = e => probe.EventId(e) === k.EVT_CMD;
    os.setTimeout(() => { click(third, 150, 25); third.EndDialog(9); }, 10);
    eq("onEvt handling the cancel button keeps it open", third.DoModal(), 9n);

    const fourth = new k.JsHostDialog("layout:main");
    os.setTimeout(() => fourth.SendMessage(0x0010, 0, 0), 10);
    eq("close cancels", fourth.DoModal(), 2n);

    // Script timers that do not end the dialog leave it open.
    const fifth = new k.JsHostDialog("layout:main");
    let ticks = 0;
    os.setTimeout(() => ticks++, 5);
    os.setTimeout(() => Promise.resolve().then(() => ticks++), 10);
    os.setTimeout(() => fifth.EndDialog(11), 40);
    eq("timers that do not end it", fifth.DoModal(), 11n);
    eq("both ran inside", ticks, 2);
    const host = new k.JsHostWnd("layout:main");
    eq("host window has no DoModal", host.DoModal, undefined);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The host comes from the factory rather than JsHostWnd, so the script sees its input only through
// the proxies. After std.gc the hook functions still run with the given object as this, and the
// message hook's 11 becomes SendMessage's answer. An event hook on a plain native window is a
// TypeError, while on 0 InstallHook answers false. After both uninstalls a click logs nothing and
// SendMessage answers 0n. A proxy collected while still installed leaves the next click able to
// complete, and Release after DestroyWindow answers 0n, the last reference.
TEST(Hooks, OnWindowsTheScriptDidNotMake) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const host = k.CreateKuvoFactory().CreateHostWnd("layout:main");
    host.Create(0, 0, 0, 0, 0);
    const msgs = [], evts = [];
    const me = { name: "me" };
    const mp = new k.MsgHandlerProxy(), ep = new k.EvtHandlerProxy();
    eq("message hook", mp.InstallHook(host, me, function (h, m, w, l, handle) {
      if (m === 0x0201) msgs.push(this.name);
      if (m === 0x0400) return 11;
    }), true);
    let answer = true;
    let keptEvent = null;
    eq("event hook", ep.InstallHook(host, me, function (e) {
      if (e.GetID() === k.EVT_CMD) evts.push(e.IdFrom());
      keptEvent = e;
      return answer;
    }), true);
    std.gc();  // the hook functions are held by the proxies alone
    click(host, 50, 25);
    eq("message seen", msgs.join(), "me");
    eq("event seen", evts.join(), "1");
    throwsType("hooked event kept past its delivery", () => keptEvent.GetID(), "no this pointer exist");
    eq("message answered", host.SendMessage(0x0400, 0, 0), 11n);
    const plain = k.CreateKuvoFactory().CreateNativeWnd();
    throwsType("event hook on a plain native window", () => ep.InstallHook(plain, me, () => 0));
    plain.Release();
    eq("event hook on nothing", ep.InstallHook(0, me, () => 0), false);
    mp.UninstallHook(host);
    ep.UninstallHook(host);
    click(host, 50, 25);
    eq("no message after uninstall", msgs.join(), "me");
    eq("no event after uninstall", evts.join(), "1");
    eq("nothing answers", host.SendMessage(0x0400, 0, 0), 0n);
    // Left installed and dropped: the windows stay safe.
    let lost = new k.EvtHandlerProxy();
    lost.InstallHook(host, me, () => true);
    lost = null;
    std.gc();
    click(host, 50, 25);
    host.DestroyWindow();
    eq("host released", host.Release(), 0n);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// DropFiles at 50,150 lands inside panel (10 to 210 across, 100 to 200 down), where the target is
// registered; the names given split at '|' into three files, one with a space and one non-ASCII.
// Inside onDrop, indexes 0 to count-1 answer 1 and fill the string, while count, -1 and a 0 string
// answer 0; outside a drop every index answers 0. Without cbHandler, this is undefined; with one,
// it is that object. A throwing onDrop still lets the drop answer 0, and the effect read back is
// 4.
TEST(DropTarget, FilesDroppedOnAWindow) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const host = new k.JsHostWnd("layout:main");
    const hwnd = host.Create(0, 0, 0, 0, 0);
    host.EnableDragDrop();
    const panel = host.FindIChildByName("panel");
    const target = new k.SDropTarget();
    eq("handler starts undefined", target.onDrop, undefined);
    const names = [];
    let self = "unset";
    target.onDrop = function (count) {
      self = this;
      const s = new k.SStringA();
      for (let i = 0; i < count; i++) { eq("name " + i, target.GetDropFileName(i, s), 1); names.push(s.c_str()); }
      const before = new k.SStringA();
      eq("index past the end", target.GetDropFileName(count, before), 0);
      eq("negative index", target.GetDropFileName(-1, before), 0);
      eq("no string", target.GetDropFileName(0, 0), 0);
      throwsType("a structure as the string", () => target.GetDropFileName(0, new k.CPoint()));
      return false;
    };
    eq("registered", panel.RegisterDragDrop(target), 1);
    throwsType("another class as drop target", () => panel.RegisterDragDrop(new k.CPoint()));
    eq("drop answers S_OK", probe.DropFiles(hwnd, 50, 150, "/tmp/a.txt|/tmp/b c.txt|/tmp/ü.txt"), 0);
    eq("link effect", probe.LastEffect(), 4);
    eq("names", names.join(), "/tmp/a.txt,/tmp/b c.txt,/tmp/ü.txt");
    eq("this without cbHandler", self, undefined);
    eq("outside a drop", target.GetDropFileName(0, new k.SStringA()), 0);
    const handler = {};
    target.cbHandler = handler;
    target.onDrop = function () { self = this; throw new Error("onDrop threw"); };
    eq("throwing drop still completes", probe.DropFiles(hwnd, 50, 150, "/x"), 0);
    ok("this is cbHandler", self === handler);
    eq("unregistered", panel.UnregisterDragDrop(), 1);
    // Registered and dropped by the script: the window keeps it safe.
    let kept = new k.SDropTarget();
    kept.onDrop = () => { throw new Error("dropped target called"); };
    panel.RegisterDragDrop(kept);
    kept = null;
    std.gc();
    eq("drop on a target whose script object is gone", probe.DropFiles(hwnd, 50, 150, "/x"), 0);
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
  // The second onDrop's error is reported once in the run's output.
  EXPECT_EQ(r.Count("onDrop threw"), 1) << r.err;
  // The target the script let go of stays registered on the panel, yet its throwing handler never
  // ran, so its message never appears.
  EXPECT_EQ(r.Count("dropped target called"), 0) << r.err;
}

// Worked scale: the screen's 150 becomes both the host's and the root's scale; a dpi change to 120
// gives 120/96 = 1.25, so 125, and 96 gives back 100. onMsg still sees the init message and both
// changes, logged in hex as 110,2e0,2e0.
TEST(HostWnd, ScalingFollowsTheScreen) {
  Install inst;
  // Set before RunChecks starts the program, since only the started program reads it.
  setenv("MARPLO_SCALE", "150", 1);  // the headless screen's scale, read by the launched program
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const host = new k.JsHostWnd("layout:main");
    const seen = [];
    host.onMsg = (h, m, w, l) => { if (m === 0x02E0 || m === 0x0110) seen.push(m.toString(16)); };
    host.Create(0, 0, 0, 0, 0);
    eq("initial scale from the screen", host.GetScale(), 150);
    eq("root scale", host.GetIRoot().GetScale(), 150);
    host.SendMessage(0x02E0, (120 << 16) | 120, 0);
    eq("dpi change 120", host.GetScale(), 125);
    host.SendMessage(0x02E0, (96 << 16) | 96, 0);
    eq("dpi change 96", host.GetScale(), 100);
    eq("scaling messages still reach onMsg", seen.join(), "110,2e0,2e0");
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // Cleared right after the run, so programs launched later in this process see no scale setting.
  unsetenv("MARPLO_SCALE");
  ExpectClean(r);
}

// What a script hands where an object or a native address is wanted: an object of another class
// (as `this` or as an argument), a plain number, a made-up address of a native function, object or
// buffer. Each is a TypeError before native code sees it, and the window it was aimed at still
// answers.
TEST(BadInput, RefusedWithTypeErrors) {
  // Each case is a function that must throw a TypeError; the third item, where present, is the
  // text throwsType is given to find. After every case has thrown, btn still answers GetID with 1.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const host = new k.JsHostWnd("layout:main");
    host.Create(0, 0, 0, 0, 0);
    const btn = host.FindIChildByID(1);
    const cases = [
      ["toIWindow of a host window", () => k.toIWindow(host)],
      ["toIWindow of a number", () => k.toIWindow(123)],
      ["GetID on a point", () => btn.GetID.call(new k.CPoint()), "no this pointer exist"],
      ["GetID on a number", () => btn.GetID.call(5), "no this pointer exist"],
      ["host method on a window", () => host.FindIChildByID.call(btn, 1), "no this pointer exist"],
      ["window method on a host", () => btn.GetID.call(host), "no this pointer exist"],
      ["GetCaptured of a host", () => k.GetCaptured(host)],
      ["GetCaptured of a made-up address", () => k.GetCaptured(4096n)],
      ["SGetItemIndex of a number", () => k.SGetItemIndex(77)],
      ["made-up event handler", () => host.SetEventHandler(4096, 0), "native function address"],
      ["made-up message handler", () => host.SetMsgHandler(4096, 0), "native function address"],
      ["made-up window procedure", () => btn.SetSwndProc(4096), "native function address"],
      ["made-up attribute handler", () => btn.SetAttrHandler(4096), "native function address"],
      ["window as a structure", () => btn.Move(host)],
      ["number as a rectangle", () => btn.IsContainPoint(5, 0)],
      ["result pointer", () => btn.SwndProc(0x0400, 0, 0, 4096)],
      ["made-up text pointer", () => btn.SSendMessage(0x000C, 0, 4096)],
      ["made-up presenter", () => host.SetPresenter(4096)],
      ["window as a child of a point", () => btn.InsertIChild(new k.CPoint(), 0)],
      ["hook on a window object", () => new k.MsgHandlerProxy().InstallHook(btn, {}, () => 0)],
      ["drop file into a window", () => new k.SDropTarget().GetDropFileName(0, btn)],
    ];
    for (const [name, fn, text] of cases) throwsType(name, fn, text);
    eq("still alive", btn.GetID(), 1);
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Host windows (open, never created, dropped by the script while open), hooks and a drop target
// still alive when `main` returns, some with callbacks that keep their own window or hook: the
// process ends with main's result, without a failed check or a report of the address or leak
// checker.
TEST(Teardown, WhatTheScriptLeftAliveEndsWithTheProcess) {
  // Before done(3), the script releases only other, which the framework keeps while its window is
  // open; dropped is let go and collected while still open. cyclic's onMsg reads its own scale and
  // answers 100n, the scale with no screen setting. cyclicHook's function refers to the proxy it
  // is installed through, so the proxy and its function hold each other.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useLayouts();
    const f = k.CreateKuvoFactory();
    const host = new k.JsHostWnd("layout:main");
    host.onMsg = (h, m) => (m === 0x0400 ? 1 : undefined);
    host.onEvt = () => 0;
    host.Create(0, 0, 0, 0, 0);
    const other = f.CreateHostWnd("layout:main");
    other.Create(0, 0, 0, 0, 0);
    new k.MsgHandlerProxy().InstallHook(other, {}, () => 1);
    new k.EvtHandlerProxy().InstallHook(other, {}, () => true);
    other.Release();  // the framework holds it while its window is open
    const t = new k.SDropTarget();
    t.onDrop = () => 0;
    host.FindIChildByID(1).RegisterDragDrop(t);
    const unmade = new k.JsHostWnd("layout:main");
    new k.MsgHandlerProxy().InstallHook(unmade, {}, () => 1);
    let dropped = new k.JsHostWnd("layout:main");
    dropped.onMsg = (h, m) => (m === 0x0400 ? 1 : undefined);
    dropped.Create(0, 0, 0, 0, 0);
    dropped = null;
    std.gc();
    // Callbacks that hold their own window or hook, after messages went through them.
    const cyclic = new k.JsHostWnd("layout:main");
    cyclic.onMsg = (h, m) => (m === 0x0400 ? cyclic.GetScale() : undefined);
    cyclic.Create(0, 0, 0, 0, 0);
    eq("cyclic host answers", cyclic.SendMessage(0x0400, 0, 0), 100n);
    const cyclicHook = new k.MsgHandlerProxy();
    cyclicHook.InstallHook(other, {}, (h, m) => (m === 0x0401 && cyclicHook ? 7 : undefined));
    eq("cyclic hook answers", other.SendMessage(0x0401, 0, 0), 7n);
    return done(3);
  )JS",
                          Fixture(inst));
  // The 3 is the code done(3) returned; any other exit code fails here.
  ExpectClean(r, 3);
}

// The README's example, as shipped.
TEST(Example, WindowExampleAnswersItsClicks) {
  // No script or prelude: the shipped example runs as its own program.
  Install inst;
  // The only argument is the example's directory.
  RunResult r = inst.Run({KUVO_EXAMPLES_DIR "/window"});
  // Exit code 0, and each of the three lines below appears once, with r.err shown on failure.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Exact counts: a line printed twice fails just as one that is missing.
  EXPECT_EQ(r.Count("status: Hello #2"), 1) << r.err;
  EXPECT_EQ(r.Count("the menu chose 2"), 1) << r.err;
  EXPECT_EQ(r.Count("the loop ended after 2 hellos"), 1) << r.err;
}

}  // namespace
