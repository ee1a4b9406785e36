// Animators from script through the real launcher, on real time with short durations: values
// rising to their end, repeats and reverse play, a property animator moving a window, sets in
// sequence and together, groups ending, end and restart from inside callbacks, view animations
// with their window events, animator and animation resources, bad arguments, and animators still
// running when the application ends. Timing asserts orderings and ranges, not frame counts.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"

using app1::ExpectClean;
using app1::Failures;
using app1::Finished;
using app1::Js;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;

namespace {

// The host layout that Fixture writes as layout/main and host() creates; the tests look up the
// children "ok" and "panel" by name, and the property-animator tests move and resize "ok".
const char kLayout[] = R"XML(<host title="Anim" width="400" height="300">
  <root>
    <button id="1" name="ok" pos="10,10,110,40" text="OK"/>
    <window id="2" name="panel" pos="10,100,210,200"/>
  </root>
</host>)XML";

// One resource file: a path relative to the res folder, and the XML written there as it stands. A
// script names "animator/rise" as "animator:rise", which is how loaded() builds its names.
struct Resource {
  const char* path;
  // Each text is written as it is. The "broken" entry is not well-formed, and
  // ValueTypesRangesAndResults expects its load to fail.
  const char* xml;
};
// The durations are part of the checks. bounce plays 60 ms up, then repeats once in reverse, so
// its total is 60 × 2 = 120 ms, the 120n the repeat test reads. short (30 ms) ends before long (90
// ms), which fixes the "together" order. forever's repeatCount of -1 keeps it running until end()
// or the loop's quit. set loads as Ani_Unknown, and slowfade lasts long enough that a frame always
// comes before its end.
const Resource kResources[] = {
    {"animator/rise", "<IntAnimator duration='100' from='0' to='100' interpolator='linear'/>"},
    {"animator/bounce",
     "<IntAnimator duration='60' from='0' to='100' interpolator='linear' repeatCount='1' "
     "repeatMode='reverse'/>"},
    {"animator/float", "<FloatAnimator duration='40' from='0' to='2' interpolator='linear'/>"},
    {"animator/color", "<ColorAnimator duration='40' from='#ff0000ff' to='#0000ffff' interpolator='linear'/>"},
    {"animator/point", "<PointAnimator duration='40' from='0,0' to='10,20'/>"},
    {"animator/size", "<SizeAnimator duration='40' from='1,1' to='2,2'/>"},
    {"animator/rect", "<RectAnimator duration='40' from='0,0,1,1' to='2,2,3,3'/>"},
    {"animator/short", "<IntAnimator duration='30' from='0' to='10'/>"},
    {"animator/long", "<IntAnimator duration='90' from='0' to='10'/>"},
    {"animator/forever", "<IntAnimator duration='50' from='0' to='10' repeatCount='-1'/>"},
    {"animator/set", "<set ordering='sequentially'><IntAnimator duration='20'/><IntAnimator duration='20'/></set>"},
    {"animator/broken", "<IntAnimator duration='10'"},
    {"anim/fade", "<alpha duration='60' fromAlpha='1' toAlpha='0' repeatCount='1' repeatMode='reverse'/>"},
    {"anim/slowfade", "<alpha duration='60000' fromAlpha='1' toAlpha='0'/>"},
    {"anim/group",
     "<set duration='50'><alpha fromAlpha='1' toAlpha='0.5'/><translate toXDelta='50%'/>"
     "<rotate toDegrees='90'/><scale toXScale='2' pivotX='50%'/></set>"},
};

