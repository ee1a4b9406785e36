// Map keys of every kind: nanoseconds per set (insert), get, has and delete at 1,000, 100,000 and
// 1,000,000 keys, ours against the same engine without its Map/Set hash patch (the series less
// quickjs-map-hash.patch, built beside this benchmark), and Node's Map as a reference where `node`
// is installed.
//
//   bench_map_keys [--rounds R] [--kinds a,b,...] [--counts 1000,...] [--ops N] [--limit S]
//                  [--order made|shuffled] [--before path/to/runner] [--no-node]
//
// Each sample is one process running bench/map_keys.js on one engine for one kind and count: the
// keys are made first, then a fresh Map is filled, read, probed and emptied in the order the keys
// were made (or, with --order shuffled, in one fixed shuffled order: no kind then gains from keys
// made one after the other landing in nearby buckets, as strings do), in passes until each
// operation ran N times (--ops, 200,000; at least one pass). For
// each kind and count the engines take turns, round after round; the first (cold) round is printed
// apart and the others give the medians. The anchor's table is quadratic for some kinds: a sample of
// it that runs past S seconds (--limit, 30) is ended, and that count and the larger ones are left
// out for it, which the output says.
//
// Goals (ours): each operation at 1,000,000 keys within 2x of the same kind at 1,000, and every kind
// within 1.5x of string keys at the same count.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_command.h"
#include "bench_stats.h"

namespace {

const char* const kOps[] = {"set", "get", "has", "delete"};
const int kOpCount = 4;

struct Kind {
  const char* name;  // as map_keys.js names it
  const char* what;
};

const Kind kKinds[] = {
    {"int", "sequential ints (i)"},
    {"negative", "negative ints (-1 - i)"},
    {"x1024", "ints strided by 1,024 (i * 1024)"},
    {"x2^20", "ints strided by 2^20 (i * 2^20; floats above 2^31)"},
    {"i+0.5", "floats i + 0.5"},
    {"whole-float", "whole floats made by arithmetic ((i + 0.5) - 0.5)"},
    {"string", "strings ('k' + i)"},
    {"object", "objects ({})"},
    {"symbol", "symbols (Symbol())"},
    {"bigint", "BigInts (BigInt(i))"},
};

// ns per operation of one sample; empty when the run failed.
struct Sample {
  double ns[kOpCount] = {-1, -1, -1, -1};
  bool ok = false;
};

// A run past `limit` seconds is ended (and fails).
Sample RunSample(const std::string& engine, const std::string& kind, int count, int ops, const std::string& order,
                 double limit = 600) {
  std::string cmd = "timeout " + std::to_string(limit) + " " + engine + " '" BENCH_DIR "/map_keys.js' '" + kind + "' " +
                    std::to_string(count) + " " + std::to_string(ops) + " " + order + " 2>&1";
  Sample s;
  std::string out;
  int rc = bench::RunCommand(cmd, &out);
  if (rc == -1) return s;
  s.ok = rc == 0 &&
         sscanf(out.c_str(), "set %lf get %lf has %lf delete %lf", &s.ns[0], &s.ns[1], &s.ns[2], &s.ns[3]) == kOpCount;
  // The end of a run past its limit is said where the figures are.
  if (!s.ok && !(WIFEXITED(rc) && WEXITSTATUS(rc) == 124))
    fprintf(stderr, "%s %s %d failed (status %d): %s\n", engine.c_str(), kind.c_str(), count, rc, out.c_str());
  return s;
}

// The samples of one engine for one kind and count.
struct Side {
  Sample cold;
  bench::Samples ns[kOpCount];
  std::string skipped;  // why the engine did not run this count
  void Add(const Sample& s, bool first) {
    if (!s.ok) return;
    if (first) {
      cold = s;
      return;
    }
    for (int i = 0; i < kOpCount; i++) ns[i].Add(s.ns[i]);
  }
  double Median(int op) const { return ns[op].v.empty() ? cold.ns[op] : ns[op].Median(); }
  double Worst() const {
    double w = -1;
    for (int i = 0; i < kOpCount; i++) w = std::max(w, Median(i));
    return w;
  }
  bool Ran() const { return cold.ok; }
};

struct Cell {
  Side ours, before, node;
};

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    if (comma > at) parts.push_back(s.substr(at, comma - at));
    at = comma + 1;
  }
  return parts;
}

