// A side of a benchmark that runs as a process of its own (another engine, Node.js): its command,
// run through the shell, and all it printed.
#pragma once
#include <cstdio>
#include <string>

namespace bench {

// Runs `cmd` and gives back its status as pclose gives it (-1 when it could not start), with what
// it wrote to its standard output in `out`.
inline int RunCommand(const std::string& cmd, std::string* out) {
  out->clear();
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  return pclose(p);
}

}  // namespace bench
