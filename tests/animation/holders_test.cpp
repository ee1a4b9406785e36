// What an animator or an animation keeps, read back after the script freed it. Each row hands a
// holder a fresh object (a window of a second host window, `other`), frees that object one way a
// script can, lets go of it and collects, and runs the loop until a live window's timer has ticked
// and a live animation has stopped; then it reads the holder back. What the reads answer must read
// `want`, and the run ends cleanly, without a report of the address checker or its leak checker
// in the sanitizer build.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fixtures.h"

namespace {

const app1::Entries kResources = {
    {"anim/blink", "<alpha duration='40' fromAlpha='1' toAlpha='0'/>"},
    {"anim/slow", "<alpha duration='60000' fromAlpha='1' toAlpha='0'/>"},
};

struct Row {
  const char* name;
  // Bodies of functions of `(h)`, the row's scratch object: h.app, h.other (the second host),
  // h.w (its window "b"), h.waitFor(what) (a callback the loop waits for before the object is
  // freed).
  const char* give;  // hands the holder (kept in h) the object
  const char* free;  // frees the object one way
  const char* read;  // returns what the holder answers now (an array is joined with commas)
  const char* want;
};

// A property animator aimed at h.w, playing until it is cancelled (its frames move the window).
const char kAimed[] =
    "h.pa = new k.SPropertyAnimator(); const left = new k.SPropertyValuesHolder();"
    "left.SetPropertyName('left'); left.SetIntValues([0, 50]); h.pa.SetPropertyValuesHolder(left);"
    "h.pa.GetIValueAnimator().setDuration(50); h.pa.GetIValueAnimator().setRepeatCount(-1);"
    "h.pa.SetTarget(h.w); h.pa.onAnimationUpdate = h.waitFor('a frame on it'); h.pa.Start(0);";
const char kAimedRead[] =
    "const t = h.pa.GetTarget(); h.pa.GetIValueAnimator().end(); return t === 0 ? 0 : t.GetName();";

// A view animation that h.w plays (its listener is h.w's player) and that the script keeps; h.stops
// counts the stops h.w hears.
const char kPlayed[] =
    "h.an = h.app.LoadAnimation('anim:slow'); slot(h.w, k.EVT_ANIMATION_START, h.waitFor('its start'));"
    "h.stops = 0; slot(h.w, k.EVT_ANIMATION_STOP, () => { h.stops++; return 0; }); h.w.StartAnimation(h.an);";
// Cancelling a started animation tells its listener, if it still has one: a window that let the
// animation go hears nothing of it.
const char kPlayedRead[] =
    "const r = [h.an.hasStarted(), h.an.hasEnded()]; h.an.cancel(); r.push(h.an.hasEnded(), h.stops);"
    "h.an.Release(); return r;";

std::string Script(const Row& row) {
  return std::string(R"JS(
    useLayouts();
    const app = k.GetApp();
    const host = new k.JsHostWnd("layout:one");
    host.Create(0, 0, 0, 0, 0);
    const live = host.FindIChildByName("live");
    let waiting = new Set();
    const arrived = (what) => {
      waiting.delete(what);
      if (waiting.size === 0) app.Quit(0);
    };
    const waitFor = (what) => { waiting.add(what); return () => { arrived(what); return 0; }; };
    const runUntilArrived = (phase) => {
      if (waiting.size === 0) return;
      const guard = os.setTimeout(() => { fail(phase + ": hung, waiting for " + [...waiting].join()); app.Quit(0); },
                                  60000);
      app.Run(0);
      os.clearTimeout(guard);
    };
    const h = {app, waitFor};
    h.other = new k.JsHostWnd("layout:one");
    h.other.Create(0, 0, 0, 0, 0);
    h.w = h.other.FindIChildByName("b");
    ((h) => {)JS") +
         row.give + R"JS(})(h);
    runUntilArrived("given");
    ((h) => {)JS" +
         row.free + R"JS(})(h);
    h.w = null;
    std.gc();
    slot(live, k.EVT_ANIMATION_STOP, waitFor("a frame"));
    slot(live, k.EVT_TIMER, waitFor("a tick"));
    const blink = app.LoadAnimation("anim:blink");
    live.StartAnimation(blink);
    blink.Release();
    eq("a timer on the live window", live.SetTimer(1, 1), 1);
    runUntilArrived("freed");
    let got;
    try {
      const v = ((h) => {)JS" +
         row.read + R"JS(})(h);
      got = Array.isArray(v) ? v.map(String).join() : String(v);
    } catch (e) {
      got = e.name + ": " + e.message;
    }
    eq("what the holder answers", got, )JS" +
         app1::Js(row.want) + R"JS();
    if (h.other) h.other.DestroyWindow();
    host.DestroyWindow();
    return done(0);
  )JS";
}

// Rows show by name in test output.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class Holders : public ::testing::TestWithParam<Row> {};

TEST_P(Holders, AnswerWithoutWhatTheScriptFreed) {
  const Row& row = GetParam();
  app1::ExpectReadBackClean({{"one", app1::kTwoButtons}}, Script(row), kResources);
}

const Row kRows[] = {
    // A property animator's target window: held by a reference, so still its target once it has
    // gone, and the frames that follow touch nothing freed.
    {"target_kept", kAimed, "", kAimedRead, "b"},
    {"target_destroyed", kAimed, "h.w.Destroy();", kAimedRead, "b"},
    {"target_host_ended", kAimed, "h.other.DestroyWindow(); h.other = null;", kAimedRead, "b"},
    {"target_host_closed", kAimed, "h.other.SendMessage(k.WM_CLOSE, 0, 0); h.other = null;", kAimedRead, "b"},
    // Taken out of its host's tree, it still ends with the host.
    {"target_taken_out_host_ended", kAimed,
     "h.other.GetIRoot().RemoveIChild(h.w); h.other.DestroyWindow(); h.other = null;", kAimedRead, "b"},
    // A view animation's listener, the player of the window that started it: a player that goes
    // takes itself off, so the cancel reaches nobody.
    {"listener_window_destroyed", kPlayed, "h.w.Destroy();", kPlayedRead, "1,0,1,0"},
    {"listener_host_ended", kPlayed, "h.other.DestroyWindow(); h.other = null;", kPlayedRead, "1,0,1,0"},
    {"listener_animation_cleared", kPlayed, "h.w.ClearAnimation();", kPlayedRead, "1,0,1,0"},
    {"listener_replaced", kPlayed,
     "const other = h.app.LoadAnimation('anim:blink'); h.w.SetAnimation(other); other.Release();", kPlayedRead,
     "1,0,1,0"},
};

INSTANTIATE_TEST_SUITE_P(Freed, Holders, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
