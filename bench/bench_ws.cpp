// Echo round trips over loopback: a script client and a script server of the WebSocket module in
// one launcher process, against Node.js with the ws package doing the same.
//
//   bench_ws [--rounds R] [--small N] [--large M]
//
// Each round runs, alternating, ours and Node's N round trips of 32-byte text messages and M of
// 64 KiB binary messages, one message in flight at a time. Prints per side the min and median
// round trips per second and the ratio of the medians (ours / Node's; the goal is >= 1.0). Without
// node or the ws package (fetched by CMake into the build's cache) it says so and runs ours only.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"

namespace {

double ElapsedMs(const std::string& output) {
  for (const std::string& l : e2e::RunResult::Lines(output, "qjs[2] ELAPSED ")) return atof(l.c_str() + 15);
  for (const std::string& l : e2e::RunResult::Lines(output, "ELAPSED ")) return atof(l.c_str() + 8);
  return -1;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Round trips per second of one run of ours; -1 on failure.
double Ours(const e2e::Install& inst, int size, int count) {
  std::string script = e2e::ReadFile(BENCH_DIR "/ws_echo.js");
  script = Replace(script, "@MODULE@", inst.dir() + "/libsockjet.so");
  script = Replace(script, "@SIZE@", std::to_string(size));
  script = Replace(script, "@COUNT@", std::to_string(count));
  e2e::WriteFile(inst.work() + "/main.js", script);
  e2e::RunResult r = inst.Run({inst.work()});
  double ms = ElapsedMs(r.err + r.out);
  if (r.exitCode != 0 || ms <= 0) {
    fprintf(stderr, "our run failed (exit %d):\n%s\n", r.exitCode, r.err.substr(0, 2000).c_str());
    return -1;
  }
  return count / (ms / 1000.0);
}

// The same with Node; -1 on failure.
double Node(int size, int count) {
  std::string cmd = std::string("node " BENCH_DIR "/ws_echo_node.js " WS_NODE_PACKAGE " ") + std::to_string(size) +
                    " " + std::to_string(count) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  double ms = ElapsedMs(out);
  if (rc != 0 || ms <= 0) {
    fprintf(stderr, "node run failed:\n%s\n", out.c_str());
    return -1;
  }
  return count / (ms / 1000.0);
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, small = 20000, large = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--small")) small = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--large")) large = atoi(argv[i + 1]);
  }
  bool node = NodeAvailable();
  e2e::Install inst;
  struct Series {
    const char* name;
    int size, count;
    std::vector<double> ours, node;
  } series[] = {{"32 B text", 32, small, {}, {}}, {"64 KiB binary", 65536, large, {}, {}}};
  for (int round = 1; round <= rounds; round++) {
    for (Series& s : series) {
      double a = Ours(inst, s.size, s.count);
      double b = node ? Node(s.size, s.count) : -1;
      if (a > 0) s.ours.push_back(a);
      if (b > 0) s.node.push_back(b);
      printf("round %d %-14s ours %9.0f/s  node %9.0f/s\n", round, s.name, a, b);
      fflush(stdout);
    }
  }
  printf("\n%-14s %22s %22s %8s\n", "round trips/s", "ours min / median", "node min / median", "ratio");
  for (Series& s : series) {
    double om = s.ours.empty() ? 0 : *std::min_element(s.ours.begin(), s.ours.end());
    double nm = s.node.empty() ? 0 : *std::min_element(s.node.begin(), s.node.end());
    double ratio = s.node.empty() ? 0 : Median(s.ours) / Median(s.node);
    printf("%-14s %10.0f / %9.0f %10.0f / %9.0f %8.2f\n", s.name, om, Median(s.ours), nm, Median(s.node), ratio);
  }
  return 0;
}
