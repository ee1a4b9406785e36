// What a script callback takes from an object it is only lent (an event's text, a node or an
// attribute added to a view's item template): each row keeps it past the call, then ends what it
// came from one more way a script can (nothing more, the window that raised it, its host, the
// adapter's view), collects, and runs the loop until a live window's timer has ticked and its
// animation has stopped. During its call the value reads as the object it shows; afterwards it
// answers "no this pointer exist" and never reaches what has gone. The run ends cleanly, without a
// report of the address checker or its leak checker in the sanitizer build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

const char kOneLayout[] = R"XML(<host width="200" height="120">
  <root>
    <button name="live" pos="30,0,50,20"/>
    <spinButton name="spin" pos="60,0,80,40" min="0" max="10" value="3"/>
    <listview name="lv" pos="0,50,100,110" itemHeight="10">
      <template kind="row"><text pos="0,0,-0,-0"/></template>
    </listview>
  </root>
</host>)XML";

struct Row {
  const char* name;
  // Sets up the callback, which keeps what it takes in `kept` and what it read of it in
  // `during`, and makes it run; `host` is the host window, `lv` its list view (IListView, let go
  // of after `end`).
  const char* call;
  const char* during;  // what `during` must read
  const char* end;     // what else ends, "" for nothing
};

// Reading a kept value: a text's characters, a node's or an attribute's name.
std::string Script(const Row& row) {
  return std::string(R"JS(
    useLayouts();
    const app = k.GetApp();
    const host = layoutHost("one");
    const lv = k.QiIListView(host.FindIChildByName("lv"));
    const read = (v) => (v.c_str ? v.c_str() : v.Name());
    let kept = null, during = "";
    )JS") +
         row.call + R"JS(;
    eq("what the callback read", during, )JS" +
         app1::Js(row.during) + R"JS();
    )JS" +
         row.end +
         R"JS(;
    lv.Release();
    std.gc();

    // The loop, until a live window's animation has stopped and its timer ticked.
    const other = layoutHost("one");
    const live = other.FindIChildByName("live");
    )JS" +
         app1::kSettleWaits + app1::SettleOn("live") + R"JS(

    ok("a value was kept", kept !== null && typeof kept === "object");
    throwsType("the kept value after its call", () => read(kept), "no this pointer exist");
    host.DestroyWindow();
    other.DestroyWindow();
    return done(0);
  )JS";
}

// The spin button raises its text event on a click on its upper half.
const char kSpinText[] =
    "slot(host.FindIChildByName('spin'), k.EVT_SPIN_VALUE2STRING, (e) => {"
    "  kept = k.toEventSpinValue2String(e).strValue; during = read(kept); });"
    "click(host, 70, 5)";
// The adapter's template callbacks: on SetAdapter, and for each row shown.
const char kTemplateNode[] =
    "const a = new k.SLvAdapter(); a.onGetCount = () => 2;"
    "a.onInitByTemplate = (tmpl) => { kept = tmpl.AppendChild('extra'); during = read(kept); };"
    "lv.SetAdapter(a)";
const char kTemplateAttr[] =
    "const a = new k.SLvAdapter(); a.onGetCount = () => 2;"
    "a.onInitByTemplate = (tmpl) => { kept = tmpl.AppendAttribute('mark'); during = read(kept); };"
    "lv.SetAdapter(a)";
const char kNestedNode[] =
    "const a = new k.SLvAdapter(); a.onGetCount = () => 2;"
    "a.onInitByTemplate = (tmpl) => { kept = tmpl.AppendChild('outer').AppendChild('inner'); during = read(kept); };"
    "lv.SetAdapter(a)";
const char kRowTemplateNode[] =
    "const a = new k.SLvAdapter(); a.onGetCount = () => 2;"
    "a.onGetView = (pos, item, tmpl) => { if (pos === 1) { kept = tmpl.AppendChild('row' + pos); during = read(kept); "
    "} };"
    "lv.SetAdapter(a)";

