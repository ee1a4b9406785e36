// What a handler sets into an event's field, read by everything that reads the event after it:
// the later handlers on each road the event takes (a second slot, the named handler, the parent's
// slot as it bubbles, the host's event hook and its onEvt) and the raiser. The first slot sets a
// fresh object and lets it go (its Release, the script's reference, a collection; a window's host
// ended); every later reader calls a member of what the field shows. The run ends cleanly, without
// a report of the address checker or its leak checker in the sanitizer build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

const char kLayout[] = R"XML(<host width="300" height="200">
  <root>
    <window name="parent" pos="0,0,300,60">
      <spinButton name="spin" pos="60,0,80,40" min="0" max="10" value="3" buddy="buddy"/>
      <text name="buddy" pos="100,0,150,20"/>
      <button name="played" pos="160,0,180,20"/>
      <radiogroup name="group" pos="200,0,300,60">
        <radio name="r1" pos="0,0,20,20"/>
        <radio name="r2" pos="0,30,20,50"/>
      </radiogroup>
    </window>
    <window name="viewParent" pos="0,70,200,130">
      <listview name="lv" pos="0,0,200,60" itemHeight="10"><template><text pos="0,0,-0,-0"/></template></listview>
    </window>
    <button name="live" pos="250,150,270,170"/>
    <button name="b" pos="250,100,270,120"/>
  </root>
</host>)XML";

const app1::Entries kResources = {{"anim/fade", "<alpha duration='40' fromAlpha='1' toAlpha='0'/>"}};

// An event class with a field that takes an object, and how the stand-in raises it.
struct Field {
  const char* name;
  const char* window;  // the window that raises it
  const char* parent;  // that window's parent
  const char* event;   // its id, as k names it
  const char* cast;
  const char* field;
  // Statements of the first slot, given `ev` (the cast event): set the field to a fresh object and
  // let it go.
  const char* set;
  const char* read;       // what a later reader calls on the field's value `v`
  const char* raise;      // statements that make the event happen, given `w` (the window)
  const char* want;       // what every later reader reads
  const char* raiserSaw;  // an expression of what the raiser made of the field afterwards, or ""
  const char* raiserWant;
};

// Plays an animation on `w` and runs the loop until a handler of its stop quits it.
const char kPlayUntilItStops[] =
    "const an = app.LoadAnimation('anim:blink'); w.StartAnimation(an); an.Release();"
    "const guard = os.setTimeout(() => { fail('no stop came'); app.Quit(0); }, 60000);"
    "app.Run(0); os.clearTimeout(guard);";

const Field kFields[] = {
    {"a text", "spin", "parent", "EVT_SPIN_VALUE2STRING", "toEventSpinValue2String", "strValue",
     "ev.strValue = new k.SStringA('mine'); std.gc();", "v.c_str()", "click(host, 70, 5);", "mine",
     "host.FindIChildByName('buddy').GetWindowText()", "mine"},
    {"an animation", "played", "parent", "EVT_ANIMATION_STOP", "toEventSwndAnimationStop", "pAni",
     "let a = app.LoadAnimation('anim:fade'); ev.pAni = a; a.Release(); a = null; std.gc(); app.Quit(0);",
     "v.getDuration()",
     kPlayUntilItStops,
     "40", "", ""},
    // One that is gone is refused, not taken for 0: the field keeps what it held.
    {"an animation, then one released and refused", "played", "parent", "EVT_ANIMATION_STOP",
     "toEventSwndAnimationStop", "pAni",
     "let a = app.LoadAnimation('anim:fade'); ev.pAni = a; a.Release(); a = null;"
     "const gone = app.LoadAnimation('anim:fade'); gone.Release();"
     "try { ev.pAni = gone; fail('a released animation was taken'); }"
     "catch (x) { eq('a released animation', x.message, 'an object that is gone cannot be set into a field'); }"
     "std.gc(); app.Quit(0);",
     "v.getDuration()",
     kPlayUntilItStops,
     "40", "", ""},
    {"a window of a second host, the host ended", "group", "parent", "EVT_RADIOGROUP_CHECK_CHANGED",
     "toEventRadioGroupCheckChanged", "pChecked",
     "let other = layoutHost('fields'); ev.pChecked = other.FindIChildByName('b'); other.DestroyWindow();"
     "other = null; std.gc();",
     "v.GetName()", "click(host, 205, 35);", "b", "", ""},
    {"a panel from a second host, the host ended", "lv", "viewParent", "EVT_OFPANEL", "toEventOfPanel", "pPanel",
     "if (ev.pOrgEvt.GetID() !== k.EVT_ITEMPANEL_CLICK) return 0;"
     "let other = layoutHost('fields'); ev.pPanel = other.FindIChildByName('b'); other.DestroyWindow();"
     "other = null; std.gc();",
     "v.GetName()", "click(host, 50, 85);", "b", "", ""},
    // The panel's own click carries this event and ends after it, delivered to script or not.
    {"the event it came from, cleared and set back", "lv", "viewParent", "EVT_OFPANEL", "toEventOfPanel", "pOrgEvt",
     "if (ev.pOrgEvt.GetID() !== k.EVT_ITEMPANEL_CLICK) return 0;"
     "const click = ev.pOrgEvt; ev.pOrgEvt = 0; ev.pOrgEvt = click;",
     "v.GetID()", "click(host, 50, 85);", "10008", "", ""},
    {"the event it came from, its panel's slots run, cleared and set back", "lv", "viewParent", "EVT_OFPANEL",
     "toEventOfPanel", "pOrgEvt",
     "if (ev.pOrgEvt.GetID() !== k.EVT_ITEMPANEL_CLICK) return 0;"
     "const click = ev.pOrgEvt; ev.pOrgEvt = 0; ev.pOrgEvt = click;",
     "v.GetID()", "panelSlots = true; click(host, 50, 85);", "10008", "", ""},
};

