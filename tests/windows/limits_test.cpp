// Windows at the limits of what a layout, a script or an adapter can give: positions at the ends of
// the int range and past them, an adapter's huge count, and layouts nested deeper than windows may
// nest. Every run ends cleanly (the sanitizer build stops at the first overflow or stack fault).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures.h"

using app1::ExpectClean;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;
using e2e::WriteFile;

namespace {

const char kExtremeLayout[] = R"XML(<host width="400" height="300">
  <root>
    <window name="all" pos="-2147483648,-2147483648,2147483647,2147483647">
      <button name="inner" pos="10,10,-10,-10"/>
    </window>
    <window name="past" pos="99999999999,0,10,10"/>
    <window name="ends" pos="0,0,-2147483648,-99999999999"/>
    <button name="far" pos="2147483647,2147483647,2147483647,2147483647"/>
    <tileview name="tiles" pos="0,0,400,300" itemWidth="2147483647" itemHeight="2147483647"/>
    <listview name="rows" pos="0,0,400,300" itemHeight="2147483647"/>
  </root>
</host>)XML";

const char kFade[] = R"XML(<alpha fromAlpha="1.0" toAlpha="0.0" duration="10"/>)XML";

// Rectangles are kept within int: a sum or a span past its ends stays at them, and every size
// event, placing, animation and view of such windows computes without overflow.
TEST(Limits, GeometryAtTheEndsOfTheIntRange) {
  Install inst;
  std::string prelude = app1::LayoutsPrelude(inst, {{"extreme", kExtremeLayout}});
  std::filesystem::create_directories(inst.work() + "/res/anim");
  WriteFile(inst.work() + "/res/anim/fade", kFade);
  RunResult r = RunChecks(inst, R"JS(
    const rect = (w) => { const rc = w.GetWindowRect(); return [rc.left, rc.top, rc.right, rc.bottom].join(); };
    const host = layoutHost("extreme");
    const all = host.FindIChildByName("all"), inner = host.FindIChildByName("inner");
    eq("the whole range", rect(all), "-2147483647,-2147483647,2147483647,2147483647");
    eq("inside it", rect(inner), "-2147483637,-2147483637,2147483637,2147483637");
    const size = all.GetDesiredSize();
    eq("its span stays at the end of the range", [size.cx, size.cy].join(), "2147483647,2147483647");
    eq("a number past the range", rect(host.FindIChildByName("past")), "2147483647,0,10,10");
    eq("edges past the range", rect(host.FindIChildByName("ends")), "0,0,-2147483247,-2147483347");
    eq("a window at the far corner", rect(host.FindIChildByName("far")), "2147483647,2147483647,2147483647,2147483647");

    let sizes = [];
    slot(all, k.EVT_SIZE, (evt) => { const s = k.toEventSwndSize(evt).szWnd; sizes.push([s.cx, s.cy].join()); return 0; });
    all.Move2(-2147483648, -2147483648, 2147483647, 2147483647);
    eq("moved by a script", rect(all), "-2147483648,-2147483648,-1,-1");
    all.Move2(2147483647, 2147483647, -1, -1);
    eq("moved to the far end, its size kept", rect(all), "2147483647,2147483647,2147483647,2147483647");
    all.Move(new k.CRect(-2147483648, -2147483648, 2147483647, 2147483647));
    eq("size events (the first move keeps the span at the end of the range)", sizes.join(" "),
       "0,0 2147483647,2147483647");
    eq("the child follows", rect(inner), "-2147483638,-2147483638,2147483637,2147483637");

    const anim = k.GetApp().LoadAnimation("anim:fade");
    ok("animation loaded", anim !== 0);
    all.StartAnimation(anim);
    inner.StartAnimation(anim);
    const app = k.GetApp();
    os.setTimeout(() => app.Quit(0), 50);
    app.Run(0);  // a few frames of both

    host.SendMessage(0x0201, 1, lp(5, 5));
    host.SendMessage(0x0202, 0, lp(5, 5));
    host.SendMessage(0x020A, (-120 & 0xffff) << 16, lp(5, 5));

    const a = new k.SLvAdapter();
    a.onGetCount = () => 2147483647;
    a.onGetView = (pos, item) => item.SetWindowText("item " + pos);
    const tiles = k.QiITileView(host.FindIChildByName("tiles"));
    const rows = k.QiIListView(host.FindIChildByName("rows"));
    eq("a tile view takes the adapter", tiles.SetAdapter(a), 1);
    eq("a list view takes it", rows.SetAdapter(a), 1);
    tiles.EnsureVisible(2147483646);
    rows.EnsureVisible(2147483646);
    host.SendMessage(0x020A, (-120 & 0xffff) << 16, lp(5, 5));
    host.SendMessage(0x020A, (120 & 0xffff) << 16, lp(5, 5));
    a.notifyDataSetChanged();
    host.MoveWindow(0, 0, 2147483647, 2147483647, 1);
    tiles.Release();
    rows.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          prelude);
  ExpectClean(r);
}

