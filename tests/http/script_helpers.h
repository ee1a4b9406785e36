// Shared by the script tests of HTTP requests and extraction: a prelude that records the script
// thread and checks it in callbacks, and the reading of the lines the scripts print.
#pragma once
#include <string>
#include <vector>

#include "harness.h"

namespace scripttest {

// Module-level prelude: `onThread(name)` prints "WRONG THREAD <name>" when a callback runs on any
// thread but the one main started on; `out(...)` prints a result line "R <args joined by space>".
std::string ThreadPrelude();

// The "R " lines a run printed, without the prefix.
std::vector<std::string> Results(const e2e::RunResult& r);

}  // namespace scripttest
