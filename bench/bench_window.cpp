// Costs of the window bindings, each against its anchor in the same run, alternating, over
// several rounds (min and median of each, ratio of the medians):
//  a. a message sent to a script host window and answered by its onMsg callback, against a bare
//     engine call of the same script function from C with the same five arguments;
//  b. loading and creating a host window from a layout of 1,000 windows, against parsing the same
//     file with pugixml alone; the time to end those windows again is timed apart and reported
//     beside it. Checking that the layout's last window is there is not timed. Each round first
//     makes, ends and parses one layout untimed, so that neither side's timing starts in the
//     caches part a's messages left (the side timed first would pay for them alone).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "bench_app.h"
#include "kuvo4js.h"
#include "quickjs-libc.h"

using namespace KUVO;
using Clock = std::chrono::steady_clock;

namespace {

const int kMessages = 200000;
const int kLayouts = 20;
const int kRounds = 7;

const char kOnMsg[] = "function onMsg(hwnd, msg, wp, lp, handle) { return msg === 0x0400 ? 1 : undefined; }\n";

std::string BigLayout() {
  std::string xml = "<host title=\"big\" width=\"800\" height=\"600\">\n  <root>\n";
  for (int i = 0; i < 1000; i++) {
    int x = (i % 40) * 20, y = (i / 40) * 24;
    xml += "    <button id=\"" + std::to_string(i + 100) + "\" name=\"b" + std::to_string(i) + "\" pos=\"" +
           std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 18) + "," + std::to_string(y + 22) +
           "\" text=\"Button " + std::to_string(i) + "\"/>\n";
  }
  return xml + "  </root>\n</host>\n";
}

void ParseLayout(const std::string& file) {
  pugi::xml_document doc;
  if (!doc.load_file(file.c_str())) std::abort();
}

