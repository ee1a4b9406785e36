// Script tests of the WebSocket module: a start script made of a shared prelude and a test's own
// main, run by the real launcher in a fresh install, and the reading of what the run printed.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace wsjs {

// Runs `body` as main (with `prelude` at module level before it) in `inst`. The prelude gives:
// `ws` (the module, imported by its file in the install), `app`, `R(...)` (prints a result line),
// `finish(code)` (quits the loop; the run's exit code), `fail(why)`, `inbox()` (a queue whose
// next() waits for the next push), `hold(v)` (keeps v reachable), and `@NAME@` texts replaced from
// `vars`. A run that takes longer than 60 s fails with exit code 98.
e2e::RunResult RunScript(const e2e::Install& inst, const std::string& body, const std::string& prelude = "",
                         const std::map<std::string, std::string>& vars = {});

// RunScript with a limit on the whole run, exit included, that only a hang reaches: a launcher
// still running then is killed, and the result says it ended by a signal.
e2e::RunResult RunScriptWithin(std::chrono::seconds limit, const e2e::Install& inst, const std::string& body,
                               const std::string& prelude = "", const std::map<std::string, std::string>& vars = {});

// `text` with every @NAME@ replaced by vars[NAME].
std::string Subst(std::string text, const std::map<std::string, std::string>& vars);

// The "R ..." result lines of a run, without the prefix.
std::vector<std::string> Results(const e2e::RunResult& r);

// The run's result lines, one for each of `prefixes` in order, each starting with it.
void ExpectResultsStartWith(const e2e::RunResult& r, const std::vector<std::string>& prefixes);

// Lines of standard error that carry `needle`.
std::vector<std::string> ErrLines(const e2e::RunResult& r, const std::string& needle);

// No sanitizer or engine report in the run's output.
void ExpectClean(const e2e::RunResult& r);

// A TCP port on 127.0.0.1 that nothing listens on (bound once and closed).
int UnusedPort();

}  // namespace wsjs