// Writes the layout and the resources and returns the prelude: `useRes()` installs a folder
// provider over them, `runLoop(app)` runs the message loop until quit (a hang fails), `host()`
// makes the layout's host window.
std::string Fixture(const Install& inst) {
  // Everything goes under this install's own work folder, so tests do not share resources.
  std::string dir = inst.work() + "/res";
  // The three folders are made before any file is written into them; create_directories does
  // nothing for a folder that already exists.
  std::filesystem::create_directories(dir + "/layout");
  std::filesystem::create_directories(dir + "/animator");
  std::filesystem::create_directories(dir + "/anim");
  e2e::WriteFile(dir + "/layout/main", kLayout);
  // Each entry lands at <work>/res/<path>; for example "anim/fade" becomes <work>/res/anim/fade,
  // which the folder provider that useRes installs answers as "anim:fade".
  for (const Resource& r : kResources) e2e::WriteFile(dir + "/" + r.path, r.xml);
  // The prelude begins by binding RES, the quoted folder path, which useRes hands to the file
  // provider. runLoop's 60-second guard turns a loop that never quits into a "hung" failure plus a
  // quit, so the test still ends. When a load fails, loaded() records a failure but still returns
  // the animator. rising() checks for non-decreasing order: equal neighbours pass, and so does a
  // list of zero or one value.
  return "const RES = " + Js(dir) + R"JS(;
function useRes() {
  const p = k.CreateKuvoFactory().CreateResProvider(1);
  k.InitFileResProvider(p, RES);
  k.GetApp().GetResProviderMgr().AddResProvider(p);
  p.Release();
}
function runLoop(app) {
  const guard = os.setTimeout(() => { fail("hung"); app.Quit(0); }, 60000);
  app.Run(0);
  os.clearTimeout(guard);
}
function host() {
  const h = new k.JsHostWnd("layout:main");
  h.Create(0, 0, 0, 0, 0);
  return h;
}
function loaded(name) {
  const a = new k.SValueAnimator();
  if (!a.LoadAniamtor("animator:" + name)) fail("load " + name);
  return a;
}
function rising(list) {
  for (let i = 1; i < list.length; i++) if (list[i] < list[i - 1]) return false;
  return true;
}
)JS";
}

// Plays "rise" (100 ms, 0 to 100, linear) on real time. The end callback waits 60 ms before
// quitting, so a second end would still be counted. The first value only needs to be below 60,
// because the first frame may come late. The last value must be exactly 100, with fraction 1.
TEST(ValueAnimator, UpdatesRiseFromStartToEndAndEndRunsOnce) {
  // Each test makes its own Install, so its work folder and resource files are its own.
  Install inst;
  // The prelude comes from the same Install, so RES points into this test's work folder.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const a = loaded("rise");
    eq("int type", a.GetAniType(), k.Ani_Int);
    const values = [], thisSeen = [];
    let starts = 0, ends = 0, outside = true;
    a.onAnimationStart = function (s) { starts++; thisSeen.push(this === a && s === a); };
    a.onAnimationUpdate = function (s, v) { values.push(v); if (!outside) fail("update inside another call"); };
    a.onAnimationEnd = function (s) {
      ends++;
      thisSeen.push(this === a && s === a);
      os.setTimeout(() => app.Quit(0), 60);  // room for a second end that must not come
    };
    ok("started", a.Start(0));
    const iv = a.GetIValueAnimator();
    eq("running is a number", iv.isStarted(), 1);
    eq("duration is a BigInt", iv.getDuration(), 100n);
    runLoop(app);
    eq("one start", starts, 1);
    eq("one end", ends, 1);
    ok("this and argument are the animator", thisSeen.length === 2 && thisSeen.every(x => x));
    ok("several frames", values.length >= 2);
    ok("integers", values.every(v => Number.isInteger(v)));
    ok("rising", rising(values));
    ok("from the start", values[0] >= 0 && values[0] < 60);
    eq("to the end", values[values.length - 1], 100);
    eq("fraction at the end", a.GetFraction(), 1);
    eq("not running", iv.isRunning(), 0);
    return done(0);
  )JS",
                          Fixture(inst));
  // The run's result is judged here, after the script has returned done(0).
  ExpectClean(r);
}

