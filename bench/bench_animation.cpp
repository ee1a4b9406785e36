// 1,000 value animators running together, each with an update callback, against a plain script
// loop that calls the same 1,000 callbacks (with the same arguments, the value computed in
// script) from an engine timer's function. Both are driven frame by frame in this process; each
// frame is timed in thread CPU time, alternating the two over several rounds (min and median,
// ratio of the medians). A frame that costs less than 16.7 ms holds 60 frames per second.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_app.h"
#include "kuvo4/kuvo4_animation.h"
#include "kuvo4js.h"

using namespace KUVO;

namespace {

const int kAnimators = 1000;
const int kFrames = 60;
const int kRounds = 7;

double CpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

struct Stats {
  std::vector<double> ms;
  double Min() const { return *std::min_element(ms.begin(), ms.end()); }
  double Median() const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
};

const char kScript[] = R"JS(
globalThis.sum = 0;
const update = function (self, v) { sum += v; };
globalThis.animators = [];
for (let i = 0; i < 1000; i++) {
  const a = new k.SValueAnimator();
  a.LoadAniamtor("animator:bench");
  a.onAnimationUpdate = update;
  animators.push(a);
}
// The anchor: what an engine timer's function does for the same callbacks.
const objs = animators.slice();
const t0 = Date.now();
globalThis.tick = function () {
  const f = ((Date.now() - t0) % 100000) / 100000;
  for (let i = 0; i < objs.length; i++) update(objs[i], Math.round(f * 1000));
};
globalThis.startAll = () => { for (const a of animators) a.Start(0); };
)JS";

}  // namespace

int main() {
  std::string dir = bench::WriteResourceFolder(
      "animator", "bench",
      "<IntAnimator duration='100000' from='0' to='1000' interpolator='linear' repeatCount='-1'/>");
  if (dir.empty()) return 1;

  bench::ScriptApp scriptApp;
  IScriptModule* module = scriptApp.module;
  JSContext* ctx = static_cast<qjsbind::Context*>(module->GetScriptEngine())->context();
  std::string script = bench::ResourcePrelude(dir) + kScript;
  if (!module->executeScriptBuffer(script.c_str(), 0)) return 1;
  qjsbind::Value global(ctx, JS_GetGlobalObject(ctx));
  qjsbind::Value tick = global.GetProperty("tick");
  qjsbind::Value startAll = global.GetProperty("startAll");
  JS_FreeValue(ctx, JS_Call(ctx, startAll.get(), JS_UNDEFINED, 0, nullptr));
  std::printf("animators running: %zu (load average at start: ", STimeline::ForThread()->HandlerCount());
  if (FILE* la = fopen("/proc/loadavg", "r")) {
    char buf[64] = "";
    if (fgets(buf, sizeof buf, la)) std::printf("%.*s", (int)strcspn(buf, " "), buf);
    fclose(la);
  }
  std::printf(")\n");

  Stats ours, anchor;
  for (int round = 0; round < kRounds; ++round) {
    double t = CpuMs();
    for (int i = 0; i < kFrames; ++i) STimeline::ForThread()->Frame();
    ours.ms.push_back((CpuMs() - t) / kFrames);
    t = CpuMs();
    for (int i = 0; i < kFrames; ++i) JS_FreeValue(ctx, JS_Call(ctx, tick.get(), JS_UNDEFINED, 0, nullptr));
    anchor.ms.push_back((CpuMs() - t) / kFrames);
  }
  std::printf("a frame of %d value animators with update callbacks (CPU time per frame)\n", kAnimators);
  std::printf("  ours    min %.3f  median %.3f ms  (holds %.0f frames/s of 60)\n", ours.Min(), ours.Median(),
              std::min(60.0, 1000.0 / ours.Median()));
  std::printf("  anchor  min %.3f  median %.3f ms\n", anchor.Min(), anchor.Median());
  std::printf("  ratio of medians %.2f (goal <= 1.5)\n", ours.Median() / anchor.Median());

  tick = qjsbind::Value();
  startAll = qjsbind::Value();
  global = qjsbind::Value();
  return 0;
}