// The readers after the first slot, by road. A named handler handles what it runs for, so the
// event goes no further: the readers up the tree are a road of their own.
struct Roads {
  const char* name;
  const char* install;  // statements given `w`, `parent`, `reader(name)` (a handler reading as `name`)
  const char* want;     // the names of the readers, in the order they read
};

const Roads kRoads[] = {
    {"the window's own handlers",
     "slot(w, k[F.event], reader('a second slot'));"
     "globalThis.namedReader = reader('the named handler'); w.AddEvent(k[F.event], 'namedReader');",
     "a second slot,the named handler"},
    {"as it bubbles",
     "slot(w, k[F.event], reader('a second slot'));"
     "slot(parent, k[F.event], reader(\"the parent's slot\"));"
     "hook.InstallHook(host, {}, reader('an event hook'));"
     "host.onEvt = (e) => e.GetID() === k[F.event] ? reader(\"the host's onEvt\")(e) : false;",
     "a second slot,the parent's slot,an event hook,the host's onEvt"},
};

std::string Script(const Field& f, const Roads& roads) {
  return std::string(R"JS(
    const app = k.GetApp();
    const host = layoutHost("fields");
    const F = {event: )JS") +
         app1::Js(f.event) + R"JS(};
    const w = host.FindIChildByName()JS" +
         app1::Js(f.window) + R"JS();
    const parent = host.FindIChildByName()JS" +
         app1::Js(f.parent) + R"JS();
    const hook = new k.EvtHandlerProxy();
    const views = [];
    let panelSlots = false, panelClicks = 0;
    {
      // The list view shows three rows.
      const lv = k.QiIListView(host.FindIChildByName("lv"));
      const a = new k.SLvAdapter();
      a.onGetCount = () => 3;
      // The panels' own clicks reach script too once `panelSlots` is set.
      a.onGetView = (pos, item, tmpl) => {
        if (item.GetChildrenCount() !== 0) return;
        item.InitFromXml(tmpl);
        slot(item, k.EVT_ITEMPANEL_CLICK, () => { if (panelSlots) panelClicks++; return 0; });
      };
      lv.SetAdapter(a);
      views.push(lv);
    }
    let set = false;
    const reads = [];
    slot(w, k[F.event], (e) => {
      if (set) return 0;
      const ev = k.)JS" +
         f.cast + R"JS((e);
      )JS" +
         f.set +
         R"JS(
      set = true;
      return 0;
    });
    // A reader reads once, the field of the event the first slot set, and leaves it unhandled.
    const reader = (name) => (e) => {
      if (!set || reads.some((r) => r.startsWith(name + ":"))) return false;
      const v = k.)JS" +
         f.cast + "(e)." + f.field +
         R"JS(;
      let got;
      try { got = String()JS" +
         f.read + R"JS(); } catch (err) { got = err.name + ": " + err.message; }
      reads.push(name + ":" + got);
      return false;
    };
    )JS" +
         roads.install + "\n" + f.raise + R"JS(
    ok("the first slot set the field", set);
    ok("the panel's own slot ran", !panelSlots || panelClicks === 1);
    const want = )JS" +
         app1::Js(roads.want) + R"JS(.split(",");
    eq("who read", reads.map((r) => r.slice(0, r.indexOf(":"))).join(), want.join());
    for (const r of reads) eq(r.slice(0, r.indexOf(":")) + " read", r.slice(r.indexOf(":") + 1), )JS" +
         app1::Js(f.want) + ");\n" +
         (*f.raiserSaw ? std::string("eq(\"what the raiser made of it\", ") + f.raiserSaw + ", " +
                             app1::Js(f.raiserWant) + ");\n"
                       : std::string()) +
         R"JS(
    hook.UninstallHook(host);
    for (const v of views) v.Release();
    const live = host.FindIChildByName("live");
    )JS" +
         app1::kSettleWaits + app1::SettleOn("live") + R"JS(
    host.DestroyWindow();
    return done(0);
  )JS";
}

