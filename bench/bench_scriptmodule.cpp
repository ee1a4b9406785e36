// Start-up and message-loop costs of the script module, each against the bare engine:
//  1. process start to the end of an empty application on the real kuvo4js-host, against the
//     engine's own `qjs` running an empty module; and the same application importing "kuvo4", as
//     every real one does;
//  2. one message-loop turn that serves an engine timer (QjsMsgLoop inside the framework's loop)
//     against the engine's own loop (js_std_loop) doing the same work.
// Each pair runs alternately over several rounds and prints min, median and the ratio of medians.
//
//   bench_scriptmodule [--rounds N] [--host path/to/kuvo4js-host] [--qjs path/to/qjs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_app.h"
#include "bench_stats.h"
#include "kuvo4js.h"
#include "quickjs-libc.h"

extern char** environ;

using namespace KUVO;

namespace {

using Clock = std::chrono::steady_clock;

const int kTurns = 20000;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// A chain of zero-delay timers: each turn of the loop serves exactly one due timer.
std::string TimerChain(const char* onDone) {
  return std::string(
             "import * as os from 'os';\n"
             "let left = ") +
         std::to_string(kTurns) +
         ";\n"
         "function tick() { if (--left > 0) os.setTimeout(tick, 0); else { " +
         onDone + " } }\n";
}

double HostLoop() {
  bench::ScriptApp scriptApp;
  IScriptModule* module = scriptApp.module;
  std::string script = "import { GetApp } from 'kuvo4';\n" + TimerChain("GetApp().Quit(0);") +
                       "globalThis.main = () => { os.setTimeout(tick, 0); return GetApp().Run(0); };\n";
  module->executeScriptBuffer(script.c_str(), 0);
  auto t0 = Clock::now();
  module->executeMain(NULL, "", NULL);
  double ms = MsSince(t0);
  return ms;
}

double BareLoop() {
  JSRuntime* rt = JS_NewRuntime();
  js_std_init_handlers(rt);
  JS_SetModuleLoaderFunc(rt, NULL, js_module_loader, NULL);
  JSContext* ctx = JS_NewContext(rt);
  js_init_module_std(ctx, "std");
  js_init_module_os(ctx, "os");
  std::string script = TimerChain("") + "os.setTimeout(tick, 0);\n";
  auto t0 = Clock::now();
  JSValue r = JS_Eval(ctx, script.c_str(), script.size(), "<bench>", JS_EVAL_TYPE_MODULE);
  JS_FreeValue(ctx, r);
  js_std_loop(ctx);
  double ms = MsSince(t0);
  js_std_free_handlers(rt);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return ms;
}

// Milliseconds from spawning a program to its exit, its output thrown away; -1 when it fails.
double SpawnToExit(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  double ms = -1;
  pid_t pid;
  auto t0 = Clock::now();
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ms = MsSince(t0);
  }
  posix_spawn_file_actions_destroy(&fa);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = argv[0];
  std::string dir = self.substr(0, self.rfind('/') + 1);
  std::string host = dir + "kuvo4js-host", qjs = dir + "qjs";
  int rounds = 11;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = atoi(argv[++i]);
    else if (a == "--host" && i + 1 < argc)
      host = argv[++i];
    else if (a == "--qjs" && i + 1 < argc)
      qjs = argv[++i];
    else {
      fprintf(stderr, "usage: %s [--rounds N] [--host kuvo4js-host] [--qjs qjs]\n", argv[0]);
      return 2;
    }
  }
  if (rounds < 1) return 2;

  char tmpl[] = "/tmp/kuvo4js-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string app = tmpl;
  std::ofstream(app + "/main.js") << "globalThis.main = () => 0;\n";
  std::ofstream(app + "/importing.js") << "import * as k from 'kuvo4';\nglobalThis.main = () => 0;\n";
  std::ofstream(app + "/empty.js") << "export {};\n";
  bench::Samples hostStart, importingStart, qjsStart;
  for (int i = 0; i < rounds * 3; i++) {
    hostStart.Add(SpawnToExit({host, app}));
    qjsStart.Add(SpawnToExit({qjs, "-m", app + "/empty.js"}));
    importingStart.Add(SpawnToExit({host, app, "importing.js"}));
  }
  std::string cmd = "rm -rf '" + app + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", app.c_str());
  if (hostStart.v.empty() || importingStart.v.empty() || qjsStart.v.empty())
    fprintf(stderr, "a start failed (%s, %s)\n", host.c_str(), qjs.c_str());
  bench::PrintPair("process start to exit of an empty application", "ms", 1, "kuvo4js-host, main returns 0", hostStart,
                   "qjs -m, empty module", qjsStart);
  bench::PrintPair("the same, the application importing \"kuvo4\" (the same qjs samples)", "ms", 1,
                   "kuvo4js-host, import * from kuvo4", importingStart, "qjs -m, empty module", qjsStart);

  bench::Samples hostLoop, bareLoop;
  for (int i = 0; i < rounds; i++) {
    bareLoop.Add(BareLoop());
    hostLoop.Add(HostLoop());
  }
  char what[128];
  snprintf(what, sizeof what, "message-loop turn serving a due engine timer, %d turns per round", kTurns);
  bench::PrintPair(what, "us per turn", 1000.0 / kTurns, "framework loop + QjsMsgLoop", hostLoop, "js_std_loop",
                   bareLoop);
  return 0;
}
