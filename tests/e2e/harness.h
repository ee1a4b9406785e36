// Runs the real launcher in a private install folder (a copy of the program beside links to the
// built libraries) with a scratch working folder, and captures what it reports.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/temp_dir.h"  // relative: benchmarks build this harness outside the tests

namespace e2e {

struct RunResult {
  int exitCode = -1000;  // the process's exit status; -1000 when it did not exit normally
  std::string out;
  std::string err;
  // Lines of `text` that start with `prefix`.
  static std::vector<std::string> Lines(const std::string& text, const std::string& prefix = "");
  int Count(const std::string& needle) const;  // occurrences in out + err
};

std::string BinDir();  // the build's output folder
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);

class Install {
 public:
  // `without`: library files left out of the install (to play a missing component).
  explicit Install(const std::set<std::string>& without = {});
  ~Install();
  Install(const Install&) = delete;
  Install& operator=(const Install&) = delete;

  const std::string& dir() const { return dir_; }    // where the program lives
  const std::string& work() const { return work_; }  // a scratch working folder
  std::string exe() const { return dir_ + "/kuvo4js-host"; }

  // Runs the program with `args` (argv[1..]); `env` entries override the environment, an empty
  // value removes the variable. A program still running after `limit` (one only a hang reaches;
  // zero: none) is killed, and the result says it ended by a signal.
  RunResult Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {},
                std::chrono::milliseconds limit = {}) const;

 private:
  testsupport::TempDir root_;
  std::string dir_;
  std::string work_;
};

// Script text: imports every module name used by the fixtures and makes `body` the global main.
std::string MainScript(const std::string& body, const std::string& prelude = "");

}  // namespace e2e