// bounce rises for 60 ms and then plays back down. valuesAtRepeat is the number of values seen
// when the single repeat report comes, so it splits the list into an up part and a down part: the
// first must not fall and the second must not rise. The final value must be 0. The second half
// calls reverse() on "rise" without Start. That plays it from 100 back to 0, so its first value is
// above 50 and its last is 0.
TEST(ValueAnimator, RepeatReverseGoesUpAndBackWithOneRepeatReport) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const a = loaded("bounce");
    const values = [];
    let repeats = 0, ends = 0, valuesAtRepeat = -1;
    a.onAnimationUpdate = (s, v) => values.push(v);
    a.onAnimationRepeat = () => { repeats++; valuesAtRepeat = values.length; };
    a.onAnimationEnd = () => { ends++; app.Quit(0); };
    const iv = a.GetIValueAnimator();
    eq("repeat mode", iv.getRepeatMode(), k.RepeatMode_Reverse);
    eq("repeat count", iv.getRepeatCount(), 1);
    eq("total", iv.getTotalDuration(), 120n);
    a.Start(0);
    runLoop(app);
    eq("one repeat", repeats, 1);
    eq("one end", ends, 1);
    const up = values.slice(0, valuesAtRepeat), down = values.slice(valuesAtRepeat);
    ok("up then down: " + values, rising(up) && rising(down.slice().reverse()));
    eq("back at the start", values[values.length - 1], 0);

    // reverse() plays from the end back to the start.
    const b = loaded("rise");
    const back = [];
    b.onAnimationUpdate = (s, v) => back.push(v);
    b.onAnimationEnd = () => app.Quit(0);
    b.GetIValueAnimator().reverse();
    runLoop(app);
    ok("reversed: " + back, back[0] > 50 && back[back.length - 1] === 0 && rising(back.slice().reverse()));
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// An SValueAnimator built without a resource has no animator, so each call answers false or 0. A
// load fails for a missing name, a malformed file or a view animation ("anim:fade"), and a failed
// load keeps the animator already there. The int range of 1.9 and 2^32+5 plays as 1 to 5: the
// fraction is cut off, and the BigInt keeps its low 32 bits (2^32+5 gives 5). The first
// setCurrentFraction(0) comes before the handler is set, so seen holds only the next two values.
TEST(ValueAnimator, ValueTypesRangesAndResults) {
  // The checks that follow also cover the values handed to callbacks and the wrappers. Points
  // arrive as a fresh CPoint on each update, so changing one leaves later ones at 10. A colour of
  // 0xff0000ff arrives as an unsigned number at or above 2^31. A float of 2.0 arrives as the
  // integer 2. getInterpolator returns a new wrapper on each call. After CopyFrom replaces the
  // animator, the old wrapper iv still answers with 300n. A wrapper kept across std.gc keeps its
  // animator alive, and so does its interpolator. app.LoadValueAnimator returns 0 for a missing
  // name, and a found animator must be Released.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const fresh = new k.SValueAnimator(1, 2, 3);
    eq("no animator: type", fresh.GetAniType(), 0);
    eq("no animator: range", fresh.SetRange(0, 1), false);
    eq("no animator: wrapper", fresh.GetIValueAnimator(), 0);
    eq("no animator: fraction", fresh.GetFraction(), 0);
    eq("no animator: start", fresh.Start(0), false);
    eq("no animator: copy of 0", fresh.CopyFrom(0), false);
    eq("unknown resource", fresh.LoadAniamtor("animator:none"), false);
    eq("broken resource", fresh.LoadAniamtor("animator:broken"), false);
    eq("other type", fresh.LoadAniamtor("anim:fade"), false);
    const types = [["rise", k.Ani_Int], ["float", k.Ani_Float], ["color", k.Ani_Color], ["point", k.Ani_Point],
                   ["size", k.Ani_Size], ["rect", k.Ani_Rect], ["set", k.Ani_Unknown]];
    for (const [name, type] of types) eq("type of " + name, loaded(name).GetAniType(), type);
    const a = loaded("rise");
    eq("failed load keeps the animator", a.LoadAniamtor("animator:none") || a.GetAniType(), k.Ani_Int);
    eq("one argument", a.SetRange(5), false);
    ok("int range", a.SetRange(1.9, 2n ** 32n + 5n));
    const iv = a.GetIValueAnimator();
    iv.setCurrentFraction(0);
    let seen = [];
    a.onAnimationUpdate = (s, v) => seen.push(v);
    iv.setCurrentFraction(0);
    iv.setCurrentFraction(1);
    eq("range from 1.9 and 2^32+5", seen.join(), "1,5");
    throwsType("point range of numbers", () => loaded("point").SetRange(1, 2));
    const p = loaded("point");
    ok("point range", p.SetRange(new k.CPoint(0, 0), new k.CPoint(10, 20)));
    const points = [];
    p.onAnimationUpdate = (s, v) => points.push(v);
    p.GetIValueAnimator().setCurrentFraction(1);
    p.GetIValueAnimator().setCurrentFraction(1);
    ok("points", points.length === 2 && points[0].x === 10 && points[0].y === 20 && points[0] !== points[1]);
    points[0].x = 99;
    p.GetIValueAnimator().setCurrentFraction(1);
    eq("a copy each time", points[2].x, 10);
    const c = loaded("color");
    let col = [];
    c.onAnimationUpdate = (s, v) => col.push(v);
    c.GetIValueAnimator().setCurrentFraction(0);
    ok("colour with the top bit", col[0] >= 2147483648 && col[0] === 0xff0000ff);
    const f = loaded("float");
    let fl = [];
    f.onAnimationUpdate = (s, v) => fl.push(v);
    f.GetIValueAnimator().setCurrentFraction(1);
    ok("float 2.0 is the integer 2", fl[0] === 2 && Number.isInteger(fl[0]));

    // The interface: BigInt times, numbers for BOOL, interpolators, clones.
    iv.setDuration(300);
    eq("BigInt duration", iv.getDuration(), 300n);
    iv.setStartDelay(5);
    eq("delay", iv.getStartDelay(), 5n);
    const interp = iv.getInterpolator();
    ok("interpolator", typeof interp.getInterpolation === "function");
    ok("linear", Math.abs(interp.getInterpolation(0.25) - 0.25) < 1e-6);
    ok("two wrappers", interp !== iv.getInterpolator());
    const copy = iv.clone();
    eq("clone's duration", copy.getDuration(), 300n);
    eq("started", iv.isStarted(), 0);
    eq("class", iv.IsClass("IntAnimator"), 1);
    ok("copy", a.CopyFrom(copy));
    eq("copied type", a.GetAniType(), k.Ani_Int);
    eq("copied duration", a.GetIValueAnimator().getDuration(), 300n);
    // A copy is of its original's class: it takes a range of its kind and animates it.
    ok("the copy takes a range", a.SetRange(3, 8));
    seen = [];
    a.GetIValueAnimator().setCurrentFraction(1);
    eq("and animates it", seen.join(), "8");
    copy.Release();
    eq("the replaced animator's wrapper still answers", iv.getDuration(), 300n);
    const w = loaded("rise").GetIValueAnimator();
    const wi = w.getInterpolator();
    std.gc();
    eq("a wrapper keeps its animator's object", w.getDuration(), 100n);
    ok("and so does its interpolator's", Math.abs(wi.getInterpolation(0.5) - 0.5) < 1e-6);

    // The application's loader hands out framework animators with a reference.
    const lv = app.LoadValueAnimator("animator:rise");
    eq("loaded by the application", lv.IsClass("IntAnimator"), 1);
    eq("loaded duration", lv.getDuration(), 100n);
    eq("nothing to load", app.LoadValueAnimator("animator:none"), 0);
    lv.Release();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The left holder has three int key frames, 10, 60 and 110, so it takes two weights, one for each
// gap between frames; asking for weights with a one-slot array fails. The width holder runs from
// 100 down to 40. Calls with no list, a non-array or holder 0 leave the count at 2. After 80 ms
// the button's left is 110 and its width 40.
TEST(PropertyAnimator, MovesAWindowThroughItsHolders) {
  // The second half checks the holder alone. Byte values keep four frames of size 1, and a string
  // passed as float values changes nothing. An int of 2^32+5 written into an Int32Array reads back
  // as 5. A 2-byte buffer, or a plain number passed as an address, throws a TypeError.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const h = host();
    const btn = h.FindIChildByName("ok");
    const pa = new k.SPropertyAnimator();
    eq("no target", pa.GetTarget(), 0);
    eq("property animator class", pa.GetIValueAnimator().IsClass("PropertyAnimator"), 1);
    ok("own interface", typeof pa.GetIPropertyAnimator().GetPropertyValuesHolderCount === "function");
    const left = new k.SPropertyValuesHolder();
    left.SetPropertyName("left");
    left.SetIntValues([10, 60, 110]);
    eq("name", left.GetPropertyName(), "left");
    eq("int type", left.GetValueType(), 2);
    eq("key frames", left.GetKeyframeCount(), 3);
    ok("weights", left.SetKeyFrameWeights([1, 1]));
    const w = new Array(2);
    ok("weights back", left.GetKeyFrameWeights(w) && w[0] === 1 && w[1] === 1);
    eq("no weights for the wrong count", left.GetKeyFrameWeights([0]), false);
    const width = new k.SPropertyValuesHolder();
    width.SetPropertyName("width");
    width.SetFloatValues([100, 40]);
    pa.SetPropertyValuesHolders([left, width]);
    eq("two holders", pa.GetPropertyValuesHolderCount(), 2);
    eq("by name", pa.GetPropertyValuesHolderByName("left").GetPropertyName(), "left");
    eq("by unknown name", pa.GetPropertyValuesHolderByName("nope"), 0);
    eq("by index", pa.GetPropertyValuesHolderByIndex(1).GetPropertyName(), "width");
    eq("by bad index", pa.GetPropertyValuesHolderByIndex(5), 0);
    pa.SetPropertyValuesHolders();
    pa.SetPropertyValuesHolders(5);
    eq("no list, no change", pa.GetPropertyValuesHolderCount(), 2);
    pa.SetPropertyValuesHolder(0);
    eq("no holder, no change", pa.GetPropertyValuesHolderCount(), 2);
    pa.SetTarget(btn);
    eq("target", pa.GetTarget().GetName(), "ok");
    pa.GetIValueAnimator().setDuration(80);
    const lefts = [];
    pa.onAnimationUpdate = function (s) {
      if (this !== pa || s !== pa) fail("this of the update");
      lefts.push(btn.GetWindowRect().left);
    };
    pa.onAnimationEnd = () => app.Quit(0);
    pa.Start(0);
    runLoop(app);
    const rc = btn.GetWindowRect();
    eq("moved to the last key frame", rc.left, 110);
    eq("resized", rc.right - rc.left, 40);
    ok("moving right: " + lefts, rising(lefts) && lefts.length >= 2);
    pa.SetTarget(0);
    eq("target cleared", pa.GetTarget(), 0);

    // The holder's own answers: bytes cut to 8 bits, BigInt low bits, lists that are no arrays.
    const hb = new k.SPropertyValuesHolder();
    hb.SetByteValues([256, 257, -1, 3.9]);
    eq("byte frames", hb.GetKeyframeCount(), 4);
    eq("byte size", hb.GetValueSize(), 1);
    hb.SetFloatValues("not a list");
    eq("not an array: no change", hb.GetKeyframeCount(), 4);
    hb.SetFloatValues([0, 1]);
    ok("float halfway", Math.abs(hb.GetAnimatedValue(0.5) - 0.5) < 1e-6);
    hb.SetIntValues([2n ** 32n + 5n]);
    const iv = hb.GetIPropertyValuesHolder();
    const buf = new Int32Array(4);
    eq("value into a buffer", iv.GetAnimatedValue(0.5, buf), 1);
    eq("BigInt low bits", buf[0], 5);
    throwsType("buffer too small", () => iv.GetAnimatedValue(0.5, new Uint8Array(2)));
    throwsType("no address as a buffer", () => iv.SetIntValues(0x1000, 4));
    eq("empty weights", hb.SetKeyFrameWeights([]), true);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The animator holds one reference on its target: the same target again changes nothing, another
// gives the previous one back, 0 only clears. A target destroyed while held is still its target,
// and the frames that follow move nothing and touch nothing gone.
TEST(PropertyAnimator, HoldsOneReferenceOnItsTarget) {
  // refs() reads a window's count by taking one reference and reading the count that Release
  // returns. Setting the same target again changes nothing, while a new target gives the old one
  // back. The second half repeats the animation with a count of -1, destroys the button on frame 2
  // and quits on frame 4. That proves frames go on after the destroy, and that GetTarget still
  // names "ok".
  Install inst;
  // end() comes before SetTarget(0), so the endless repeat stops before the reference is given
  // back, and the host is destroyed last.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const h = host();
    const btn = h.FindIChildByName("ok"), panel = h.FindIChildByName("panel");
    const refs = (w) => { w.AddRef(); return Number(w.Release()); };
    const btnRefs = refs(btn), panelRefs = refs(panel);
    const pa = new k.SPropertyAnimator();
    pa.SetTarget(btn);
    eq("a target takes one reference", refs(btn), btnRefs + 1);
    pa.SetTarget(btn);
    eq("the same target again takes none", refs(btn), btnRefs + 1);
    pa.SetTarget(panel);
    eq("another target gives the previous one back", refs(btn), btnRefs);
    eq("and takes one of its own", refs(panel), panelRefs + 1);
    pa.SetTarget(0);
    eq("0 gives it back", refs(panel), panelRefs);
    eq("and clears", pa.GetTarget(), 0);

    const left = new k.SPropertyValuesHolder();
    left.SetPropertyName("left");
    left.SetIntValues([0, 50]);
    pa.SetPropertyValuesHolder(left);
    pa.GetIValueAnimator().setDuration(50);
    pa.GetIValueAnimator().setRepeatCount(-1);
    pa.SetTarget(btn);
    let frames = 0;
    pa.onAnimationUpdate = () => {
      frames++;
      if (frames === 2) btn.Destroy();
      if (frames === 4) app.Quit(0);
    };
    pa.Start(0);
    runLoop(app);
    eq("frames played past the destroy", frames, 4);
    eq("the destroyed target is still its target", pa.GetTarget().GetName(), "ok");
    pa.GetIValueAnimator().end();
    pa.SetTarget(0);
    eq("none after it is cleared", pa.GetTarget(), 0);
    h.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  // A clean result here also covers the frames that ran after the target was destroyed.
  ExpectClean(r);
}

// play(mode) chains short (30 ms) and long (90 ms) in a set and logs starts (+) and ends (-). Mode
// 1 runs a to its end before b starts. Mode 0 starts both, so the shorter a ends first. The set's
// own start and end wrap either order.
TEST(AnimatorSet, PlaysInSequenceAndTogetherAndGroupsReportTheirEnd) {
  // Adding the outer set to the inner one would make a cycle, so it is refused and inner's count
  // stays 0. Plain objects, groups and interface wrappers throw a TypeError. An SValueAnimator
  // with no animator adds nothing.
  Install inst;
  // The group takes framework animators only. AddAnimator answers 1 when it adds and 0 for a
  // duplicate. The end handler runs with cbHandler as this, and receives the group and id 0. The
  // group reports once, after y (the longer one) ends, and the 40 ms delay before quitting would
  // reveal a second report.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    function play(mode) {
      const log = [];
      const s = new k.SAnimatorSet("ignored");
      const a = loaded("short"), b = loaded("long");
      a.onAnimationStart = () => log.push("a+");
      a.onAnimationEnd = () => log.push("a-");
      b.onAnimationStart = () => log.push("b+");
      b.onAnimationEnd = () => log.push("b-");
      s.onAnimationStart = function (x) { log.push("s+"); if (this !== s || x !== s) fail("set's this"); };
      s.onAnimationEnd = () => { log.push("s-"); app.Quit(0); };
      s.AddAnimator(a);
      s.AddAnimator(b);
      s.SetPlayMode(mode);
      eq("mode", s.GetPlayMode(), mode);
      eq("count", s.GetAnimatorCount(), 2);
      ok("member wrapper", s.GetAnimatorAt(0).IsClass("IntAnimator") === 1);
      eq("no member", s.GetAnimatorAt(9), 0);
      eq("set's interface", s.GetIAnimatorSet().GetAnimatorCount(), 2);
      s.Start(0);
      runLoop(app);
      return log.join(" ");
    }
    eq("in sequence", play(1), "s+ a+ a- b+ b- s-");
    eq("together", play(0), "s+ a+ b+ a- b- s-");

    // Sets nest; an animator without an animator adds nothing.
    const outer = new k.SAnimatorSet(), inner = new k.SAnimatorSet();
    outer.AddAnimator(inner);
    outer.AddAnimator(new k.SValueAnimator());
    eq("nested", outer.GetAnimatorCount(), 1);
    inner.AddAnimator(outer);
    eq("no cycle", inner.GetAnimatorCount(), 0);
    throwsType("not an animator", () => outer.AddAnimator({}));
    throwsType("a group is no animator", () => outer.AddAnimator(new k.SAnimatorGroup()));
    throwsType("an interface wrapper is no script animator", () => outer.AddAnimator(loaded("short").GetIValueAnimator()));

    // A group ends once, after its last member.
    const g = new k.SAnimatorGroup(1, 2);
    const x = loaded("short"), y = loaded("long");
    const order = [];
    y.onAnimationEnd = () => order.push("y-");
    x.onAnimationEnd = () => order.push("x-");
    eq("added", g.AddAnimator(x.GetIValueAnimator()), 1);
    eq("added again", g.AddAnimator(x.GetIValueAnimator()), 0);
    eq("added second", g.AddAnimator(y.GetIValueAnimator()), 1);
    throwsType("group takes framework animators only", () => g.AddAnimator(x));
    let ends = 0;
    const handler = {};
    g.cbHandler = handler;
    g.onAnimatorGroupEnd = function (grp, id) {
      ends++;
      order.push("g");
      if (this !== handler || grp !== g || id !== 0) fail("group end's this and arguments");
      os.setTimeout(() => app.Quit(0), 40);
    };
    x.Start(0);
    y.Start(0);
    runLoop(app);
    eq("group ended once, last", order.join(" "), "x- y- g");
    eq("ends", ends, 1);
    return done(0);
  )JS",
                          Fixture(inst));
  // This result also covers both runs of play() and the group run that share this script.
  ExpectClean(r);
}