// Every control class over the whole int range, with items where it takes them, then clicked,
// scrolled, sized and ended: what each computes from its rectangle stays within int.
TEST(Limits, EveryControlOverTheWholeRange) {
  const char* const kClasses[] = {"div", "scrollview", "osrPanel", "ItemPanel", "img", "animateimg", "progress", "icon", "stack", "listbox", "combobox", "comboview", "treectrl", "listview", "mclistview", "tileview", "treeview", "header", "dateTimePicker", "hotkey", "richedit", "edit", "page", "tabctrl", "spinButton", "button", "check", "radio", "window"};
  std::string xml = "<host width=\"400\" height=\"300\"><root>";
  for (const char* cls : kClasses)
    xml += std::string("<") + cls + " name=\"" + cls + "\" pos=\"-2147483648,-2147483648,2147483647,2147483647\"" +
           " itemHeight=\"2147483647\" viewSize=\"2147483647,2147483647\">" +
           "<items><item text=\"a\"/><item text=\"b\"/></items></" + cls + ">";
  xml += "</root></host>";
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = layoutHost("whole");
    const names = ["div", "scrollview", "osrPanel", "ItemPanel", "img", "animateimg", "progress", "icon", "stack", "listbox", "combobox", "comboview", "treectrl", "listview", "mclistview", "tileview", "treeview", "header", "dateTimePicker", "hotkey", "richedit", "edit", "page", "tabctrl", "spinButton", "button", "check", "radio", "window"];
    for (const name of names) {
      const w = host.FindIChildByName(name);
      ok(name + " made", w !== 0);
      for (const [x, y] of [[5, 5], [-2147483647, -2147483647], [2147483646, 2147483646]]) {
        const at = lp(x & 0xffff, y & 0xffff);
        w.SSendMessage(0x0201, 1, at);
        w.SSendMessage(0x0202, 0, at);
        w.SSendMessage(0x0200, 0, at);
        w.SSendMessage(0x020A, (-120 & 0xffff) << 16, at);
      }
      w.Move2(-2147483648, -2147483648, 2147483647, 2147483647);
      w.Move2(2147483647, 2147483647, 2147483647, 2147483647);
    }
    host.MoveWindow(0, 0, 2147483647, 2147483647, 1);
    host.DestroyWindow();
    return done(0);
  )JS",
                          app1::LayoutsPrelude(inst, {{"whole", xml}}));
  ExpectClean(r);
}

// A layout of `depth` windows each inside the one before.
std::string Nested(int depth) {
  std::string xml = "<host width=\"100\" height=\"100\"><root>";
  for (int i = 0; i < depth; i++) xml += "<window name=\"w" + std::to_string(i) + "\">";
  for (int i = 0; i < depth; i++) xml += "</window>";
  return xml + "</root></host>";
}

// Windows nest at most 128 levels deep (the host's root is the first level): a deeper element of a
// layout is not made, with a log line, and neither is what it holds; a script that builds deeper
// gets the same answer. What was made works and ends.
TEST(Limits, LayoutsNestedDeeperThanWindowsMayNest) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = layoutHost("deep");
    eq("the deepest window made", host.FindIChildByName("w126").GetIParent().GetName(), "w125");
    eq("one level deeper", host.FindIChildByName("w127"), 0);
    eq("nothing below it", host.FindIChildByName("w99999"), 0);
    eq("nothing below the deepest", host.FindIChildByName("w126").GetChildrenCount(), 0);

    // A script that goes on from the deepest window made, and one that moves windows under it.
    const deepest = host.FindIChildByName("w126");
    eq("a child refused", deepest.CreateChildrenFromXml("<window name=\"more\"/>"), 1);
    eq("not made", host.FindIChildByName("more"), 0);
    const w100 = host.FindIChildByName("w100");
    eq("made higher up", w100.CreateChildrenFromXml("<window name=\"side\"><window name=\"below\"/></window>"), 1);
    const side = host.FindIChildByName("side");
    ok("made", side !== 0);
    host.FindIChildByName("w125").InsertIChild(side, 0);
    eq("moving it deeper is refused", side.GetIParent().GetName(), "w100");
    host.FindIChildByName("w20").InsertIChild(side, 0);
    eq("moving it up is not", side.GetIParent().GetName(), "w20");

    host.DestroyWindow();
    return done(0);
  )JS",
                          app1::LayoutsPrelude(inst, {{"deep", Nested(100000)}}));
  ExpectClean(r);
  EXPECT_EQ(r.Count("windows nest at most 128 levels deep"), 3) << r.err;
}

}  // namespace
