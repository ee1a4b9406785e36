// Figures of a paired benchmark: ours and its anchor run alternately over several rounds, so that
// a busy machine weighs on both sides alike; each side reports its min and median, and the pair the
// ratio of the medians.
#pragma once
#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct Samples {
  std::vector<double> v;
  void Add(double x) {
    if (x >= 0) v.push_back(x);
  }
  double Min() const { return v.empty() ? -1 : *std::min_element(v.begin(), v.end()); }
  double Median() const {
    if (v.empty()) return -1;
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    size_t n = s.size();
    return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  }
};

// One line per side and the ratio ours / anchor of the medians. `scale` turns a sample into the
// printed unit (e.g. per request).
inline void PrintPair(const char* what, const char* unit, double scale, const char* oursName, const Samples& ours,
                      const char* anchorName, const Samples& anchor) {
  printf("%s (%zu rounds, alternating; %s)\n", what, std::min(ours.v.size(), anchor.v.size()), unit);
  printf("  %-34s min %10.3f  median %10.3f\n", oursName, ours.Min() * scale, ours.Median() * scale);
  printf("  %-34s min %10.3f  median %10.3f\n", anchorName, anchor.Min() * scale, anchor.Median() * scale);
  double a = anchor.Median();
  printf("  ratio of medians (ours / anchor): %.2f\n", a > 0 ? ours.Median() / a : 0.0);
}

}  // namespace bench
