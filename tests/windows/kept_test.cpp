// What a window keeps of another object that a script can end without it: its owner, and the host
// it reaches events through. Each row hands a window such an object, lets that object go one way a
// script can (destroyed, ended with its host or its parent, its host closed, collected), drops the
// script's references and collects, runs the loop until a live window's animation has stopped and
// its timer has ticked, then reads the holder back. What has gone reads as 0; the run ends cleanly,
// without a report of the address checker or its leak checker in the sanitizer build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

const char kOneLayout[] = R"XML(<host width="100" height="80">
  <root>
    <button name="b" pos="0,0,20,20"/>
    <button name="live" pos="30,0,50,20"/>
    <button name="holder" pos="60,0,80,20"/>
    <window name="d" pos="0,30,50,60"><button name="inner" pos="0,0,10,10"/></window>
  </root>
</host>)XML";

struct Row {
  const char* name;
  // The body of `(host, holder, newHost) => { ... }`: hands `holder` (or another window) what it
  // keeps, lets that go, and returns what the read-back needs. Its locals go with it: after it, only
  // what it returned is held by the script. `newHost()` makes and creates a second host window.
  const char* hand;
  // The body of `(kept, host, commands) => { ... }` after the loop (`commands()`: how many
  // commands reached the host): what it returns (an array joined with commas) must read `want`.
  const char* readBack;
  const char* want;
};

std::string Script(const Row& row) {
  return std::string(R"JS(
    useLayouts();
    const app = k.GetApp();
    const host = new k.JsHostWnd("layout:one");
    let hostCommands = 0;
    host.onEvt = (e) => { if (e.GetID() === k.EVT_CMD) hostCommands++; return 0; };
    host.Create(0, 0, 0, 0, 0);
    const newHost = () => {
      const h = new k.JsHostWnd("layout:one");
      h.Create(0, 0, 0, 0, 0);
      return h;
    };
    const hand = (host, holder, newHost) => {)JS") +
         row.hand + R"JS(};
    let kept = hand(host, host.FindIChildByName("holder"), newHost);
    std.gc();)JS" +
         app1::kSettleWaits + app1::SettleOn("host.FindIChildByName('live')") + R"JS(
    const readBack = (kept, host, commands) => {)JS" +
         row.readBack + R"JS(};
    let got;
    try {
      const v = readBack(kept, host, () => hostCommands);
      got = Array.isArray(v) ? v.map(String).join() : String(v);
    } catch (e) {
      got = e.name + ": " + e.message;
    }
    eq("what the holder reads back", got, )JS" +
         app1::Js(row.want) + R"JS();
    kept = null;
    std.gc();
    host.DestroyWindow();
    return done(0);
  )JS";
}

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app1::ExpectReadBackClean({{"one", kOneLayout}}, Script(row));
  }
}

// The owner is the framework's own relation (GetIOwner, GetIWindow(GSW_OWNER)): a live one answers
// itself, and one that has gone answers 0 whichever way it went.
TEST(KeptWindow, OwnerReadsAsGoneOnceItHasGone) {
  const char* kReadOwner = "return [kept.GetIOwner(), kept.GetIWindow(5)];";
  RunRows({
      {"a live owner, then cleared", "holder.SetIOwner(host.FindIChildByName('b')); return holder;",
       "const o = kept.GetIOwner(), same = kept.GetIWindow(5); kept.SetIOwner(null);"
       "return [o.GetName(), same.GetName(), kept.GetIOwner()];",
       "b,b,0"},
      {"the owner destroyed", "const o = host.FindIChildByName('b'); holder.SetIOwner(o); o.Destroy(); return holder;",
       kReadOwner, "0,0"},
      {"the owner ended with its parent",
       "holder.SetIOwner(host.FindIChildByName('inner')); host.FindIChildByName('d').Destroy(); return holder;",
       kReadOwner, "0,0"},
      {"the owner ended with its host window",
       "const h2 = newHost(); holder.SetIOwner(h2.FindIChildByName('b')); h2.DestroyWindow(); return holder;",
       kReadOwner, "0,0"},
      {"the owner ended with its host closed",
       "const h2 = newHost(); holder.SetIOwner(h2.FindIChildByName('b')); h2.SendMessage(0x0010, 0, 0);"
       "return holder;",
       kReadOwner, "0,0"},
      {"the owner taken out of its tree, then ended with its host",
       "const h2 = newHost(); const o = h2.FindIChildByName('b'); h2.GetIRoot().RemoveIChild(o);"
       "holder.SetIOwner(o); h2.DestroyWindow(); return holder;",
       kReadOwner, "0,0"},
      // A host never created holds its root alone: the root goes when the script lets go of the host.
      {"the owner is the root of a host the script let go of",
       "holder.SetIOwner(new k.JsHostWnd('layout:one').GetIRoot()); return holder;", kReadOwner, "0,0"},
      {"a window owning itself, then destroyed",
       "const o = host.FindIChildByName('b'); o.SetIOwner(o); o.Destroy(); return o;", kReadOwner, "0,0"},
  });
}

// A window reaches its host by the host's handle: once the host has gone, events bubble to nobody
// and the window answers its calls itself. A window that moved to another host reaches that one.
TEST(KeptWindow, HostReadsAsGoneOnceItHasGone) {
  // A command, a context menu and a right click each bubble up to the top; `commands()`
  // counts the commands that reached the live host.
  const char* kReadHost =
      "return [kept.FireCommand(), kept.FireCtxMenu(new k.CPoint(1, 1)), kept.SSendMessage(0x0205, 0, 0),"
      "        kept.GetContainer() != 0, kept.GetHostHwnd() != 0, commands()];";
  const char* kGone = "0,0,0,false,false,0";
  RunRows({
      {"a live host", "return host.FindIChildByName('b');", kReadHost, "0,0,0,true,true,1"},
      {"its host window destroyed",
       "const h2 = newHost(); const w = h2.FindIChildByName('b'); h2.DestroyWindow(); return w;", kReadHost, kGone},
      {"its host closed",
       "const h2 = newHost(); const w = h2.FindIChildByName('b'); h2.SendMessage(0x0010, 0, 0); return w;", kReadHost,
       kGone},
      {"taken out of its host's tree, then the host destroyed",
       "const h2 = newHost(); const w = h2.FindIChildByName('b'); h2.GetIRoot().RemoveIChild(w);"
       "h2.DestroyWindow(); return w;",
       kReadHost, kGone},
      {"the root of a host the script let go of", "return new k.JsHostWnd('layout:one').GetIRoot();", kReadHost, kGone},
      {"moved to another host, then its first host destroyed",
       "const h2 = newHost(); const w = h2.FindIChildByName('b'); host.GetIRoot().InsertIChild(w, 0);"
       "h2.DestroyWindow(); return w;",
       kReadHost, "0,0,0,true,true,1"},
  });
}

// The host's non-client painter may outlive the host (a script still holds it): it then has no root.
TEST(KeptWindow, PainterHasNoRootOnceItsHostHasGone) {
  const char* kReadRoot =
      "const root = kept.GetRoot(); return [root !== 0, root !== 0 && root.GetSwnd() === host.GetIRoot().GetSwnd()];";
  RunRows({
      {"a live host", "return host.GetNcPainter();", kReadRoot, "true,true"},
      {"its host window destroyed", "const h2 = newHost(); const p = h2.GetNcPainter(); h2.DestroyWindow(); return p;",
       kReadRoot, "false,false"},
  });
}

}  // namespace
