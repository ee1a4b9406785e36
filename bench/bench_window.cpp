// Costs of the window bindings, each against its anchor in the same run, alternating, over
// several rounds (min and median of each, ratio of the medians):
//  a. a message sent to a script host window and answered by its onMsg callback, against a bare
//     engine call of the same script function from C with the same five arguments;
//  b. a layout of 1,000 windows loaded, created as a host window and ended again, against pugixml
//     parsing the same file and freeing the document: the same span on both sides, from the file
//     to nothing left. Two layouts: a flat one (buttons with short ASCII values) and a nested one
//     (panels in panels, texts longer than sixteen bytes and not ASCII, positions counted from the
//     right and bottom edges). The first layout of each round, made after part a's messages or
//     the other layout's rounds, is timed apart as the cold one; checking that the layout's last
//     window is there is not timed.
//
// bench_window [a|b] [--rounds N] [--layouts N] [--side ours|anchor] [--layout flat|nested]: one
// part only, the rounds and layouts per round, one side or one layout of part b only (for
// instruction counts under callgrind).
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

const char kOnMsg[] = "function onMsg(hwnd, msg, wp, lp, handle) { return msg === 0x0400 ? 1 : undefined; }\n";

// 1,000 buttons side by side under the root, each with four short ASCII values.
std::string FlatLayout() {
  std::string xml = "<host title=\"flat\" width=\"800\" height=\"600\">\n  <root>\n";
  for (int i = 0; i < 1000; i++) {
    int x = (i % 40) * 20, y = (i / 40) * 24;
    xml += "    <button id=\"" + std::to_string(i + 100) + "\" name=\"b" + std::to_string(i) + "\" pos=\"" +
           std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + 18) + "," + std::to_string(y + 22) +
           "\" text=\"Button " + std::to_string(i) + "\"/>\n";
  }
  return xml + "  </root>\n</host>\n";
}

// 1,000 windows four levels deep: 40 panels of 4 groups of 5 buttons, every position but the
// panels' left and top counted from the right and bottom edges, every button's text longer than
// sixteen bytes and not ASCII. The last button is named "b799".
std::string NestedLayout() {
  std::string xml = "<host title=\"nested\" width=\"800\" height=\"600\">\n  <root>\n";
  int button = 0;
  for (int p = 0; p < 40; p++) {
    int x = (p % 8) * 100, y = (p / 8) * 120;
    xml += "    <window name=\"panel" + std::to_string(p) + "\" pos=\"" + std::to_string(x) + "," + std::to_string(y) +
           ",-" + std::to_string(700 - x) + ",-" + std::to_string(480 - y) + "\">\n";
    for (int g = 0; g < 4; g++) {
      xml += "      <window name=\"group" + std::to_string(p) + "_" + std::to_string(g) + "\" pos=\"2," +
             std::to_string(2 + g * 29) + ",-2,-" + std::to_string(2 + (3 - g) * 29) + "\">\n";
      for (int b = 0; b < 5; b++, button++)
        xml += "        <button id=\"" + std::to_string(button + 100) + "\" name=\"b" + std::to_string(button) +
               "\" pos=\"" + std::to_string(2 + b * 19) + ",2,-" + std::to_string(2 + (4 - b) * 19) +
               ",-2\" text=\"Schaltfl\xc3\xa4" "che Nr. " + std::to_string(button) + " \xe2\x80\x93 gr\xc3\xbc\xc3\x9f" "e\"/>\n";
      xml += "      </window>\n";
    }
    xml += "    </window>\n";
  }
  return xml + "  </root>\n</host>\n";
}

void ParseAndFree(const std::string& file) {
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
  bool empty() const { return ms.empty(); }
  double Min() const { return *std::min_element(ms.begin(), ms.end()); }
  double Median() const {
    std::vector<double> s = ms;
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
  }
};

void Report(const char* what, const char* unit, double per, const Stats& ours, const Stats& anchor, double goal) {
  std::printf("%s\n", what);
  if (!ours.empty()) std::printf("  ours    min %.3f  median %.3f %s\n", ours.Min() / per, ours.Median() / per, unit);
  if (!anchor.empty())
    std::printf("  anchor  min %.3f  median %.3f %s\n", anchor.Min() / per, anchor.Median() / per, unit);
  if (!ours.empty() && !anchor.empty())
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

// One layout of part b: its file, and the figures of both sides.
struct LayoutCase {
  const char* name;  // its resource name, "layout:<name>"
  const char* last;  // the name of its last window
  const char* title;
  double goal;
  std::string file;
  Stats ours, anchor, oursCold, oursColdEnd, anchorCold;
};

}  // namespace

