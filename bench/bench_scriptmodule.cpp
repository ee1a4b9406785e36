// Start-up and message-loop costs of the script module, in one run:
//  1. time from process start to the script's `main` being called (launcher, components, engine,
//     module "kuvo4"), measured on the real kuvo4js-host;
//  2. the cost of one message-loop turn that serves an engine timer (QjsMsgLoop inside the
//     framework's loop) against the bare engine's own loop (js_std_loop) doing the same work.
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

#include "kuvo4js.h"
#include "quickjs-libc.h"

extern char** environ;

using namespace KUVO;

namespace {

using Clock = std::chrono::steady_clock;

const int kTurns = 20000;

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
  KuvoFactory kf;
  IApplication* app = kf.CreateApp(NULL, NULL, "KUVOHOST", FALSE);
  IObjRef* obj = NULL;
  SCreateInstance(&obj);
  app->SetScriptFactory(static_cast<IScriptFactory*>(obj));
  obj->Release();
  IScriptModule* module = NULL;
  app->CreateScriptModule(&module);
  std::string script = "import { GetApp } from 'kuvo4';\n" + TimerChain("GetApp().Quit(0);") +
                       "globalThis.main = () => { os.setTimeout(tick, 0); return GetApp().Run(0); };\n";
  module->executeScriptBuffer(script.c_str(), 0);
  auto t0 = Clock::now();
  module->executeMain(NULL, "", NULL);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  module->Release();
  app->Release();
  return ms;
}

double BareLoop() {
  JSRuntime* rt = JS_NewRuntime();
  js_std_init_handlers(rt);
  JS_SetModuleLoaderFunc(rt, NULL, js_module_loader, NULL, NULL);
  JSContext* ctx = JS_NewContext(rt);
  js_init_module_std(ctx, "std");
  js_init_module_os(ctx, "os");
  std::string script = TimerChain("") + "os.setTimeout(tick, 0);\n";
  auto t0 = Clock::now();
  JSValue r = JS_Eval(ctx, script.c_str(), script.size(), "<bench>", JS_EVAL_TYPE_MODULE);
  JS_FreeValue(ctx, r);
  js_std_loop(ctx);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  js_std_free_handlers(rt);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return ms;
}

// Milliseconds from spawning the launcher to its script's `main` (wall clock on both sides).
double StartToMain(const std::string& host) {
  char tmpl[] = "/tmp/kuvo4js-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return -1;
  std::string dir = tmpl;
  std::string out = dir + "/t";
  std::ofstream(dir + "/main.js") << "import * as std from 'std';\n"
                                  << "globalThis.main = () => { const f = std.open('" << out
                                  << "', 'w'); f.puts(String(Date.now())); f.close(); return 0; };\n";
  std::vector<char*> argv = {const_cast<char*>(host.c_str()), const_cast<char*>(dir.c_str()), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::system_clock::now();
  pid_t pid;
  double ms = -1;
  if (posix_spawn(&pid, host.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int status;
    waitpid(pid, &status, 0);
    std::ifstream in(out);
    double at = 0;
    if (in >> at) ms = at - std::chrono::duration<double, std::milli>(start.time_since_epoch()).count();
  }
  posix_spawn_file_actions_destroy(&fa);
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) fprintf(stderr, "could not remove %s\n", dir.c_str());
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = argv[0];
  std::string host = self.substr(0, self.rfind('/') + 1) + "kuvo4js-host";
  if (argc > 1) host = argv[1];
  std::vector<double> starts;
  for (int i = 0; i < 5; i++) starts.push_back(StartToMain(host));
  double best = starts[0];
  for (double s : starts)
    if (s >= 0 && (best < 0 || s < best)) best = s;
  printf("process start to main: best of 5 = %.1f ms\n", best);

  // Best of several rounds, alternating the two loops, so that a busy machine skews neither side.
  const int kRounds = 5;
  double bare = -1, host2 = -1;
  for (int i = 0; i < kRounds; i++) {
    double b = BareLoop(), h = HostLoop();
    if (bare < 0 || b < bare) bare = b;
    if (host2 < 0 || h < host2) host2 = h;
  }
  printf("timer turns: %d (best of %d rounds)\n", kTurns, kRounds);
  printf("  js_std_loop:            %8.2f ms  (%.2f us/turn)\n", bare, bare * 1000 / kTurns);
  printf("  framework + QjsMsgLoop: %8.2f ms  (%.2f us/turn)\n", host2, host2 * 1000 / kTurns);
  printf("  ratio (message loop / js_std_loop): %.2f\n", bare > 0 ? host2 / bare : 0.0);
  return 0;
}
