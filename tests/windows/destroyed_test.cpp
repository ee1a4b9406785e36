// A destroyed window that a script still holds: every call that would make it keep, register or
// make something is refused, or what it takes goes with the window. Each row makes the call on a
// destroyed window, lets go of the window (its last reference, unless the row handed it to
// something that holds it), and runs the loop until a frame of the thread's timeline and a window
// timer of a live window have both come round; the run ends cleanly, without a report of the
// address checker or its leak checker in the sanitizer build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

const char kOneLayout[] = R"XML(<host width="100" height="80">
  <root>
    <button name="b" pos="0,0,20,20"/>
    <button name="live" pos="30,0,50,20"/>
    <listview name="lv" pos="0,30,100,80" itemHeight="10">
      <template kind="row"><text pos="0,0,-0,-0"/></template>
    </listview>
  </root>
</host>)XML";

const char kFade[] = R"XML(<alpha duration="300" fromAlpha="0" toAlpha="1"/>)XML";

struct Row {
  const char* name;
  const char* window;  // the window of the layout that is destroyed
  // The body of `(w, an, host, waitFor) => { ... }`: `w` the destroyed window, `an` a view
  // animation, `host` the host window; `waitFor(what)` gives a callback that the loop waits for
  // besides the frame and the tick. What it returns (an array joined with commas) must read `want`.
  const char* call;
  const char* want;
};

// The script of a row: the call, the window let go and collected, then the loop until the live
// window's animation has stopped (frames ran) and its timer ticked, and whatever waitFor named.
std::string Script(const Row& row) {
  return std::string(R"JS(
    useLayouts();
    const app = k.GetApp();
    const host = new k.JsHostWnd("layout:one");
    host.Create(0, 0, 0, 0, 0);
    let w = host.FindIChildByName()JS") +
         app1::Js(row.window) + R"JS();
    eq("destroyed", w.Destroy(), 1);
    const an = app.LoadAnimation("anim:fade");)JS" +
         app1::kSettleWaits + R"JS(
    const call = (w, an, host, waitFor) => {)JS" +
         row.call + R"JS(};
    let got;
    try {
      const v = call(w, an, host, waitFor);
      got = Array.isArray(v) ? v.map(String).join() : String(v);
    } catch (e) {
      got = e.name + ": " + e.message;
    }
    eq("what the call answered", got, )JS" +
         app1::Js(row.want) + R"JS();
    an.Release();
    w = null;
    std.gc();
    )JS" +
         app1::SettleOn("host.FindIChildByName('live')") + R"JS(
    globalThis.kept = undefined;
    std.gc();
    host.DestroyWindow();
    return done(0);
  )JS";
}

TEST(DestroyedWindow, RefusesOrGivesBackWhatItIsHanded) {
  const std::vector<Row> rows = {
      {"a view animation set", "b", "return [w.SetAnimation(an), w.GetAnimation()];", "undefined,0"},
      {"a view animation started", "b", "return [w.StartAnimation(an), w.GetAnimation()];", "undefined,0"},
      {"a window timer", "b", "return w.SetTimer(1, 1);", "0"},
      {"an event slot", "b", "return k.SConnect(w, k.EVT_CMD, null, () => 1);", "0"},
      {"a drop target", "b", "return w.RegisterDragDrop(new k.SDropTarget());", "0"},
      // Kept by the window alone, as the rest of its extras below: it goes with the window.
      {"a script handler named for an event", "b", "return w.AddEvent(k.EVT_CMD, 'onGone');", "1"},
      {"a tip, a caret, a text and an attribute", "b",
       "w.SetToolTipText('tip'); w.ShowCaret(1); w.SetCaretPos(1, 2); w.SetWindowText('text');"
       "w.SetAttribute('custom', 'x'); return w.GetAttribute('custom');",
       "x"},
      {"user data", "b", "return [w.SetUserData(7), w.GetUserData()];", "0,7"},
      {"the capture", "b", "return [w.SetCapture(), w.GetCapture(), k.GetCaptured(w)];", "0,0,0"},
      {"the focus", "b", "return [w.SetFocus(), w.IsFocused()];", "undefined,0"},
      // A parent would hold it; the children it would make are not attached, so not kept.
      {"a place under a live parent", "b",
       "const root = host.GetIRoot(); root.InsertIChild(w, 0); return [w.GetIParent(), root.GetChildrenCount()];",
       "0,2"},
      {"children made from a layout text", "b",
       "return [w.CreateChildrenFromXml('<button name=\"c\"/>'), w.GetChildrenCount(), host.FindIChildByName('c')];",
       "1,0,0"},
      {"message and event hooks", "b",
       "const t = (f) => { try { return f(); } catch (e) { return e.name; } };"
       "return [t(() => new k.MsgHandlerProxy().InstallHook(w, {}, () => 0)),"
       "        t(() => new k.EvtHandlerProxy().InstallHook(w, {}, () => true))];",
       "TypeError,TypeError"},
      // The animator holds the window: it stays its target, and plays on moving nothing.
      {"a property animator aimed at it", "b",
       "const pa = new k.SPropertyAnimator(); const left = new k.SPropertyValuesHolder();"
       "left.SetPropertyName('left'); left.SetIntValues([0, 10]); pa.SetPropertyValuesHolder(left);"
       "pa.SetTarget(w); pa.GetIValueAnimator().setDuration(10); pa.onAnimationEnd = waitFor('its end');"
       "pa.Start(0); globalThis.kept = pa; return pa.GetTarget().GetName();",
       "b"},
      {"an adapter of a list view", "lv",
       "const view = k.QiIListView(w); const a = new k.SLvAdapter(); a.onGetCount = () => 3;"
       "const r = [view.SetAdapter(a), view.GetAdapter()]; view.Release(); return r;",
       "1,0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app1::ExpectReadBackClean({{"one", kOneLayout}}, Script(row), {{"anim/fade", kFade}});
  }
}

}  // namespace
