// Skins from script through the real launcher: skins of the application's pool found by name,
// with their states, sizes (given or from an image), margins, alpha and scaled copies; draws kept
// as state; bad input.
#include <gtest/gtest.h>

#include <filesystem>

#include "script_fixture.h"

using app1::Js;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;
using menutest::ExpectClean;

namespace {

// Writes the skin resources (and a 30 x 10 image) and returns the prelude: `useRes()` installs a
// folder provider over them; `size(s)` is a skin's size as "cx,cy".
std::string Fixture(const Install& inst) {
  // Every skin resource lives under this install's res folder, where useRes's provider finds it by
  // a bare name such as "btn".
  std::string dir = inst.work() + "/res";
  std::filesystem::create_directories(dir + "/skin");
  std::filesystem::create_directories(dir + "/img");
  // Size and states are given here: four states of 20 by 10, margins left 2, top 3, right 4 and
  // bottom 5, alpha 200, and a tip attribute that GetAttribute reads back as written.
  e2e::WriteFile(dir + "/skin/btn",
                 R"(<imgframe states="4" width="20" height="10" margin="2,3,4,5" alpha="200" tip="kept"/>)");
  // States are cut side by side from the 30 by 10 image, so 30 / 3 gives 10 by 10, and the single
  // margin value 1 holds on all four sides.
  e2e::WriteFile(dir + "/skin/strip", R"(<imglist src="img:strip" states="3" margin="1"/>)");
  // vertical="1" cuts the same image top to bottom, so 10 / 2 gives states of 30 by 5.
  e2e::WriteFile(dir + "/skin/column", R"(<imglist src="img:strip" states="2" vertical="1"/>)");
  // An image that does not exist still makes a skin, with size 0,0.
  e2e::WriteFile(dir + "/skin/noimage", R"(<imglist src="img:missing" states="2"/>)");
  // An empty file makes no skin, so SkinByName gives 0.
  e2e::WriteFile(dir + "/skin/empty", "");
  // Width stops at 2^20 and the negative height at 0. The margin's two values fill left and right
  // with 2^20 and top and bottom with 1, and each is multiplied by 10 at scale 1000.
  e2e::WriteFile(dir + "/skin/huge", R"(<imgframe width="99999999" height="-5" margin="99999999,1"/>)");
  // The 30 by 10 image that strip and column divide into states.
  e2e::WriteFile(dir + "/img/strip", app1::BmpBytes(30, 10));
  return menutest::ResourcePrelude(dir) + R"JS(
const size = (s) => { const z = s.GetSkinSize(); return z.cx + "," + z.cy; };
)JS";
}