// forever would repeat without end, but end() from the second update finishes it at once. Its last
// value is then the end value 10, its end is reported once, and no update comes after. b restarts
// itself from its end callback until three runs have ended.
TEST(ValueAnimator, EndAndRestartFromInsideCallbacks) {
  // c swaps its animator from inside its start callback. The first animator's end no longer
  // reaches c, and the new one is never started. So a fixed 150 ms timer quits the loop instead of
  // runLoop, because no end is expected.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const a = loaded("forever");
    let updates = 0, ends = 0, last = -1;
    a.onAnimationUpdate = (s, v) => {
      if (ends) fail("update after end");
      last = v;
      if (++updates === 2) a.GetIValueAnimator().end();
    };
    a.onAnimationEnd = () => { ends++; os.setTimeout(() => app.Quit(0), 40); };
    a.Start(0);
    runLoop(app);
    eq("ended once by end()", ends, 1);
    eq("at the end value", last, 10);

    const b = loaded("short");
    let runs = 0;
    b.onAnimationEnd = () => { if (++runs < 3) b.Start(0); else app.Quit(0); };
    b.Start(0);
    runLoop(app);
    eq("restarted from its end", runs, 3);

    // The animator changed from inside its own callback.
    const c = loaded("short");
    let swapped = 0;
    c.onAnimationStart = () => { c.LoadAniamtor("animator:long"); };
    c.onAnimationEnd = () => swapped++;
    c.Start(0);
    os.setTimeout(() => app.Quit(0), 150);
    app.Run(0);
    eq("the first animator's end no longer reaches it", swapped, 0);
    return done(0);
  )JS",
                          Fixture(inst));
  // The timed quit in the last part leaves the loop without a hang guard, so ExpectClean is the
  // only check of that run.
  ExpectClean(r);
}

