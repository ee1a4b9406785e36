// Panels, scroll views, off-screen and item panels, and the display controls (image, animated
// image, progress, icon, stack view): state round trips, events from API calls and from input,
// skins named by the layout, and the bad-input table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using controls::Fixture;
using e2e::Install;
using e2e::RunResult;

namespace {

// The div's vertical scroll range is set to 0..199 and read back. Which bar GetScrollRange reads
// follows the truth of its first argument: "0" and {} pick the vertical range, while "", 0 and
// undefined pick the horizontal one.
TEST(Panels, ScrollBarsRangesAndEvents) {
  Install inst;
  // SetScrollPos clamps into the range and, when the position would not change, returns 0 and
  // raises no event. So the moves to 50, 50 again, 5000 and -5 log only 1:50, 1:199 and 1:0, the
  // last two clamped.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const div = qi(host, "div", "IPanel");
    const scrolls = [];
    slot(host.FindIChildByName("div"), k.EVT_SCROLL, e => {
      const s = k.toEventScroll(e);
      scrolls.push(s.bVertical + ":" + s.nPos);
    });
    eq("range set", div.SetScrollRange(1, 0, 199, 0), 1);
    eq("range read (no argument: vertical)", div.GetScrollRange().join(), "0,199");
    eq("horizontal untouched", div.GetScrollRange(0).join(), "0,0");
    eq("reversed range refused", div.SetScrollRange(1, 10, 5, 0), 0);
    // The selector is the truth of the first argument.
    for (const [arg, want] of [[undefined, "0,0"], [0, "0,0"], ["", "0,0"], ["0", "0,199"], [{}, "0,199"], [1, "0,199"]])
      eq("selector " + JSON.stringify(arg), div.GetScrollRange(arg).join(), want);
    eq("always two", div.GetScrollRange(1, 2, 3).length, 2);
    eq("position moved", div.SetScrollPos(1, 50, 1), 1);
    eq("position read", div.GetScrollPos(1), 50);
    eq("same position: no move", div.SetScrollPos(1, 50, 1), 0);
    eq("kept within the range", (div.SetScrollPos(1, 5000, 1), div.GetScrollPos(1)), 199);
    eq("below the range", (div.SetScrollPos(1, -5, 1), div.GetScrollPos(1)), 0);
    eq("scroll events", scrolls.join(), "1:50,1:199,1:0");
    eq("bar shown", div.ShowScrollBar(2, 1), 1);
    eq("has the vertical bar", div.HasScrollBar(1), 1);
    eq("not the horizontal", div.HasScrollBar(0), 0);
    eq("no bar named", div.ShowScrollBar(0, 1), 0);
    eq("disabled", div.EnableScrollBar(3, 0), 1);
    eq("reads disabled", div.IsScrollBarEnable(1), 0);
    div.EnableScrollBar(3, 1);
    eq("enabled again", div.IsScrollBarEnable(0), 1);
    // No script class describes a scroll information structure: numbers are refused, never read.
    throwsType("scroll info from a number", () => div.SetScrollInfo(4096, 1));
    throwsType("scroll info from an object of another class", () => div.SetScrollInfo(new k.CPoint(1, 2), 1));
    eq("BigInt position", (div.SetScrollPos(1n, 7n, 0), div.GetScrollPos(1)), 7);
    div.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The scroll view sits at x 100 as a 100 by 100 window with a 400 by 300 view from the layout.
// Origin 30,40 moves the inner button, laid at 10,10, to 100 + 10 - 30 = 80 and 10 - 40 = -30.
// Origins clamp to 0 through view size minus window size, so -10,99999 becomes 0,200, and
// shrinking the view to 100 by 150 pulls y down to 50.
TEST(Panels, ScrollViewSizeOriginAndWheel) {
  Install inst;
  // The wheel messages go to 150,50, inside the scroll view: a negative delta scrolls down and the
  // opposite delta returns to 0. GetViewSize and GetViewOrigin return nothing and fill their out
  // objects, and SetViewOrigin leaves its argument as passed.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const sv = qi(host, "sv", "IScrollView");
    const size = new k.CSize(0, 0);
    eq("size out", sv.GetViewSize(size), undefined);
    eq("size from the layout", size.cx + "," + size.cy, "400,300");
    const events = [];
    const w = host.FindIChildByName("sv");
    slot(w, k.EVT_SCROLLVIEW_ORIGINCHANGED, () => { events.push("origin"); });
    slot(w, k.EVT_SCROLLVIEW_SIZECHANGED, () => { events.push("size"); });
    const want = new k.CPoint(30, 40);
    eq("origin set", sv.SetViewOrigin(want), undefined);
    eq("argument unchanged", want.x + "," + want.y, "30,40");
    const pt = new k.CPoint(0, 0);
    sv.GetViewOrigin(pt);
    eq("origin read", pt.x + "," + pt.y, "30,40");
    eq("bars follow", sv.GetScrollPos(1) + "," + sv.GetScrollPos(0), "40,30");
    const inner = host.FindIChildByName("inner").GetWindowRect();
    eq("children moved with the origin", inner.left + "," + inner.top, "80,-30");
    sv.SetViewOrigin(new k.CPoint(-10, 99999));
    sv.GetViewOrigin(pt);
    eq("origin kept within the view", pt.x + "," + pt.y, "0,200");
    sv.SetViewSize(new k.CSize(100, 150));
    sv.GetViewSize(size);
    eq("size set", size.cx + "," + size.cy, "100,150");
    sv.GetViewOrigin(pt);
    eq("origin follows a smaller view", pt.x + "," + pt.y, "0,50");
    sv.SetViewOrigin(new k.CPoint(0, 0));
    wheel(host, 150, 50, -120);
    sv.GetViewOrigin(pt);
    ok("wheel scrolled down", pt.y > 0);
    wheel(host, 150, 50, 120);
    sv.GetViewOrigin(pt);
    eq("wheel scrolled back", pt.y, 0);
    ok("events raised", events.includes("origin") && events.includes("size"));
    throwsType("size from a number", () => sv.SetViewSize(4096));
    throwsType("origin out into a number", () => sv.GetViewOrigin(4096));
    throwsType("size out into a plain object", () => sv.GetViewSize({cx: 1}));
    throwsType("origin from a size", () => sv.SetViewOrigin(new k.CSize(1, 1)));
    sv.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Off-screen and item panel indexes read back as BigInt whatever number type set them. Item data
// keeps all 64 bits: 2**40 reads as 1099511627776n and -1 as -1n. PtToHost converts the point in
// place and returns undefined, and a number given in place of a point throws.
TEST(Panels, OsrAndItemPanels) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const osr = qi(host, "osr", "IOsrPanel");
    eq("index is a BigInt", typeof osr.GetItemIndex(), "bigint");
    osr.SetItemIndex(5);
    eq("index from a Number", osr.GetItemIndex(), 5n);
    osr.SetItemData(2n ** 40n);
    eq("data keeps 64 bits", osr.GetItemData(), 1099511627776n);
    osr.SetItemData(-1);
    eq("negative data", osr.GetItemData(), -1n);
    const pt = new k.CPoint(3, 4);
    eq("to host", osr.PtToHost(pt), undefined);
    ok("point changed in place", typeof pt.x === "number");
    throwsType("point from a number", () => osr.PtToHost(4096));
    const ip = qi(host, "ip", "IItemPanel");
    eq("skin none", ip.SetSkin(0), undefined);
    eq("colours", ip.SetColor(0xFFFFFFFF, 2 ** 31), undefined);
    throwsType("skin from a plain object", () => ip.SetSkin({}));
    ip.SetItemIndex(3n);
    eq("item panel index", ip.GetItemIndex(), 3n);
    osr.Release();
    ip.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Progress starts at 10 in 0..50 from the layout; 99 is clamped to 50, and SetRange(100, -100)
// stores -100..100.
TEST(Display, ProgressImageIconAnimationAndStack) {
  Install inst;
  // A 4 by 2 bitmap in the install's work directory gives the image control something to show and
  // a width of 4 to report. Its path reaches the script through the DIR constant appended to the
  // prelude.
  e2e::WriteFile(inst.work() + "/in.bmp", app1::BmpBytes(4, 2));
  // The stack starts on page1 through curSel and shows only the selected page. With three pages,
  // SelectPage(3, 1), GetPage(7) and GetPage(-1) fail, and GetPage returns a new wrapper each
  // call. An animated SelectPage has finished its selection by the time the next line reads it.
  // The image control hands back a new image wrapper per call, and SetIcon reports 0 once no skin
  // is set.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const prog = qi(host, "prog", "IProgress");
    eq("value from the layout", prog.GetValue(), 10);
    eq("range from the layout", prog.GetRange().join(), "0,50");
    eq("range ignores arguments", prog.GetRange(5, 6).length, 2);
    eq("set value", prog.SetValue(20), 1);
    eq("read value", prog.GetValue(), 20);
    prog.SetValue(99);
    eq("value kept within the range", prog.GetValue(), 50);
    prog.SetRange(100, -100);
    eq("reversed range turned round", prog.GetRange().join(), "-100,100");
    eq("not vertical", prog.IsVertical(), 0);

    const img = qi(host, "img", "IImageWnd");
    eq("no image", img.GetImage(), 0);
    eq("no skin", img.GetSkin(), 0);
    const bmp = k.GetApp().LoadImage(DIR + "/in.bmp");
    img.SetImage(bmp, 1);
    eq("image back", img.GetImage().Width(), 4);
    ok("a new wrapper each call", img.GetImage() !== img.GetImage());
    img.SetImage(0);
    eq("image cleared", img.GetImage(), 0);
    eq("skin cleared", img.SetSkin(0, 0, 0), 1);
    eq("no skin: no state", img.SetIcon(1), 0);
    throwsType("image from a plain object", () => img.SetImage({}));
    throwsType("image from a made-up address", () => img.SetImage(4096));
    throwsType("image from a window", () => img.SetImage(host.FindIChildByName("img")));
    bmp.Release();

    const anim = qi(host, "anim", "IAnimateImgWnd");
    eq("stopped", anim.IsPlaying(), 0);
    anim.Start();
    eq("playing", anim.IsPlaying(), 1);
    anim.Stop();
    eq("stopped again", anim.IsPlaying(), 0);

    const icon = qi(host, "icon", "IIconWnd");
    eq("no icon", icon.SetIcon(0), undefined);
    throwsType("made-up icon handle", () => icon.SetIcon(123456));
    throwsType("icon from an object", () => icon.SetIcon(new k.CPoint(1, 1)));

    const stack = qi(host, "stack", "IStackView");
    eq("page from the layout", stack.GetSelPage().GetName(), "page1");
    eq("other pages hidden", host.FindIChildByName("page0").IsVisible(), 0);
    eq("select", stack.SelectPage(2, 0), 1);
    eq("selected page", stack.GetSelPage().GetName(), "page2");
    eq("shown", host.FindIChildByName("page2").IsVisible(), 1);
    eq("hidden", host.FindIChildByName("page1").IsVisible(), 0);
    eq("no such page", stack.SelectPage(3, 1), 0);
    eq("page by index", stack.GetPage(0).GetName(), "page0");
    eq("no page", stack.GetPage(7), 0);
    eq("negative page", stack.GetPage(-1), 0);
    ok("distinct wrappers", stack.GetPage(0) !== stack.GetPage(0));
    stack.SetAniStyle(k.kFadeInOut);
    stack.SetAniStyle();
    stack.SetAniDir(1);
    eq("animated select", stack.SelectPage(0, 1), 1);
    eq("selected after animation", stack.GetSelPage().GetName(), "page0");
    for (const c of [prog, img, anim, icon, stack]) c.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst) + "const DIR = " + app1::Js(inst.work()) + ";\n");
  ExpectClean(r);
}

// The layout's "skin" names a skin of the application's pool: an image control shows it (its
// first state), an item panel shows its item on it, whether the panel is the layout's or one a
// view made from its item template; a name that no skin has shows none.
TEST(Display, SkinAttributeShowsThePoolsSkin) {
  Install inst;
  // Skin descriptions are written as files under res/skin in the work directory and named by file:
  // icon, a three-state image list, and row, a two-state frame. No file called nosuch exists, so
  // that image shows no skin.
  const std::string res = inst.work() + "/res/skin";
  // Created first so that both skin files can be written into it.
  std::filesystem::create_directories(res);
  e2e::WriteFile(res + "/icon", R"(<imglist states="3" width="16" height="16"/>)");
  e2e::WriteFile(res + "/row", R"(<imgframe states="2" width="10" height="20"/>)");
  // The list view's template names the row skin, so panels the view builds from it carry that
  // skin, just as the layout's own item panel does.
  const char kLayout[] = R"XML(<host width="400" height="300">
  <root>
    <img name="img" pos="0,0,50,50" skin="icon"/>
    <img name="unknown" pos="50,0,100,50" skin="nosuch"/>
    <ItemPanel name="ip" pos="100,0,200,50" skin="row"/>
    <listview name="lv" pos="0,100,200,200" itemHeight="20">
      <template skin="row"><text name="label" pos="0,0,-0,-0"/></template>
    </listview>
  </root>
</host>)XML";
  // The list view starts at y 100 with 20-pixel rows, so the hit test at 10,125 lands on position
  // 1, whose label onGetView set to "row 1". Setting the skin attribute by a call replaces the
  // layout's skin, and an empty name clears it. probe.PanelSkin reports no panel for a window that
  // is not an item panel.
  RunResult r = RunChecks(inst, R"JS(
    const host = layoutHost("skins");
    const img = k.QiIImageWnd(host.FindIChildByName("img"));
    const skin = img.GetSkin();
    ok("the layout's skin shows", typeof skin === "object");
    eq("its name", skin.GetName(), "icon");
    eq("its states", skin.GetStates(), 3);
    eq("at the window's scale", skin.GetScale(), 100);
    eq("a name no skin has", k.QiIImageWnd(host.FindIChildByName("unknown")).GetSkin(), 0);
    host.FindIChildByName("img").SetAttribute("skin", "row", 0);
    eq("set again by a call", img.GetSkin().GetName(), "row");
    host.FindIChildByName("img").SetAttribute("skin", "", 0);
    eq("cleared by an empty name", img.GetSkin(), 0);
    eq("the layout's item panel", probe.PanelSkin(host.FindIChildByName("ip")), "row");
    eq("no item panel", probe.PanelSkin(host.FindIChildByName("img")), "no panel");

    const lv = k.QiIListView(host.FindIChildByName("lv"));
    const a = new k.SLvAdapter();
    a.onGetCount = () => 3;
    a.onGetView = (pos, item, tmpl) => {
      if (item.GetChildrenCount() === 0) item.InitFromXml(tmpl);
      item.FindIChildByName("label").SetWindowText("row " + pos);
    };
    lv.SetAdapter(a);
    const panel = lv.HitTest(new k.CPoint(10, 125));
    eq("a view's panel", panel.ToIWindow().FindIChildByName("label").GetWindowText(), "row 1");
    eq("its skin from the template", probe.PanelSkin(panel.ToIWindow()), "row");
    lv.Release();
    img.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          app1::LayoutsPrelude(inst, {{"skins", kLayout}}));
  ExpectClean(r);
}

}  // namespace