// A scale of 0 passed to SkinByName means 100 percent. SetAlpha keeps the low 8 bits: 256 gives 0,
// -1 and 0x1ff give 255, and 17.9 is cut to 17. Scale(150) turns 20 by 10 into 30 by 15, and
// margins 2,3,4,5 into 3,4,6,7, rounding 4.5 and 7.5 down. Scales of 0, -5 or over 1000 give 0,
// and 2^32 + 150 keeps its low 32 bits, 150.
TEST(Skins, FoundByNameWithStatesAndMargins) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const btn = probe.SkinByName("btn", 0);
    ok("an ISkinObj object", typeof btn.DrawByState === "function" && typeof btn.GetName === "function" &&
       typeof btn.AddRef === "function");
    ok("a new wrapper each time", probe.SkinByName("btn", 0) !== btn);
    const rows = [
      // skin, states, size, margins (the pool's, at its scale), scale
      ["btn", 4, "20,10", "2,3,4,5", 100],
      ["strip", 3, "10,10", "1,1,1,1", 100],
      ["column", 2, "30,5", "0,0,0,0", 100],
      ["noimage", 2, "0,0", "0,0,0,0", 100],
    ];
    for (const [name, states, sz, margin, scale] of rows) {
      const s = probe.SkinByName(name, 0);
      eq(name + " states", s.GetStates(), states);
      eq(name + " size", size(s), sz);
      eq(name + " margins", probe.SkinMargin(s), margin);
      eq(name + " scale", s.GetScale(), scale);
      eq(name + " name", s.GetName(), name);
    }
    for (const name of ["missing", "empty", ""]) eq(name + " is no skin", probe.SkinByName(name, 0), 0);

    const z = btn.GetSkinSize();
    ok("a new SIZE each call", z !== btn.GetSkinSize());
    z.cx = 99;
    eq("the skin keeps its size", size(btn), "20,10");
    eq("class", btn.GetObjectClass(), "imgframe");
    eq("every skin is a skin", btn.IsClass("skin"), 1);
    eq("another class", btn.IsClass("imglist"), 0);
    eq("attributes kept", btn.GetAttribute("tip"), "kept");
    eq("margin text", btn.GetAttribute("margin"), "2,3,4,5");
    eq("alpha", btn.GetAlpha(), 200);
    for (const [given, want] of [[256, 0], [-1, 255], [0x1ff, 255], [17.9, 17], [200, 200]]) {
      eq("SetAlpha(" + given + ")", btn.SetAlpha(given), undefined);
      eq("alpha after " + given, btn.GetAlpha(), want);
    }

    // Scale hands out the pool's copy at that scale, with a reference for the script.
    const big = btn.Scale(150);
    eq("scaled", big.GetScale(), 150);
    eq("scaled size", size(big), "30,15");
    eq("scaled margins", probe.SkinMargin(big), "3,4,6,7");
    eq("states kept", big.GetStates(), 4);
    eq("the pool's copy", probe.SkinMargin(probe.SkinByName("btn", 150)), "3,4,6,7");
    eq("the pool keeps it after Release", typeof big.Release(), "bigint");
    eq("still there", probe.SkinByName("btn", 150).GetScale(), 150);
    for (const bad of [0, -5, 1001]) eq("Scale(" + bad + ")", btn.Scale(bad), 0);
    eq("the scale takes 32 bits", btn.Scale(2 ** 32 + 150).GetScale(), 150);
    // Sizes and margins stop at 2^20 pixels, and the scale at 1000 percent.
    const huge = probe.SkinByName("huge", 0).Scale(1000);
    eq("the largest size, scaled", size(huge), [2 ** 20 * 10, 0].join());
    eq("the largest margins, scaled", probe.SkinMargin(huge), [2 ** 20 * 10, 10, 2 ** 20 * 10, 10].join());
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Each draw is recorded as a count, an index, an alpha and a rectangle. DrawByState2 with alpha
// 300 keeps its low 8 bits, 44, and DrawByIndex2 with -1 records 255. State 9 falls back to index
// 0. An index past the four states, a negative index or a missing rectangle leaves the record at
// count 5.
TEST(Skins, DrawsAreKeptAsState) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const s = probe.SkinByName("btn", 0);
    const rc = new k.CRect(1, 2, 30, 40);
    const rows = [
      // call, last draw after it ("count:index:alpha:rect")
      [() => s.DrawByState(0, rc, 2), "1:2:200:1,2,30,40"],
      [() => s.DrawByState2(0, rc, 1, 300), "2:1:44:1,2,30,40"],
      [() => s.DrawByState(0, rc, 9), "3:0:200:1,2,30,40"],  // an unknown state draws the normal one
      [() => s.DrawByIndex(0, rc, 3), "4:3:200:1,2,30,40"],
      [() => s.DrawByIndex2(null, rc, 0, -1), "5:0:255:1,2,30,40"],
      [() => s.DrawByIndex(0, rc, 4), "5:0:255:1,2,30,40"],  // past the states: nothing drawn
      [() => s.DrawByIndex(0, rc, -1), "5:0:255:1,2,30,40"],
      [() => s.DrawByState(0, undefined, 1), "5:0:255:1,2,30,40"],  // no rectangle: nothing drawn
      [() => s.DrawByIndex(), "5:0:255:1,2,30,40"],
    ];
    for (const [call, want] of rows) {
      eq(String(call) + " result", call(), undefined);
      eq(String(call), probe.SkinLastDraw(s), want);
    }
    eq("the rectangle keeps its fields", [rc.left, rc.top, rc.right, rc.bottom].join(), "1,2,30,40");
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Every refused call throws a TypeError before anything is drawn, so the skin's record is still
// the untouched "0:-1:0:0,0,0,0". A menu then takes the skin, and its 200 percent copy, as its
// icon skin.
TEST(Skins, BadInputIsRefused) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const s = probe.SkinByName("btn", 0);
    const proto = Object.getPrototypeOf(s);
    const menu = new k.SMenu();
    const noThis = [
      ["a plain object", () => proto.GetStates.call({})],
      ["a menu", () => proto.GetStates.call(menu)],
      ["a number", () => proto.Scale.call(7, 100)],
      ["a rectangle", () => proto.GetSkinSize.call(new k.CRect())],
    ];
    for (const [name, call] of noThis) throwsType("this: " + name, call, "no this pointer exist");
    const badArgs = [
      ["a made-up render target", () => s.DrawByState(0x5555n, new k.CRect(), 0)],
      ["a number for the rectangle", () => s.DrawByState(0, 5, 0)],
      ["a plain object for the rectangle", () => s.DrawByIndex(0, { left: 1, top: 2 }, 0)],
      ["a skin for the rectangle", () => s.DrawByIndex(0, s, 0)],
    ];
    for (const [name, call] of badArgs) throwsType(name, call);
    eq("nothing was drawn", probe.SkinLastDraw(s), "0:-1:0:0,0,0,0");
    eq("a menu takes a skin for its icons", menu.SetIconSkin(s), undefined);
    eq("and another", menu.SetIconSkin(s.Scale(200)), undefined);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

}  // namespace