std::string Thousands(int n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

void PrintSide(const char* count, const char* name, const Side& side, const Side* anchor) {
  printf("  %-10s %-7s", count, name);
  if (!side.Ran()) {
    printf("%s\n", side.skipped.empty() ? "failed" : side.skipped.c_str());
    return;
  }
  for (int i = 0; i < kOpCount; i++) printf(" %9.1f", side.Median(i));
  printf("   cold");
  for (int i = 0; i < kOpCount; i++) printf(" %.0f", side.cold.ns[i]);
  if (anchor && anchor->Ran()) {
    printf("   ours/before");
    for (int i = 0; i < kOpCount; i++) printf(" %.2f", side.Median(i) / anchor->Median(i));
  }
  printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string self = argv[0];
  std::string dir = self.substr(0, self.rfind('/') + 1);
  std::string ours = dir + "bench_map_keys_run", before = dir + "bench_map_keys_run_before";
  int rounds = 4, ops = 200000;
  std::string order = "made";
  double limit = 30;
  bool node = true;
  std::vector<std::string> kinds;
  for (const Kind& k : kKinds) kinds.push_back(k.name);
  std::vector<int> counts = {1000, 100000, 1000000};
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    bool more = i + 1 < argc;
    if (a == "--rounds" && more)
      rounds = atoi(argv[++i]);
    else if (a == "--kinds" && more)
      kinds = Split(argv[++i]);
    else if (a == "--counts" && more) {
      counts.clear();
      for (const std::string& c : Split(argv[++i])) counts.push_back(atoi(c.c_str()));
    } else if (a == "--ops" && more)
      ops = atoi(argv[++i]);
    else if (a == "--limit" && more)
      limit = atof(argv[++i]);
    else if (a == "--before" && more)
      before = argv[++i];
    else if (a == "--order" && more)
      order = argv[++i];
    else if (a == "--no-node")
      node = false;
    else {
      fprintf(stderr,
              "usage: %s [--rounds R] [--kinds a,b] [--counts 1000,...] [--ops N] [--limit S] [--order made|shuffled] "
              "[--before runner] [--no-node]\n",
              argv[0]);
      return 2;
    }
  }
  if (rounds < 1 || ops < 1 || counts.empty() || (order != "made" && order != "shuffled")) return 2;
  if (node && system("node --version > /dev/null 2>&1") != 0) {
    printf("node is not installed: its reference row is left out\n");
    node = false;
  }

  printf("Map keys: ns per operation; ours = %s, before = %s%s\n", ours.c_str(), before.c_str(),
         node ? ", node = Node's Map" : "");
  printf(
      "keys in the order %s; %d rounds alternating per kind and count; medians of rounds 2..%d, the first (cold) "
      "round apart\n",
      order == "made" ? "they were made" : "of one fixed shuffle", rounds, rounds);
  printf("  %-10s %-7s %9s %9s %9s %9s\n", "keys", "engine", kOps[0], kOps[1], kOps[2], kOps[3]);
  std::map<std::string, std::map<int, Cell>> cells;
  for (const std::string& kind : kinds) {
    const char* what = kind.c_str();
    for (const Kind& k : kKinds)
      if (kind == k.name) what = k.what;
    printf("%s\n", what);
    std::string beforeLeftOut;  // why the anchor no longer runs this kind
    for (int count : counts) {
      Cell& cell = cells[kind][count];
      bool runBefore = beforeLeftOut.empty();
      for (int round = 1; round <= rounds; round++) {
        cell.ours.Add(RunSample(ours, kind, count, ops, order), round == 1);
        if (runBefore) {
          Sample s = RunSample(before, kind, count, ops, order, limit);
          cell.before.Add(s, round == 1);
          if (!s.ok) {
            runBefore = false;
            char why[96];
            snprintf(why, sizeof why, "left out: a sample at %s keys ran past %.0f s or failed",
                     Thousands(count).c_str(), limit);
            beforeLeftOut = why;
          }
        }
        if (node) cell.node.Add(RunSample("node", kind, count, ops, order), round == 1);
      }
      if (!cell.before.Ran()) cell.before.skipped = beforeLeftOut;
      std::string keys = Thousands(count);
      PrintSide(keys.c_str(), "ours", cell.ours, &cell.before);
      PrintSide("", "before", cell.before, nullptr);
      if (node) PrintSide("", "node", cell.node, nullptr);
      fflush(stdout);
    }
  }

  // The goals, on ours.
  int first = counts.front(), last = counts.back();
  printf("\nGoals (ours): each operation at %s keys within 2x of %s; each kind within 1.5x of strings at each count\n",
         Thousands(last).c_str(), Thousands(first).c_str());
  printf("  %-12s %-28s %s\n", "kind", "last/first: set get has del", "worst op vs strings, per count");
  bool strings = cells.count("string") > 0;
  for (const std::string& kind : kinds) {
    const Side& a = cells[kind][first].ours;
    const Side& b = cells[kind][last].ours;
    bool met = a.Ran() && b.Ran();
    printf("  %-12s", kind.c_str());
    std::string growth;
    for (int i = 0; i < kOpCount; i++) {
      double r = a.Ran() && b.Ran() ? b.Median(i) / a.Median(i) : 0;
      met = met && r <= 2.0;
      char t[16];
      snprintf(t, sizeof t, " %.2f", r);
      growth += t;
    }
    printf(" %-28s", growth.c_str());
    for (int count : counts) {
      if (!strings) break;
      const Side& k = cells[kind][count].ours;
      const Side& s = cells["string"][count].ours;
      double worst = 0;
      for (int i = 0; i < kOpCount; i++)
        if (k.Ran() && s.Ran()) worst = std::max(worst, k.Median(i) / s.Median(i));
      met = met && worst > 0 && worst <= 1.5;
      printf(" %.2f", worst);
    }
    printf("   %s\n", !met ? "missed" : strings ? "met" : "met (no strings measured to compare with)");
  }
  return 0;
}