// fade plays 60 ms with one reverse repeat, so the button hears start, repeat and stop in that
// order. Once the animation has ended, its alpha is back at 255. setUserData(-1) reads back as
// 2^64-1, an unsigned 64-bit BigInt. LoadAnimation returns 0 for a missing name and for an
// animator name.
TEST(ViewAnimation, PlaysOnAWindowWithItsEventsAndAnswersItsInterface) {
  // slowfade is polled every 5 ms until the button's alpha drops below 255, so the check does not
  // depend on when the first frame comes. The cloned set, once initialized and started, gives 1
  // from getTransformation with target 0, and 0 after cancel.
  Install inst;
  // Numbers passed as a transformation, listener or timeline address throw a TypeError. The final
  // Releases drop the references the loader handed out.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const h = host();
    const btn = h.FindIChildByName("ok");
    const ani = app.LoadAnimation("anim:fade");
    ok("animation", typeof ani.startNow === "function");
    eq("missing", app.LoadAnimation("anim:none"), 0);
    eq("animator name", app.LoadAnimation("animator:rise"), 0);
    eq("duration", ani.getDuration(), 60n);
    eq("repeat", ani.getRepeatCount(), 1);
    eq("mode", ani.getRepeatMode(), k.RepeatMode_Reverse);
    eq("alpha", ani.hasAlpha(), 1);
    eq("not started", ani.hasStarted(), 0);
    eq("no interpolator", ani.getInterpolator(), 0);
    ani.setUserData(-1);
    eq("user data", ani.getUserData(), 2n ** 64n - 1n);
    const events = [];
    k.SConnect(btn, k.EVT_ANIMATION_START, null, (e) => { events.push("start"); return 0; });
    k.SConnect(btn, k.EVT_ANIMATION_REPEAT, null, (e) => { events.push("repeat"); return 0; });
    k.SConnect(btn, k.EVT_ANIMATION_STOP, null, (e) => {
      events.push("stop");
      os.setTimeout(() => app.Quit(0), 20);
      return 0;
    });
    btn.StartAnimation(ani);
    ok("kept by the window", btn.GetAnimation() !== 0);
    runLoop(app);
    eq("events", events.join(" "), "start repeat stop");
    eq("alpha back after the end", btn.GetAlpha(), 255);
    eq("ended", ani.hasEnded(), 1);

    // The window fades while a fade plays (one long enough that a frame comes before its end,
    // however busy the machine).
    const slow = app.LoadAnimation("anim:slowfade");
    btn.StartAnimation(slow);
    const faded = () => (btn.GetAlpha() < 255 ? app.Quit(0) : os.setTimeout(faded, 5));
    faded();
    runLoop(app);
    ok("fades while it plays", btn.GetAlpha() < 255);
    btn.ClearAnimation();
    slow.Release();

    // A set of every kind, cloned and cancelled.
    const set = app.LoadAnimation("anim:group");
    eq("set duration", set.getDuration(), 50n);
    const copy = set.clone();
    eq("clone", copy.getDuration(), 50n);
    copy.initialize(1, 2);
    copy.startNow();
    eq("transformation into nothing", copy.getTransformation(0n, 0), 1);
    copy.cancel();
    eq("cancelled", copy.getTransformation(0n, 0), 0);
    copy.Release();
    const panel = h.FindIChildByName("panel");
    panel.StartAnimation(set);
    panel.ClearAnimation();
    eq("cleared", panel.GetAnimation(), 0);
    throwsType("no transformation address", () => set.getTransformation(0n, 0x1000));
    throwsType("no listener address", () => set.setAnimationListener(0x1000));
    throwsType("no timeline address", () => loaded("short").Start(0x1000));
    set.Release();  // the loader's references
    ani.Release();
    return done(0);
  )JS",
                          Fixture(inst));
  // A clean result here also covers the window's own hold on each animation it played.
  ExpectClean(r);
}

