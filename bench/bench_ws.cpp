// Echo round trips over loopback: a script client and a script server of the WebSocket module in
// one launcher process, against Node.js with the ws package doing the same.
//
//   bench_ws [--rounds R] [--small N] [--large M] [--mode quiet|loaded|both]
//
// Each round runs, alternating, ours and Node's N round trips of 32-byte text messages and M of
// 64 KiB binary messages, one message in flight at a time. Each run reports its wall time and the
// CPU time (user + system, every thread of its process) over the timed round trips. The quiet mode
// runs on the machine as it is; the loaded mode runs beside two busy processes per core
// (`yes > /dev/null`), which the benchmark starts before the mode and ends after it. Per mode and
// series it prints the first (cold) run of each side, the medians of the others, and the ratios
// ours / Node's: round trips per second (goal >= 0.8) and CPU time per round trip (goal <= 1.5).
// Without node or the ws package (fetched by CMake into the build's cache) it says so and runs
// ours only.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_command.h"
#include "bench_stats.h"
#include "harness.h"

namespace {

// One timed run: round trips per second and CPU microseconds per round trip; -1 on failure.
struct Run {
  double perSecond = -1;
  double cpuUs = -1;
};

// Reads "ELAPSED <ms> CPU <ms>" from a run's output into `run`, for `count` round trips.
bool ReadRun(const std::string& output, int count, Run* run) {
  for (const std::string& line : e2e::RunResult::Lines(output)) {
    size_t at = line.find("ELAPSED ");
    double ms = 0, cpuMs = 0;
    if (at == std::string::npos || sscanf(line.c_str() + at, "ELAPSED %lf CPU %lf", &ms, &cpuMs) != 2 || ms <= 0)
      continue;
    run->perSecond = count / (ms / 1000.0);
    run->cpuUs = cpuMs * 1000.0 / count;
    return true;
  }
  return false;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

Run Ours(const e2e::Install& inst, int size, int count) {
  std::string script = e2e::ReadFile(BENCH_DIR "/ws_echo.js");
  script = Replace(script, "@MODULE@", inst.dir() + "/libsockjet.so");
  script = Replace(script, "@SIZE@", std::to_string(size));
  script = Replace(script, "@COUNT@", std::to_string(count));
  e2e::WriteFile(inst.work() + "/main.js", script);
  e2e::RunResult r = inst.Run({inst.work()});
  Run run;
  if (r.exitCode != 0 || !ReadRun(r.err + r.out, count, &run))
    fprintf(stderr, "our run failed (exit %d):\n%s\n", r.exitCode, r.err.substr(0, 2000).c_str());
  return run;
}

Run Node(int size, int count) {
  std::string cmd = std::string("node " BENCH_DIR "/ws_echo_node.js " WS_NODE_PACKAGE " ") + std::to_string(size) +
                    " " + std::to_string(count) + " 2>&1";
  Run run;
  std::string out;
  int rc = bench::RunCommand(cmd, &out);
  if (rc == -1) return run;
  if (rc != 0 || !ReadRun(out, count, &run)) fprintf(stderr, "node run failed:\n%s\n", out.c_str());
  return run;
}

bool NodeAvailable() {
  struct stat st;
  if (stat(WS_NODE_PACKAGE "/package.json", &st) != 0) {
    printf(
        "the ws package is not in the build's cache (the registry could not be reached when CMake ran): "
        "Node.js is left out\n");
    return false;
  }
  if (system("node --version > /dev/null 2>&1") != 0) {
    printf("node is not installed: Node.js is left out\n");
    return false;
  }
  return true;
}

// Busy processes beside the benchmark (`yes > /dev/null`), ended when this goes; each also ends
// with the benchmark, should it be killed.
class Load {
 public:
  explicit Load(int processes) {
    for (int i = 0; i < processes; i++) {
      pid_t pid = fork();
      if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (FILE* null = freopen("/dev/null", "w", stdout)) (void)null;
        execlp("yes", "yes", static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid > 0) pids_.push_back(pid);
    }
  }
  ~Load() {
    for (pid_t pid : pids_) kill(pid, SIGKILL);
    for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::vector<pid_t> pids_;
};

struct Side {
  Run cold;
  bench::Samples perSecond, cpuUs;
  void Add(const Run& run, bool first) {
    if (first) {
      cold = run;
      return;
    }
    if (run.perSecond > 0) perSecond.Add(run.perSecond);
    if (run.cpuUs > 0) cpuUs.Add(run.cpuUs);
  }
};

struct Series {
  const char* name;
  int size, count;
  Side ours, node;
};

double Ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }

void PrintMode(const char* mode, int rounds, Series* series, size_t count) {
  printf("\n%s: %d rounds, alternating; the first (cold) run apart, medians of the others\n", mode, rounds);
  printf("  %-14s %-5s %14s %14s %14s %14s\n", "", "", "cold trips/s", "cold CPU us", "trips/s", "CPU us/trip");
  for (size_t i = 0; i < count; i++) {
    Series& s = series[i];
    const Side* sides[] = {&s.ours, &s.node};
    const char* names[] = {"ours", "node"};
    for (int k = 0; k < 2; k++)
      printf("  %-14s %-5s %14.0f %14.1f %14.0f %14.1f\n", k ? "" : s.name, names[k], sides[k]->cold.perSecond,
             sides[k]->cold.cpuUs, sides[k]->perSecond.Median(), sides[k]->cpuUs.Median());
    printf("  %-14s %-5s %14.2f %14.2f %14.2f %14.2f   (goals: trips/s >= 0.8, CPU <= 1.5)\n", "", "ratio",
           Ratio(s.ours.cold.perSecond, s.node.cold.perSecond), Ratio(s.ours.cold.cpuUs, s.node.cold.cpuUs),
           Ratio(s.ours.perSecond.Median(), s.node.perSecond.Median()),
           Ratio(s.ours.cpuUs.Median(), s.node.cpuUs.Median()));
  }
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 7, small = 20000, large = 2000;
  std::string mode = "both";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--small")) small = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--large")) large = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--mode")) mode = argv[i + 1];
  }
  bool node = NodeAvailable();
  e2e::Install inst;
  for (const char* m : {"quiet", "loaded"}) {
    if (mode != "both" && mode != m) continue;
    bool loaded = !strcmp(m, "loaded");
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    Load load(loaded ? 2 * static_cast<int>(cores) : 0);
    Series series[] = {{"32 B text", 32, small, {}, {}}, {"64 KiB binary", 65536, large, {}, {}}};
    for (int round = 1; round <= rounds; round++) {
      for (Series& s : series) {
        Run a = Ours(inst, s.size, s.count);
        Run b = node ? Node(s.size, s.count) : Run();
        s.ours.Add(a, round == 1);
        s.node.Add(b, round == 1);
        printf("%s round %d %-14s ours %9.0f/s %7.1f us CPU   node %9.0f/s %7.1f us CPU\n", m, round, s.name,
               a.perSecond, a.cpuUs, b.perSecond, b.cpuUs);
        fflush(stdout);
      }
    }
    PrintMode(loaded ? "loaded (two busy processes per core)" : "quiet (the machine as it is)", rounds, series,
              sizeof series / sizeof series[0]);
  }
  return 0;
}