int main(int argc, char** argv) {
  std::string only, side, layoutName;
  int rounds = 7, layouts = 20;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    if ((arg == "a" || arg == "b") && only.empty())
      only = arg;
    else if (arg == "--rounds" && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--layouts" && i + 1 < argc)
      layouts = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--side" && i + 1 < argc)
      side = argv[++i];
    else if (arg == "--layout" && i + 1 < argc)
      layoutName = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: bench_window [a|b] [--rounds N] [--layouts N] [--side ours|anchor] [--layout flat|nested]\n");
      return 2;
    }
  }
  const bool runA = only != "b", runB = only != "a";
  const bool runOurs = side != "anchor", runAnchor = side != "ours";
  std::string dir = std::filesystem::temp_directory_path() / ("kuvo4js-bench-window-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir + "/layout");
  LayoutCase cases[] = {
      {"flat", "b999", "b. flat layout of 1,000 buttons: load, create and end vs pugixml parse and free", 4.0},
      {"nested", "b799", "b. nested layout of 1,000 windows: load, create and end vs pugixml parse and free", 5.0},
  };
  cases[0].file = dir + "/layout/flat";
  cases[1].file = dir + "/layout/nested";
  std::ofstream(cases[0].file) << FlatLayout();
  std::ofstream(cases[1].file) << NestedLayout();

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
                       "globalThis.make = (name) => {\n"
                       "  const big = new k.JsHostWnd('layout:' + name);\n"
                       "  big.Create(0, 0, 0, 0, 0);\n"
                       "  globalThis.big = big;\n"
                       "};\n"
                       "globalThis.check = (last) => {\n"
                       "  if (!big.FindIChildByName(last)) throw new Error('layout not loaded');\n"
                       "};\n"
                       "globalThis.end = () => { big.DestroyWindow(); globalThis.big = null; };\n";
  if (!module->executeScriptBuffer(script.c_str(), 0) || !getenv("BENCH_HWND")) {
    std::fprintf(stderr, "set-up script failed\n");
    return 1;
  }
  HWND hwnd = reinterpret_cast<HWND>(std::strtoul(getenv("BENCH_HWND"), nullptr, 10));
  auto run = [module](const std::string& line) { return module->executeScriptBuffer(line.c_str(), line.size()); };

  Bare bare;
  Stats ours, anchor;
  long sink = 0;
  for (int round = 0; round < rounds; round++) {
    if (runA) {
      ours.ms.push_back(Ms([&] {
        for (int i = 0; i < kMessages; i++) sink += SendMessageA(hwnd, 0x0400, i, -1);
      }));
      anchor.ms.push_back(Ms([&] {
        for (int i = 0; i < kMessages; i++) sink += bare.Send(reinterpret_cast<unsigned long>(hwnd), 0x0400, i, -1);
      }));
    }
    if (!runB) continue;
    for (LayoutCase& c : cases) {
      if (!layoutName.empty() && layoutName != c.name) continue;
      const std::string make = std::string("make('") + c.name + "')", check = std::string("check('") + c.last + "')";
      // Made, checked (untimed) and ended: one layout's whole span on our side, and its end.
      double ended = 0;
      auto layout = [&] {
        double ms = Ms([&] { run(make); });
        if (!run(check)) std::abort();
        ended = Ms([&] { run("end()"); });
        return ms + ended;
      };
      if (runOurs) {
        c.oursCold.ms.push_back(layout() - ended);
        c.oursColdEnd.ms.push_back(ended);
        double sum = 0;
        for (int i = 0; i < layouts; i++) sum += layout();
        c.ours.ms.push_back(sum);
      }
      if (runAnchor) {
        c.anchorCold.ms.push_back(Ms([&] { ParseAndFree(c.file); }));
        c.anchor.ms.push_back(Ms([&] {
          for (int i = 0; i < layouts; i++) ParseAndFree(c.file);
        }));
      }
    }
  }
  if (runA && sink != 2L * rounds * kMessages) std::fprintf(stderr, "unexpected answers: %ld\n", sink);
  if (runA)
    Report("a. message answered by onMsg vs bare engine call of the same function", "us/message", kMessages / 1000.0,
           ours, anchor, 1.5);
  if (runB)
    for (const LayoutCase& c : cases) {
      if (!layoutName.empty() && layoutName != c.name) continue;
      Report(c.title, "ms/layout", layouts, c.ours, c.anchor, c.goal);
      if (!c.oursCold.empty())
        std::printf("  the first layout of a round (cold): loaded and created in min %.3f  median %.3f ms (goal < 2 ms),"
                    " ended in min %.3f  median %.3f ms\n",
                    c.oursCold.Min(), c.oursCold.Median(), c.oursColdEnd.Min(), c.oursColdEnd.Median());
      if (!c.anchorCold.empty())
        std::printf("  the first parse of a round (cold): anchor min %.3f  median %.3f ms\n", c.anchorCold.Min(),
                    c.anchorCold.Median());
    }

  std::filesystem::remove_all(dir);
  return 0;
}
