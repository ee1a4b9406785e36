// Message and event hooks keep the windows they are installed on. Each row hooks a fresh window
// (before or after it is made) and a second one that lives on, ends or frees the first one a way a
// script can, and runs the loop until a live window's timer has ticked and its animation has
// stopped. Then the live window is made and poked (its messages and events reach the hook), the
// hook is installed on it again (the proxy looks over what it keeps), and the proxy is let go of
// and collected: it takes itself off the live window, which then answers by itself. The run ends
// cleanly, without a report of the address checker or its leak checker in the sanitizer build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

struct Row {
  const char* name;
  const char* hook;    // "msg" (MsgHandlerProxy) or "evt" (EvtHandlerProxy)
  const char* fresh;   // makes the window that is ended or freed
  const char* create;  // makes its native window, "" for none
  bool hookFirst;      // hooked before `create` runs
  const char* free;    // the statements that end it or let go of it (`w`); then w = null and a collection
};

// What each kind of hook is installed on as the window that lives on, and how it is poked: the
// answer with the hook installed, and without.
const char kKinds[] = R"JS(
  const kinds = {
    msg: {
      proxy: () => new k.MsgHandlerProxy(),
      hook: (seen) => function (hwnd, msg) {
        if (msg !== 0x0401) return undefined;
        seen.push(this.name);
        return 7;
      },
      other: () => k.CreateKuvoFactory().CreateNativeWnd(),
      make: (o) => o.CreateNative("other", 0, 0, 0, 0, 10, 10, 0, 0, 0),
      poke: (o) => String(o.SendMessage(0x0401, 0, 0)),
      hooked: "7", unhooked: "0",
      end: (o) => { o.DestroyWindow(); return o.Release(); },
    },
    evt: {
      proxy: () => new k.EvtHandlerProxy(),
      hook: (seen) => function (e) {
        if (e.GetID() !== k.EVT_CMD) return false;
        seen.push(this.name);
        return true;
      },
      other: () => new k.JsHostWnd("layout:one"),
      make: (o) => o.Create(0, 0, 0, 0, 0),
      poke: (o) => { const before = seenCount(); click(o, 5, 5); return String(seenCount() - before); },
      hooked: "1", unhooked: "0",
      end: (o) => { o.DestroyWindow(); return 0n; },
    },
  };
)JS";

std::string Script(const Row& row) {
  return std::string(kKinds) + R"JS(
    useLayouts();
    const app = k.GetApp();
    const f = k.CreateKuvoFactory();
    const kind = kinds[)JS" +
         app1::Js(row.hook) + R"JS(];
    const seen = [];
    globalThis.seenCount = () => seen.length;
    const me = { name: "me" };
    const hook = kind.hook(seen);
    let p = kind.proxy();
    let w = )JS" +
         row.fresh + R"JS(;
    )JS" +
         (row.hookFirst ? "eq(\"the window hooked\", p.InstallHook(w, me, hook), true);" : "") + row.create + ";\n" +
         (row.hookFirst ? "" : "eq(\"the window hooked\", p.InstallHook(w, me, hook), true);") + R"JS(
    const other = kind.other();
    eq("the live window hooked before it is made", p.InstallHook(other, me, hook), true);
    )JS" +
         row.free + R"JS(;
    w = null;
    std.gc();

    // The loop, until a live window's animation has stopped and its timer ticked.
    const host = layoutHost("one");
    const live = host.FindIChildByName("live");
    )JS" +
         app1::kSettleWaits + app1::SettleOn("live") + R"JS(

    kind.make(other);
    eq("the live window's call reaches the hook", kind.poke(other), kind.hooked);
    eq("hooked again", p.InstallHook(other, me, hook), true);
    eq("the hook still answers", kind.poke(other), kind.hooked);
    p = null;
    std.gc();
    eq("the proxy took itself off the live window", kind.poke(other), kind.unhooked);
    eq("what the hook saw", seen.join(), "me,me");
    eq("the live window ends", kind.end(other), 0n);
    host.DestroyWindow();
    return done(0);
  )JS";
}

TEST(Hooks, KeepTheWindowsTheyAreInstalledOn) {
  const std::vector<Row> rows = {
      // Message hooks, on any native window.
      {"a native window let go of before it was made", "msg", "f.CreateNativeWnd()", "", true, "w.Release()"},
      {"a native window destroyed, then let go of", "msg", "f.CreateNativeWnd()",
       "w.CreateNative('w', 0, 0, 0, 0, 10, 10, 0, 0, 0)", false, "w.DestroyWindow(); w.Release()"},
      {"a native window closed, then let go of", "msg", "f.CreateNativeWnd()",
       "w.CreateNative('w', 0, 0, 0, 0, 10, 10, 0, 0, 0)", true, "w.SendMessage(0x0010, 0, 0); w.Release()"},
      {"a script host window dropped before it was made", "msg", "new k.JsHostWnd('layout:one')", "", true, ""},
      {"a script host window dropped while open, closed by the loop", "msg", "new k.JsHostWnd('layout:one')",
       "w.Create(0, 0, 0, 0, 0)", true, "w.PostMessage(0x0010, 0, 0)"},
      {"a host window destroyed, then released", "msg", "f.CreateHostWnd('layout:one')", "w.Create(0, 0, 0, 0, 0)",
       false, "w.DestroyWindow(); w.Release()"},
      {"a script dialog dropped before it was made", "msg", "new k.JsHostDialog('layout:one')", "", true, ""},
      // Event hooks, on host windows.
      {"a script host window dropped before it was made", "evt", "new k.JsHostWnd('layout:one')", "", true, ""},
      {"a script host window destroyed, then dropped", "evt", "new k.JsHostWnd('layout:one')",
       "w.Create(0, 0, 0, 0, 0)", false, "w.DestroyWindow()"},
      {"a script host window dropped while open, closed by the loop", "evt", "new k.JsHostWnd('layout:one')",
       "w.Create(0, 0, 0, 0, 0)", true, "w.PostMessage(0x0010, 0, 0)"},
      {"a host window destroyed, then released", "evt", "f.CreateHostWnd('layout:one')", "w.Create(0, 0, 0, 0, 0)",
       false, "w.DestroyWindow(); w.Release()"},
      {"a host window released, then destroyed", "evt", "f.CreateHostWnd('layout:one')", "w.Create(0, 0, 0, 0, 0)",
       true, "w.Release(); w.DestroyWindow()"},
      {"a script dialog dropped before it was made", "evt", "new k.JsHostDialog('layout:one')", "", true, ""},
      {"a script dialog destroyed, then dropped", "evt", "new k.JsHostDialog('layout:one')", "w.Create(0, 0, 0, 0, 0)",
       false, "w.DestroyWindow()"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.hook) + ": " + row.name);
    app1::ExpectReadBackClean({{"one", app1::kTwoButtons}}, Script(row));
  }
}

}  // namespace
