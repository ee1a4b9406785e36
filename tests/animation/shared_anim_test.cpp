// One view animation started on two windows, `b` first and `live` after it, so that the animation
// reports to live's player. Each row lets b go one way a script can; live must still get its
// EVT_ANIMATION_STOP (once) and its timer tick; a b that is kept hears its own stop (once) too, and the run ends
// cleanly, without a report of the address checker or its leak checker in the sanitizer build. A run in which live
// hears nothing fails on its guard (a hang), not on a time in which the stop should have come.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fixtures.h"

namespace {

const char kBlink[] = R"XML(<alpha duration="40" fromAlpha="1" toAlpha="0"/>)XML";
const char kFade[] = R"XML(<alpha duration="300" fromAlpha="0" toAlpha="1"/>)XML";

struct Row {
  const char* name;
  // The body of `(b, bHost, fade) => { ... }`: lets `b` go; `bHost` is b's host window (not
  // live's), `fade` another animation.
  const char* letGo;
  bool bPlaysOn;  // b still plays the animation: it hears its stop too
};

std::string Script(const Row& row) {
  return std::string(R"JS(
    useLayouts();
    const app = k.GetApp();
    const host = new k.JsHostWnd("layout:one");
    host.Create(0, 0, 0, 0, 0);
    let bHost = new k.JsHostWnd("layout:one");
    bHost.Create(0, 0, 0, 0, 0);
    let b = bHost.FindIChildByName("b");
    const live = host.FindIChildByName("live");
    const an = app.LoadAnimation("anim:blink");
    const fade = app.LoadAnimation("anim:fade");
    const waiting = new Set(["live's stop", "a tick"]);
    const arrived = (what) => {
      waiting.delete(what);
      if (waiting.size === 0) app.Quit(0);
      return 0;
    };
    let stops = 0, bStops = 0;
    const bPlaysOn = )JS" +
                     std::string(row.bPlaysOn ? "true" : "false") + R"JS(;
    if (bPlaysOn) waiting.add("b's stop");
    slot(live, k.EVT_ANIMATION_STOP, () => { stops++; return arrived("live's stop"); });
    slot(b, k.EVT_ANIMATION_STOP, () => { bStops++; return arrived("b's stop"); });
    slot(live, k.EVT_TIMER, () => arrived("a tick"));
    b.StartAnimation(an);
    live.StartAnimation(an);
    const letGo = (b, bHost, fade) => {)JS") +
         row.letGo + R"JS(};
    letGo(b, bHost, fade);
    b = null;
    bHost = null;
    std.gc();
    eq("a timer on the live window", live.SetTimer(1, 1), 1);
    const guard = os.setTimeout(() => { fail("never came: " + [...waiting].join()); app.Quit(0); }, 60000);
    eq("the loop ended by the last of them", app.Run(0), 0);
    os.clearTimeout(guard);
    eq("live's stops", stops, 1);
    if (bPlaysOn) eq("b's stops", bStops, 1);
    eq("live still plays it", live.GetAnimation() !== 0, true);
    an.Release();
    fade.Release();
    host.DestroyWindow();
    return done(0);
  )JS";
}

// Rows show by name in test output.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class SharedAnimation : public ::testing::TestWithParam<Row> {};

TEST_P(SharedAnimation, TheOtherWindowStillHearsItsStop) {
  const Row& row = GetParam();
  app1::ExpectReadBackClean({{"one", app1::kTwoButtons}}, Script(row), {{"anim/blink", kBlink}, {"anim/fade", kFade}});
}

const Row kRows[] = {
    {"kept", "", true},
    {"destroyed", "b.Destroy();", false},
    {"cleared", "b.ClearAnimation();", false},
    {"given_another", "b.SetAnimation(fade);", false},
    {"started_another", "b.StartAnimation(fade);", false},
    {"its_host_ended", "bHost.DestroyWindow();", false},
    {"its_host_closed", "bHost.SendMessage(k.WM_CLOSE, 0, 0);", false},
};

INSTANTIATE_TEST_SUITE_P(LetGo, SharedAnimation, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