// Leaves an endless value animator, a property animator on the button, a set, a group and a view
// animation on the button all running. The loop quits after 80 ms. Neither the end report nor the
// group end may fire during the exit. After ani.Release(), only the button keeps the animation.
TEST(Shutdown, AnimatorsStillRunningWhenTheApplicationEnds) {
  Install inst;
  // The loop runs without runLoop's guard because the 80 ms timer always quits it.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const app = k.GetApp();
    const h = host();
    const btn = h.FindIChildByName("ok");
    const forever = loaded("forever");
    forever.onAnimationUpdate = () => {};
    forever.Start(0);
    const pa = new k.SPropertyAnimator();
    const hold = new k.SPropertyValuesHolder();
    hold.SetPropertyName("top");
    hold.SetIntValues([0, 50]);
    pa.SetPropertyValuesHolder(hold);
    pa.SetTarget(btn);
    pa.GetIValueAnimator().setRepeatCount(-1);
    pa.Start(0);
    const s = new k.SAnimatorSet();
    s.AddAnimator(loaded("forever"));
    s.onAnimationUpdate = () => s;
    s.Start(0);
    const g = new k.SAnimatorGroup();
    g.AddAnimator(forever.GetIValueAnimator());
    g.onAnimatorGroupEnd = () => fail("no group end at exit");
    const ani = app.LoadAnimation("anim:fade");
    ani.setRepeatCount(-1);
    btn.StartAnimation(ani);
    ani.Release();  // the window keeps its own
    forever.onAnimationEnd = () => fail("no end report at exit");
    os.setTimeout(() => app.Quit(0), 80);
    app.Run(0);
    return done(0);
  )JS",
                          Fixture(inst));
  // A clean result is the check that every animator left running was torn down at exit without a
  // report.
  ExpectClean(r);
}

}  // namespace

namespace {

// Runs the window example program from the examples folder, outside the script fixture.
TEST(Example, WindowExampleSlidesItsStatusText) {
  Install inst;
  // The example runs in this install, with the examples folder as its only argument.
  RunResult r = inst.Run({KUVO_EXAMPLES_DIR "/window"});
  // The run must exit with 0. Its error output is attached to each failed expectation.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The status line must appear exactly once, so a slide reported twice also fails.
  EXPECT_EQ(r.Count("status slid to x=40"), 1) << r.err;
  // The loop must end after exactly 2 hellos, and the line saying so must appear once.
  EXPECT_EQ(r.Count("the loop ended after 2 hellos"), 1) << r.err;
}

}  // namespace
