// Cost of one event delivered to a script function through the slot that SConnect makes
// (SFuncSlot::Run: the delivery, the event wrapper, the call, the truth of the result) against a
// bare engine call of the same function from C with a ready-made argument (the goal's anchor), and
// with a new plain object per call (the least that a new event object per delivery costs). "made"
// delivers a new event each time, made and ended around the delivery as a raiser does (the event
// joins and leaves its thread's events alive). All run in the same process, alternating round by
// round; the figures are nanoseconds per event.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kuvo4js.h"
#include "natives/SFuncSlot.h"

namespace {

const char kScript[] = R"JS(
import * as k from "kuvo4";
globalThis.seen = 0;
globalThis.handler = function (e) { if (e) globalThis.seen++; return 1; };
)JS";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 200000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 15;
  // "slot", "made", "bare" or "fresh": that side alone (for profilers); all sides otherwise.
  const char* only = argc > 3 ? argv[3] : "";
  bool runSlot = !*only || !std::strcmp(only, "slot"), runBare = !*only || !std::strcmp(only, "bare");
  bool runFresh = !*only || !std::strcmp(only, "fresh"), runMade = !*only || !std::strcmp(only, "made");

  KUVO::IScriptFactory* factory = new KUVO::SScriptFactory();
  KUVO::IScriptModule* module = nullptr;
  if (factory->CreateScriptModule(&module) != S_OK || !module) return 1;
  auto* context = static_cast<qjsbind::Context*>(module->GetScriptEngine());
  JSContext* ctx = context->context();
  if (!module->executeScriptBuffer(kScript, sizeof kScript - 1)) {
    context->DumpError();
    return 1;
  }
  qjsbind::Value global(ctx, JS_GetGlobalObject(ctx));
  qjsbind::Value fn = global.GetProperty("handler");
  qjsbind::Value self(ctx, JS_NewObject(ctx));
  qjsbind::Value arg(ctx, JS_NewObject(ctx));

  KUVO::SFuncSlot* slot = new KUVO::SFuncSlot(fn, self);
  KUVO::EventCmd evt(nullptr);

  std::vector<double> ours, bare, fresh, made;
  long handled = 0;
  for (int r = 0; r < rounds; r++) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; runSlot && i < n; i++) handled += slot->Run(&evt);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; runBare && i < n; i++) {
      JSValue argv[1] = {arg.get()};
      JSValue res = JS_Call(ctx, fn.get(), self.get(), 1, argv);
      handled += JS_ToBool(ctx, res);
      JS_FreeValue(ctx, res);
    }
    auto t2 = std::chrono::steady_clock::now();
    for (int i = 0; runFresh && i < n; i++) {
      JSValue argv[1] = {JS_NewObject(ctx)};
      JSValue res = JS_Call(ctx, fn.get(), self.get(), 1, argv);
      handled += JS_ToBool(ctx, res);
      JS_FreeValue(ctx, res);
      JS_FreeValue(ctx, argv[0]);
    }
    auto t3 = std::chrono::steady_clock::now();
    for (int i = 0; runMade && i < n; i++) {
      KUVO::EventCmd one(nullptr);
      handled += slot->Run(&one);
    }
    auto t4 = std::chrono::steady_clock::now();
    made.push_back(std::chrono::duration<double, std::nano>(t4 - t3).count() / n);
    ours.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / n);
    bare.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / n);
    fresh.push_back(std::chrono::duration<double, std::nano>(t3 - t2).count() / n);
  }
  long want = (runSlot + runBare + runFresh + runMade) * static_cast<long>(n) * rounds;
  if (handled != want) {
    std::fprintf(stderr, "bench_event: %ld of %ld events handled\n", handled, want);
    return 1;
  }

  std::printf("event to a SConnect slot (SFuncSlot::Run) vs bare JS_Call of the same function, %d x %d\n", rounds, n);
  std::printf("  slot : min %7.1f ns  median %7.1f ns\n", *std::min_element(ours.begin(), ours.end()), Median(ours));
  std::printf("  bare : min %7.1f ns  median %7.1f ns\n", *std::min_element(bare.begin(), bare.end()), Median(bare));
  std::printf("  fresh: min %7.1f ns  median %7.1f ns  (bare call with a new plain object per call)\n",
              *std::min_element(fresh.begin(), fresh.end()), Median(fresh));
  std::printf("  made : min %7.1f ns  median %7.1f ns  (a new event made and ended around each delivery)\n",
              *std::min_element(made.begin(), made.end()), Median(made));
  std::printf("  ratio of medians slot/bare: %.2f (goal <= 1.5), slot/fresh: %.2f, made/bare: %.2f\n",
              Median(ours) / Median(bare), Median(ours) / Median(fresh), Median(made) / Median(bare));

  slot->Release();
  self = qjsbind::Value();
  arg = qjsbind::Value();
  fn = qjsbind::Value();
  global = qjsbind::Value();
  module->Release();
  factory->Release();
  return 0;
}