TEST(Lent, ValuesTakenFromALentObjectEndWithIt) {
  const std::vector<Row> rows = {
      {"an event's text, its delivery over", kSpinText, "4", ""},
      {"an event's text, its window destroyed", kSpinText, "4", "host.FindIChildByName('spin').Destroy()"},
      {"an event's text, its host ended", kSpinText, "4", "host.DestroyWindow()"},
      {"a node added to the template, its call over", kTemplateNode, "extra", ""},
      {"a node added to the template, the adapter let go", kTemplateNode, "extra", "lv.SetAdapter(0)"},
      {"a node added to the template, the view destroyed", kTemplateNode, "extra",
       "host.FindIChildByName('lv').Destroy()"},
      {"a node added to the template, its host ended", kTemplateNode, "extra", "host.DestroyWindow()"},
      {"an attribute added to the template, its host ended", kTemplateAttr, "mark", "host.DestroyWindow()"},
      {"a node added to a node added to the template, its host ended", kNestedNode, "inner", "host.DestroyWindow()"},
      {"a node added to a row's template, its host ended", kRowTemplateNode, "row1", "host.DestroyWindow()"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app1::ExpectReadBackClean({{"one", kOneLayout}}, Script(row));
  }
}

// An object a script sets into a field of an event it is handed, then lets go of, stays what the
// field shows for as long as the event can be read: it is kept until the event ends. Each row sets
// a fresh object into a field inside the slot, lets it go (its Release, the script's reference,
// a collection) and reads the field back in the same call; the loop then runs until a live
// window's animation has stopped and its timer ticked.
struct FieldRow {
  const char* name;
  const char* window;  // the window of the layout whose event is handled
  const char* event;   // its id, as k names it
  const char* cast;    // the cast to the event's class
  const char* field;
  const char* make;   // the fresh object
  const char* letGo;  // statements on `x` before it is dropped and collected
  const char* read;   // what is read of the field's value `v`
  const char* raise;  // makes the event happen ("" for the animation the loop plays)
  const char* want;
};

std::string FieldScript(const FieldRow& row) {
  return std::string(R"JS(
    useLayouts();
    const app = k.GetApp();
    const host = layoutHost("one");
    const live = host.FindIChildByName("live");
    let during = "no event";
    slot(host.FindIChildByName()JS") +
         app1::Js(row.window) + "), k." + row.event + R"JS(, (e) => {
      if (during !== "no event") return 0;
      const ev = k.)JS" +
         row.cast + R"JS((e);
      let x = )JS" +
         row.make + R"JS(;
      ev.)JS" +
         row.field +
         R"JS( = x;
      )JS" +
         row.letGo +
         R"JS(;
      x = null;
      std.gc();
      const v = ev.)JS" +
         row.field + R"JS(;
      try { during = String()JS" +
         row.read + R"JS(); } catch (err) { during = err.name + ": " + err.message; }
      return 0;
    });
    )JS" +
         row.raise +
         R"JS(;
    )JS" +
         app1::kSettleWaits + app1::SettleOn("live") + R"JS(
    eq("the field read back", during, )JS" +
         app1::Js(row.want) + R"JS();
    host.DestroyWindow();
    return done(0);
  )JS";
}

TEST(Lent, ObjectsSetIntoAnEventFieldLastUntilTheEventEnds) {
  const std::vector<FieldRow> rows = {
      {"an animation set into an animation's stop, released", "live", "EVT_ANIMATION_STOP", "toEventSwndAnimationStop",
       "pAni", "app.LoadAnimation('anim:blink')", "x.Release()", "v.getDuration()", "", "10"},
      {"an animation set into an animation's stop, dropped", "live", "EVT_ANIMATION_STOP", "toEventSwndAnimationStop",
       "pAni", "app.LoadAnimation('anim:blink')", "", "v.getDuration()", "", "10"},
      {"a text set into the spin's text event, collected", "spin", "EVT_SPIN_VALUE2STRING", "toEventSpinValue2String",
       "strValue", "new k.SStringA('mine')", "", "v.c_str()", "click(host, 70, 5)", "mine"},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.name);
    app1::ExpectReadBackClean({{"one", kOneLayout}}, FieldScript(row));
  }
}

}  // namespace
