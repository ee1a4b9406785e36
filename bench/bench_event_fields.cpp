// Cost and memory of what a handler sets into an event's field, kept until the event ends. Each event
// is made on the stack as a spin button makes its text event, delivered to two SConnect slots, read
// back by the raiser, and ended:
//   set       the first slot sets a new text into the field and drops it; the second reads it; the
//             text is kept until the event ends, then let go of
//   in place  the anchor: the first slot changes the raiser's text in place; the second reads it
// Both sides make, deliver and end the same events, alternating round by round. Resident memory is
// read before the first round, after it and after the last: flat from the first round on, over a
// million kept texts by default, when each is let go of with its event.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "bench_stats.h"
#include "kuvo4js.h"
#include "natives/SFuncSlot.h"

namespace {

const char kScript[] = R"JS(
import * as k from "kuvo4";
globalThis.seen = 0;
globalThis.setText = function (e) { k.toEventSpinValue2String(e).strValue = new k.SStringA("mine"); return 0; };
globalThis.assignText = function (e) { k.toEventSpinValue2String(e).strValue.Assign("mine"); return 0; };
globalThis.readText = function (e) { if (k.toEventSpinValue2String(e).strValue.c_str() === "mine") seen++; return 0; };
)JS";

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 100000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 10;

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
  qjsbind::Value self(ctx, JS_NewObject(ctx));
  auto slotOf = [&](const char* name) { return new KUVO::SFuncSlot(global.GetProperty(name), self); };
  KUVO::SFuncSlot* setText = slotOf("setText");
  KUVO::SFuncSlot* assignText = slotOf("assignText");
  KUVO::SFuncSlot* readText = slotOf("readText");

  long raiserSaw = 0;
  // One event as the spin button raises it: its text on the raiser's stack, then the handlers.
  auto raise = [&](KUVO::SFuncSlot* first) {
    KUVO::SStringA text("4");
    KUVO::EventSpinValue2String evt(nullptr);
    evt.strValue = &text;
    first->Run(&evt);
    readText->Run(&evt);
    if (evt.strValue && std::strcmp(evt.strValue->c_str(), "mine") == 0) raiserSaw++;
  };

  const long residentBefore = ResidentKiB();
  bench::Samples set, inPlace;
  double coldSet = 0, coldInPlace = 0;
  long residentFirst = 0;
  for (int r = 0; r < rounds; r++) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) raise(setText);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) raise(assignText);
    auto t2 = std::chrono::steady_clock::now();
    double a = std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
    double b = std::chrono::duration<double, std::nano>(t2 - t1).count() / n;
    if (r == 0) {
      coldSet = a;
      coldInPlace = b;
      residentFirst = ResidentKiB();
    }
    set.Add(a);
    inPlace.Add(b);
  }
  const long residentAfter = ResidentKiB();

  qjsbind::Value seen = global.GetProperty("seen");
  const long events = 2L * n * rounds;
  if (raiserSaw != events || seen.ToInt64() != events) {
    std::fprintf(stderr, "bench_event_fields: the raiser saw %ld and the second slots %lld of %ld texts\n", raiserSaw,
                 static_cast<long long>(seen.ToInt64()), events);
    return 1;
  }
  bench::PrintPair("a text set into a field by one slot, read by the next and the raiser, kept until the event ends",
                   "ns per event", 1.0, "set (new text, kept for the event)", set, "in place (the raiser's text)",
                   inPlace);
  std::printf("  cold round: set %.1f ns, in place %.1f ns\n", coldSet, coldInPlace);
  std::printf("  resident: %ld KiB before, %ld KiB after the first round, %ld KiB after %ld events with a text kept\n",
              residentBefore, residentFirst, residentAfter, static_cast<long>(n) * rounds);

  setText->Release();
  assignText->Release();
  readText->Release();
  seen = qjsbind::Value();
  self = qjsbind::Value();
  global = qjsbind::Value();
  module->Release();
  factory->Release();
  return 0;
}