TEST(EventFields, WhatAHandlerSetsIsReadByEveryLaterReader) {
  for (const Field& f : kFields) {
    for (const Roads& roads : kRoads) {
      SCOPED_TRACE(std::string(f.name) + ", " + roads.name);
      app1::ExpectReadBackClean({{"fields", kLayout}}, Script(f, roads), kResources);
    }
  }
}

// The spin button shows in its buddy what its text field holds once the handlers are done: a text
// a handler set in its stead, or the text changed in place; with 0 there, its own text (the value's,
// unless a handler changed it in place).
TEST(EventFields, TheSpinShowsWhatItsTextFieldHoldsOnceItsHandlersAreDone) {
  struct Row {
    const char* name;
    const char* first;   // the first slot's statements, given `ev`
    const char* second;  // a second slot's
    const char* want;    // what the buddy shows after the click (the value goes from 3 to 4)
  };
  const Row rows[] = {
      {"a new text set", "ev.strValue = new k.SStringA('seven'); std.gc();", "", "seven"},
      {"the text changed in place", "ev.strValue.Assign('eight');", "", "eight"},
      {"a set text changed in place by a later slot", "ev.strValue = new k.SStringA('nine'); std.gc();",
       "ev.strValue.Assign('ten');", "ten"},
      {"the field cleared", "ev.strValue = 0;", "", "4"},
      {"the text changed in place, then the field cleared", "ev.strValue.Assign('eight'); ev.strValue = 0;", "",
       "eight"},
      {"nothing changed", "", "", "4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app1::ExpectReadBackClean({{"fields", kLayout}}, std::string(R"JS(
      const host = layoutHost("fields");
      const spin = host.FindIChildByName("spin");
      for (const body of [)JS") + app1::Js(row.first) + ", " +
                                                         app1::Js(row.second) + R"JS(]) {
        const run = new Function("ev", "k", "std", body);
        slot(spin, k.EVT_SPIN_VALUE2STRING, (e) => { run(k.toEventSpinValue2String(e), k, std); return 0; });
      }
      click(host, 70, 5);
      eq("the buddy", host.FindIChildByName("buddy").GetWindowText(), )JS" +
                                                         app1::Js(row.want) + R"JS();
      host.DestroyWindow();
      return done(0);
    )JS");
  }
}

// A text goes into the spin's field only while it lasts as long as the event: one the same event
// lent, or one lent by an event raised further out, is taken; one lent by an event raised inside
// this one's delivery is refused while that event runs, and a wrapper whose text is gone (lent by
// an inner event that has ended, or read back by an earlier handler of the same event, whose
// delivery has ended) is refused rather than taken for 0. A refused text leaves the field as it
// was, and each spin's buddy shows what its field holds once the handlers are done.
TEST(EventFields, ATextGoesIntoTheFieldOnlyWhileItLastsAsLongAsTheEvent) {
  const char kTwoSpins[] = R"XML(<host width="200" height="100">
  <root>
    <spinButton name="outer" pos="0,0,20,40" min="0" max="10" value="3" buddy="outerBuddy"/>
    <text name="outerBuddy" pos="30,0,80,20"/>
    <spinButton name="inner" pos="100,0,120,40" min="0" max="10" value="6" buddy="innerBuddy"/>
    <text name="innerBuddy" pos="130,0,180,20"/>
  </root>
</host>)XML";
  struct Row {
    const char* name;
    // Slot bodies, given `ev` (the cast event), `spin(name)`, `attempt(set)` and the globals `outer`
    // (the outer spin's event, once it runs) and `kept` (a text a slot kept): the outer spin's first
    // and second slot, and the inner spin's slot. The outer spin goes from 3 to 4, the inner 6 to 7.
    const char* first;
    const char* second;
    const char* inner;
    const char* answered;  // what each attempt answered, in order
    const char* outerShows;
    const char* innerShows;  // nothing where the inner spin was not raised
  };
  const char kGone[] = "TypeError: an object that is gone cannot be set into a field";
  const char kLentInside[] = "TypeError: an object lent by an event must last as long as the event it is set into";
  const Row rows[] = {
      {"a text lent by an inner event that has ended",
       "ev.strValue = new k.SStringA('outer text'); spin('inner').SetValue(7); attempt(() => { ev.strValue = kept; });",
       "", "kept = ev.strValue;", kGone, "outer text", "7"},
      {"a text read back by an earlier handler of the same event",
       "ev.strValue = new k.SStringA('first'); kept = ev.strValue;",
       "ev.strValue = new k.SStringA('second'); attempt(() => { ev.strValue = kept; });", "", kGone, "second", ""},
      {"a text lent by an inner event while it runs",
       "ev.strValue.Assign('outer text'); spin('inner').SetValue(7);", "",
       "attempt(() => { outer.strValue = ev.strValue; });", kLentInside, "outer text", "7"},
      {"a text lent by an event raised further out",
       "ev.strValue.Assign('outer text'); spin('inner').SetValue(7);", "",
       "attempt(() => { ev.strValue = outer.strValue; });", "taken", "outer text", "outer text"},
      {"a text the event lent, read back and set again after another",
       "ev.strValue = new k.SStringA('set'); const t = ev.strValue; ev.strValue = new k.SStringA('other');"
       "attempt(() => { ev.strValue = t; });",
       "", "", "taken", "set", ""},
      {"the raiser's own text, set back after another",
       "const own = ev.strValue; own.Assign('own'); ev.strValue = new k.SStringA('other');"
       "attempt(() => { ev.strValue = own; });",
       "", "", "taken", "own", ""},
      {"0 and null clear the field", "ev.strValue = new k.SStringA('set'); attempt(() => { ev.strValue = 0; });",
       "ev.strValue = new k.SStringA('set'); attempt(() => { ev.strValue = null; });", "", "taken,taken", "4", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app1::ExpectReadBackClean({{"spins", kTwoSpins}}, std::string(R"JS(
      const host = layoutHost("spins");
      const spin = (name) => k.QiISpinButtonCtrl(host.FindIChildByName(name));
      const answered = [];
      const attempt = (set) => {
        try { set(); answered.push("taken"); } catch (x) { answered.push(x.name + ": " + x.message); }
      };
      globalThis.outer = null;
      globalThis.kept = null;
      const handler = (body) => {
        const run = new Function("ev", "spin", "attempt", "k", body);
        return (e) => {
          run(k.toEventSpinValue2String(e), spin, attempt, k);
          return 0;
        };
      };
      const [first, second, inner] = [)JS") +
                                  app1::Js(row.first) + ", " + app1::Js(row.second) + ", " + app1::Js(row.inner) +
                                  R"JS(].map(handler);
      slot(host.FindIChildByName("outer"), k.EVT_SPIN_VALUE2STRING, (e) => { outer = k.toEventSpinValue2String(e); return first(e); });
      slot(host.FindIChildByName("outer"), k.EVT_SPIN_VALUE2STRING, second);
      slot(host.FindIChildByName("inner"), k.EVT_SPIN_VALUE2STRING, inner);
      spin("outer").SetValue(4);
      eq("what each attempt answered", answered.join(), )JS" +
                                  app1::Js(row.answered) + R"JS();
      eq("the outer buddy", host.FindIChildByName("outerBuddy").GetWindowText(), )JS" +
                                  app1::Js(row.outerShows) + R"JS();
      eq("the inner buddy", host.FindIChildByName("innerBuddy").GetWindowText(), )JS" +
                                  app1::Js(row.innerShows) + R"JS();
      host.DestroyWindow();
      return done(0);
    )JS");
  }
}

}  // namespace
