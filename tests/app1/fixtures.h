// Fixtures of the framework-object tests: archives and images made on the spot, and the script
// scaffolding that reports failed checks as "FAIL ..." log records.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace app1 {

typedef std::vector<std::pair<std::string, std::string>> Entries;  // name, content

// A zip archive of `entries` in their order; every entry encrypted (AES-256) when `password` is
// not empty.
void MakeZip(const std::string& path, const Entries& entries, const std::string& password = "");
// The bytes of such an archive.
std::string ZipBytes(const Entries& entries);
// A 7z archive of `entries` in their order.
void Make7z(const std::string& path, const Entries& entries);
// A 24-bit BMP of w x h pixels with a simple colour pattern.
std::string BmpBytes(int w, int h);

// Quotes `text` as a script string literal.
std::string Js(const std::string& text);

// Writes `layouts` (name, XML) as "layout:<name>" resources under the install's work folder and
// returns script defining `useLayouts()`, which adds that folder once as a file resource provider,
// `layoutHost(name)` (a script host window made from "layout:<name>" and created),
// `lp(x, y)` (a point packed into lParam), `click(host, x, y)` (a left click sent to the host) and
// `slot(w, evt, fn)` (fn connected to an event of w).
std::string LayoutsPrelude(const e2e::Install& inst, const Entries& layouts);

// Runs `body` as main with the check helpers and the test module imported as `probe`;
// `prelude` goes before main at module level.
e2e::RunResult RunChecks(const e2e::Install& inst, const std::string& body, const std::string& prelude = "");

// Every "FAIL" record of a run, and whether the script reached its end without one.
std::vector<std::string> Failures(const e2e::RunResult& r);
bool Finished(const e2e::RunResult& r);
// Expects the run to end with `code`, no failed check and the script at its end.
void ExpectClean(const e2e::RunResult& r, int code = 0);
// The same as one verdict, no report of a checker (the address, leak or undefined-behaviour
// checker of the sanitizer build) included: a table's failing row then shows its run once.
bool EndedCleanly(const e2e::RunResult& r, int code = 0);

// Settling a script before it reads back what a holder kept. kSettleWaits declares `waiting` (a
// set of what is still to come), `arrived(what)` and `waitFor(what)` (a callback that marks `what`
// as arrived, having added it to `waiting`). SettleOn(live) then plays the short view animation
// "anim:blink" (WriteSettleAnimation writes it) on the live window `live` (a script expression),
// sets a window timer on it, and runs the application's loop until the animation has stopped (a
// frame of the thread's timeline came round), the timer ticked and whatever else was awaited came.
extern const char kSettleWaits[];
std::string SettleOn(const std::string& live);
void WriteSettleAnimation(const e2e::Install& inst);

// A layout of two buttons, "b" and "live", for the read-back tests.
extern const char kTwoButtons[];

// A read-back run: `body` run as RunChecks does, with LayoutsPrelude's helpers, in a fresh install
// holding `layouts`, the settle animation and `resources` (a path below the resource folder, such
// as "anim/fade", and its XML; "anim/blink" takes the settle animation's place). It must end
// cleanly (EndedCleanly); a failure shows the run's exit code and its error output.
void ExpectReadBackClean(const Entries& layouts, const std::string& body, const Entries& resources = {});

}  // namespace app1