double Ms(const std::function<void()>& run) {
  auto t0 = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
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

void Report(const char* what, const char* unit, double per, const Stats& ours, const Stats& anchor, double goal) {
  std::printf("%s\n", what);
  std::printf("  ours    min %.3f  median %.3f %s\n", ours.Min() / per, ours.Median() / per, unit);
  std::printf("  anchor  min %.3f  median %.3f %s\n", anchor.Min() / per, anchor.Median() / per, unit);
  std::printf("  ratio of medians %.2f (goal <= %.1f)\n", ours.Median() / anchor.Median(), goal);
}

// The bare engine: the same function called from C with arguments built as the binding builds
// them (the handle an ordinary object).
struct Bare {
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  JSValue fn;
  Bare() {
    JSValue r = JS_Eval(ctx, kOnMsg, sizeof kOnMsg - 1, "<bare>", JS_EVAL_TYPE_GLOBAL);
    JS_FreeValue(ctx, r);
    JSValue global = JS_GetGlobalObject(ctx);
    fn = JS_GetPropertyStr(ctx, global, "onMsg");
    JS_FreeValue(ctx, global);
  }
  ~Bare() {
    JS_FreeValue(ctx, fn);
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
  }
  long Send(unsigned long hwnd, unsigned msg, unsigned long wp, long lp) {
    JSValue argv[5] = {JS_NewBigUint64(ctx, hwnd), JS_NewUint32(ctx, msg), JS_NewBigUint64(ctx, wp),
                       JS_NewBigInt64(ctx, lp), JS_NewObject(ctx)};
    JSValue r = JS_Call(ctx, fn, JS_UNDEFINED, 5, argv);
    int32_t out = 0;
    if (JS_IsNumber(r)) JS_ToInt32(ctx, &out, r);
    JS_FreeValue(ctx, r);
    for (JSValue& v : argv) JS_FreeValue(ctx, v);
    return out;
  }
};

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 32 << 20);  // the launcher's heap setting (kuvo4js-host)
  // "a" or "b" runs one part only (for profiling).
  std::string only = argc > 1 ? argv[1] : "";
  const bool runA = only != "b", runB = only != "a";
  std::string dir = std::filesystem::temp_directory_path() / ("kuvo4js-bench-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir + "/layout");
  std::string layoutFile = dir + "/layout/big";
  std::ofstream(layoutFile) << BigLayout();

  bench::ScriptApp scriptApp;
  IScriptModule* module = scriptApp.module;
  std::string script = std::string("import * as k from 'kuvo4';\nimport * as std from 'std';\n") + kOnMsg +
                       "const p = k.CreateKuvoFactory().CreateResProvider(1);\n"
                       "k.InitFileResProvider(p, '" +
                       dir +
                       "');\n"
                       "k.GetApp().GetResProviderMgr().AddResProvider(p);\n"
                       "p.Release();\n"
                       "const host = new k.JsHostWnd();\n"
                       "host.onMsg = onMsg;\n"
                       "globalThis.host = host;  // kept: nothing else refers to it\n"
                       "std.setenv('BENCH_HWND', String(host.Create(0, 0, 0, 100, 100)));\n"
                       "globalThis.makeBig = () => {\n"
                       "  const big = new k.JsHostWnd('layout:big');\n"
                       "  big.Create(0, 0, 0, 0, 0);\n"
                       "  globalThis.big = big;\n"
                       "};\n"
                       "globalThis.checkBig = () => {\n"
                       "  if (!big.FindIChildByName('b999')) throw new Error('layout not loaded');\n"
                       "};\n"
                       "globalThis.endBig = () => { big.DestroyWindow(); globalThis.big = null; };\n";
  if (!module->executeScriptBuffer(script.c_str(), 0) || !getenv("BENCH_HWND")) {
    std::fprintf(stderr, "set-up script failed\n");
    return 1;
  }
  HWND hwnd = reinterpret_cast<HWND>(std::strtoul(getenv("BENCH_HWND"), nullptr, 10));
  auto run = [module](const char* line) { return module->executeScriptBuffer(line, std::strlen(line)); };

  Bare bare;
  Stats ours, anchor, load, end, parse;
  long sink = 0;
  for (int round = 0; round < kRounds; round++) {
    if (runA)
      ours.ms.push_back(Ms([&] {
        for (int i = 0; i < kMessages; i++) sink += SendMessageA(hwnd, 0x0400, i, -1);
      }));
    if (runA)
      anchor.ms.push_back(Ms([&] {
        for (int i = 0; i < kMessages; i++) sink += bare.Send(reinterpret_cast<unsigned long>(hwnd), 0x0400, i, -1);
      }));
    if (runB) {
      run("makeBig()");  // warm-up, not timed
      if (!run("checkBig()")) std::abort();
      run("endBig()");
      ParseLayout(layoutFile);
      double made = 0, ended = 0;
      for (int i = 0; i < kLayouts; i++) {
        made += Ms([&] { run("makeBig()"); });
        if (!run("checkBig()")) std::abort();  // not timed
        ended += Ms([&] { run("endBig()"); });
      }
      load.ms.push_back(made);
      end.ms.push_back(ended);
    }
    if (runB)
      parse.ms.push_back(Ms([&] {
        for (int i = 0; i < kLayouts; i++) ParseLayout(layoutFile);
      }));
  }
  if (runA && sink != 2L * kRounds * kMessages) std::fprintf(stderr, "unexpected answers: %ld\n", sink);
  if (runA)
    Report("a. message answered by onMsg vs bare engine call of the same function", "us/message", kMessages / 1000.0,
           ours, anchor, 1.5);
  if (runB) {
    Report("b. layout of 1,000 windows: load and create vs pugixml parse", "ms/layout", kLayouts, load, parse, 3.0);
    Stats both = load;
    for (size_t i = 0; i < both.ms.size(); i++) both.ms[i] += end.ms[i];
    std::printf("  ending them: min %.3f  median %.3f ms/layout; load, create and end vs parse: %.2f\n",
                end.Min() / kLayouts, end.Median() / kLayouts, both.Median() / parse.Median());
  }

  std::filesystem::remove_all(dir);
  return 0;
}
