// HttpRequest, IHttpClient and CreateHttpClient from script, through the real launcher, against a
// server in this process. Each scenario runs twice: with the worker task loop (asynchronous runs,
// outcomes posted back) and in an install without it (synchronous runs). Every callback checks
// through a native test module that it runs on the thread main started on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "harness.h"
#include "script_helpers.h"
#include "test_http_server.h"

using e2e::Install;
using e2e::RunResult;

namespace {

// Replaces every occurrence, resuming the search after the inserted text so that a `to` containing
// `from` is not replaced again.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Steps run one after another; each calls next() when its outcome arrived.
const char kSteps[] = R"JS(
scriptThread = threadId();
const app = k.GetApp();
const base = "http://127.0.0.1:@PORT@";
const refused = "http://127.0.0.1:@REFUSED@/echo";
const dir = "@DIR@";
const steps = [];
let finished = false;
// Each step starts from the loop, not from inside the previous outcome: synchronous outcomes
// would otherwise nest every step in the one before it.
function next() {
  os.setTimeout(function () {
    const s = steps.shift();
    if (!s) { finished = true; app.Quit(0); return; }
    s();
  }, 0);
}
// A request whose time-outs only a hang reaches: a loaded machine may take longer than the default
// second.
function request(url, method) {
  const r = new k.HttpRequest(url, method);
  r.SetTimeout(60000, 60000, 60000);
  return r;
}
function one(label, url, method, setup, show) {
  steps.push(function () {
    const r = request(url, method);
    r.onResp = function (op, st, body) { onThread(label); out(label, "resp", op, st, show ? show(body) : body.length); next(); };
    r.onError = function (op, err) { onThread(label); out(label, "error", op, err); next(); };
    if (setup) setup(r);
    r.Execute();
  });
}
const firstLine = (b) => b.split("\n")[0];
)JS";

// Main's tail: the loop runs next()'s timers, and with them every step, until the last step sets
// finished and quits.
const char kMain[] = R"JS(
if (!finished) app.Run(0);
return 0;
)JS";

// The parameter picks the mode. true runs with the worker task loop; false runs in an install
// without libjobwheel.so, where requests complete synchronously.
class HttpScripts : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ASSERT_TRUE(server.Start()); }

  // Runs `steps` (script text adding to `steps`); `async` tells the script which mode it is in.
  RunResult Run(const std::string& steps, Install& inst) {
    // Fills in the server's port, a port nobody listens on, and the install's work folder.
    std::string body = Replace(kSteps, "@PORT@", std::to_string(server.port()));
    body = Replace(body, "@REFUSED@", std::to_string(testhttp::UnusedPort()));
    body = Replace(body, "@DIR@", inst.work());
    body += "const ASYNC = " + std::string(GetParam() ? "true" : "false") + ";\n";
    // The steps are queued first, next() then schedules the first one, and kMain runs the loop
    // that carries them out.
    body += steps + "\nnext();\n" + kMain;
    e2e::WriteFile(inst.work() + "/main.js", e2e::MainScript(body, scripttest::ThreadPrelude()));
    return inst.Run({inst.work()});
  }

  std::set<std::string> Without() const {
    if (GetParam()) return {};
    return {"libjobwheel.so"};
  }

  // A callback that ran on another thread shows up as "WRONG THREAD" in the output.
  static void ExpectOnScriptThread(const RunResult& r) { EXPECT_EQ(r.Count("WRONG THREAD"), 0) << r.err; }

  testhttp::Server server;
};

// Only the lower-case method "get" sends a GET; "GET", "" and a missing method all post. Error 5
// is the time-out and error 2 the refused connection. onResp gets this as undefined, or as the
// cbHandler object when one is set. An exception thrown in onResp is reported once, and the next
// step still runs. A finished download answers with an empty body and progress states from 0 to 2.
// A cancel from onProg ends in error 7 and leaves no file.
TEST_P(HttpScripts, RequestsAndTheirOutcomes) {
  Install inst(Without());
  RunResult r = Run(R"JS(
one("headers", base + "/echo", "get", function (r) {
  r.SetHeader("X-B", "1"); r.SetHeader("X-a", "2"); r.SetHeader("X-B", "3"); r.SetOpaque(11);
  r.cbHandler = { tag: "H" };
  r.onResp = function (op, st, body) {
    onThread("headers");
    out("headers", op, st, this.tag, body.split("\n").filter((l) => l.startsWith("h:x-")).join(","));
    next();
  };
});
one("m-get", base + "/echo", "get", null, firstLine);
one("m-GET", base + "/echo", "GET", null, firstLine);
one("m-empty", base + "/echo", "", null, firstLine);
one("m-missing", base + "/echo", undefined, null, firstLine);
one("status", base + "/status/404", "get", null, (b) => b);
one("redirect", base + "/redirect", "get", null, firstLine);
one("timeout", base + "/slow", "get", (r) => r.SetTimeout(60000, 60000, 300));
one("refused", refused, "get");
one("this", base + "/status/200", "get", function (r) {
  r.onResp = function () { out("this", this === undefined); next(); };
});
one("throws", base + "/status/200", "get", function (r) {
  r.onResp = function () { next(); throw new Error("boom in onResp"); };
});
steps.push(function () {
  const r = request(base + "/bytes/300000", "get");
  const states = [];
  r.SetOpaque(3);
  r.onProg = function (op, st, a, b) {
    onThread("prog");
    if (op !== 3 || typeof a !== "bigint" || typeof b !== "bigint") out("bad progress arguments");
    states.push(st);
    return true;
  };
  r.onResp = function (op, st, body) {
    onThread("download");
    out("download", st, JSON.stringify(body), states[0], states[states.length - 1], states.length >= 2);
    next();
  };
  out("download started", r.DownloadFile(dir + "/dl.bin"));
});
steps.push(function () {
  const r = request(base + "/hold/5000000", "get");
  let stopped = false;
  r.onProg = function (op, st) {
    if (st === 1 && !stopped) { stopped = true; r.Cancel(); out("cancel returned"); return false; }
    return true;
  };
  r.onResp = function () { out("cancel resp"); next(); };
  r.onError = function (op, err) { onThread("cancel"); out("cancel error", err); next(); };
  r.DownloadFile(dir + "/cancelled.bin");
});
)JS",
                    inst);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectOnScriptThread(r);
  std::vector<std::string> expected = {
      "headers 11 200 H h:x-b=3,h:x-a=2",  // last value wins; byte-wise key order ('B' < 'a')
      "m-get resp 0 200 method=GET",
      "m-GET resp 0 200 method=POST",
      "m-empty resp 0 200 method=POST",
      "m-missing resp 0 200 method=POST",
      "status resp 0 404 status 404",
      "redirect resp 0 200 method=GET",
      "timeout error 0 5",
      "refused error 0 2",
      "this true",
      "download started 1",
      "download 200 \"\" 0 2 true",
      "cancel returned",
      "cancel error 7",
  };
  std::vector<std::string> got = scripttest::Results(r);
  if (!GetParam()) {
    // Synchronously the outcome arrives inside DownloadFile, before its return value is printed.
    auto started = std::find(expected.begin(), expected.end(), "download started 1");
    std::iter_swap(started, started + 1);
  }
  EXPECT_EQ(got, expected) << r.err;
  EXPECT_EQ(r.Count("boom in onResp"), 1) << r.err;
  EXPECT_EQ(e2e::ReadFile(inst.work() + "/dl.bin").size(), 300000u);
  EXPECT_FALSE(std::ifstream(inst.work() + "/cancelled.bin").good());
}

TEST_P(HttpScripts, BusyRequestIsRefusedWhileItRuns) {
  Install inst(Without());
  RunResult r = Run(R"JS(
steps.push(function () {
  const r = request(base + "/status/200", "get");
  let pending = 2;
  r.onResp = function (op, st) { onThread("busy"); out("resp", st); if (--pending === 0) next(); };
  out("first", r.Execute());
  const second = r.Execute();
  out("second", second);
  if (!second && --pending === 0) next();
});
)JS",
                    inst);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectOnScriptThread(r);
  // With the task loop, the second Execute, made while the first runs, is refused with 0 and one
  // outcome arrives. Synchronously, each Execute has finished, outcome included, before it
  // returns, so both succeed and two outcomes print.
  std::vector<std::string> expected = GetParam()
                                          ? std::vector<std::string>{"first 1", "second 0", "resp 200"}
                                          : std::vector<std::string>{"resp 200", "first 1", "resp 200", "second 1"};
  EXPECT_EQ(scripttest::Results(r), expected) << r.err;
}

TEST_P(HttpScripts, CancelWhileTheRequestRuns) {
  if (!GetParam()) GTEST_SKIP() << "a synchronous run has ended before any timer can cancel it";
  Install inst(Without());
  RunResult r = Run(R"JS(
steps.push(function () {
  const r = request(base + "/slow", "get");
  r.SetTimeout(60000, 60000, 60000);  // a hang: the cancel ends it
  r.onResp = function () { out("resp"); next(); };
  r.onError = function (op, err) { onThread("cancel"); out("error", err); next(); };
  out("started", r.Execute());
  os.setTimeout(function () {
    // returns once the worker has ended the transfer; a second one has nothing to wait for
    r.Cancel(); out("cancel returned");
    r.Cancel(); out("again returned");
  }, 100);
});
)JS",
                    inst);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectOnScriptThread(r);
  EXPECT_EQ(scripttest::Results(r),
            (std::vector<std::string>{"started 1", "cancel returned", "again returned", "error 7"}))
      << r.err;
}

TEST_P(HttpScripts, RunsAgainFromItsOwnCallback) {
  Install inst(Without());
  RunResult r = Run(R"JS(
steps.push(function () {
  const r = request(base + "/status/200", "get");
  let count = 0;
  r.onResp = function (op, st) {
    out("outcome", ++count, st);
    if (count < 3) out("again", r.Execute()); else next();
  };
  r.Execute();
});
)JS",
                    inst);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // With the task loop, each outcome arrives after Execute returned, so "again 1" follows it.
  // Synchronously, an Execute inside onResp delivers the next outcome before returning, so the
  // outcomes nest and both "again" lines print as the calls unwind.
  std::vector<std::string> expected =
      GetParam() ? std::vector<std::string>{"outcome 1 200", "again 1", "outcome 2 200", "again 1", "outcome 3 200"}
                 : std::vector<std::string>{"outcome 1 200", "outcome 2 200", "outcome 3 200", "again 1", "again 1"};
  EXPECT_EQ(scripttest::Results(r), expected) << r.err;
}

// Sixteen requests in flight, each started again from its own outcome: every outcome reaches
// its callback once, on the script thread, however the outcomes' wake-ups of that thread are
// bunched together.
TEST_P(HttpScripts, ManyInFlightEachOutcomeArrivesOnce) {
  Install inst(Without());
  // 16 requests each run 4 times. Only the last outcome sees total 16 * 4 = 64 with every count at
  // 4, so the line prints once.
  RunResult r = Run(R"JS(
steps.push(function () {
  const runs = 4, counts = [];
  let total = 0;
  for (let i = 0; i < 16; i++) {
    const r = request(base + "/status/200", "get");
    counts.push(0);
    r.onResp = function (op, st) {
      onThread("resp");
      counts[i]++;
      total++;
      if (counts[i] < runs) r.Execute();
      else if (total === 16 * runs) { out("outcomes", total, counts.every((c) => c === runs)); next(); }
    };
    r.onError = function (op, err) { out("error", i, err); };
    r.Execute();
  }
});
)JS",
                    inst);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectOnScriptThread(r);
  EXPECT_EQ(scripttest::Results(r), (std::vector<std::string>{"outcomes 64 true"})) << r.err;
}

TEST_P(HttpScripts, ClientDrivenDirectly) {
  Install inst(Without());
  RunResult r = Run(R"JS(
steps.push(function () {
  const c = k.CreateHttpClient();
  const s = new k.SStringA("");
  out("request", c.Request(s, base + "/echo", 0, null, null), c.GetHttpCode(), firstLine(s.c_str()));
  out("download", c.DownloadFile(base + "/bytes/1000", dir + "/c.bin"), c.GetErrorCode());
  out("failed", c.Request(s, refused, 1, null, null), c.GetErrorCode(), c.GetHttpCode());
  const req = new k.HttpRequest(base + "/x", "get");
  c.SetDownloadCallback(req);
  c.SetDownloadCallback(null);
  try { c.SetDownloadCallback({}); out("plain object accepted"); } catch (e) { out("plain object refused", e instanceof TypeError); }
  c.Release();
  next();
});
)JS",
                    inst);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Method 0 posts, as the echo shows. Method 1 on the refused address gives error 2 with HTTP
  // code 0. An HttpRequest is accepted as a download callback and null clears it, while a plain
  // object throws a TypeError.
  EXPECT_EQ(scripttest::Results(r), (std::vector<std::string>{"request 1 200 method=POST", "download 1 0",
                                                              "failed 0 2 0", "plain object refused true"}))
      << r.err;
  EXPECT_EQ(e2e::ReadFile(inst.work() + "/c.bin").size(), 1000u);
}

// A request that nothing refers to once it started, or only its own callback, still delivers its
// outcome after collections during the transfer: it stays reachable until its outcome has run.
TEST_P(HttpScripts, UnreferencedRequestStillDelivers) {
  Install inst(Without());
  // When std.gc() runs, a is reachable from nothing and b only from its own callback, yet both
  // deliver their outcomes.
  RunResult r = Run(R"JS(
steps.push(function () {
  let pending = 2;
  (function () {
    new k.HttpRequest(base + "/hold/100000", "get");  // never run: collected at once
    const a = request(base + "/status/201", "get");
    a.onResp = function (op, st) { onThread("a"); out("unreferenced", st); if (--pending === 0) next(); };
    a.Execute();
    const b = request(base + "/status/202", "get");
    b.onResp = function (op, st) { onThread("b"); out("self-referenced", st, b instanceof k.HttpRequest); if (--pending === 0) next(); };
    b.Execute();
  })();
  std.gc();
  // Keeping them alive leaves no trace that scripts can see.
  out("visible", Object.getOwnPropertyNames(k.HttpRequest.prototype).filter((n) => /^[0-9]+$/.test(n)).length);
});
)JS",
                    inst);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ExpectOnScriptThread(r);
  std::vector<std::string> expected{"visible 0", "unreferenced 201", "self-referenced 202 true"};
  // Synchronously, each outcome has already printed inside its Execute, before the "visible" line.
  if (!GetParam()) expected = {"unreferenced 201", "self-referenced 202 true", "visible 0"};
  EXPECT_EQ(scripttest::Results(r), expected) << r.err;
}

// The process ends cleanly, with main's code, with a transfer still running and an idle request
// that only its own callback refers to.
TEST_P(HttpScripts, ShutdownWithRequestsLeftBehind) {
  Install inst(Without());
  std::string body = Replace(R"JS(
scriptThread = threadId();
const idle = new k.HttpRequest("http://127.0.0.1:@PORT@/echo", "get");
idle.onResp = function () { out("idle", idle); };
if (ASYNC) {
  // A server that never answers and no time-out: only the application's end stops the transfer,
  // which has begun (its first progress report came) when the loop quits.
  const running = new k.HttpRequest("http://127.0.0.1:@PORT@/slow", "get");
  running.SetTimeout(60000, 0, 0);
  running.onError = function () { out("running called back"); };
  running.onProg = function () {
    k.GetApp().Quit(0);
    return true;
  };
  out("started", running.Execute());
  k.GetApp().Run(0);
}
return 5;
)JS",
                             "@PORT@", std::to_string(server.port()));
  // This test builds its own main instead of using Run, so it adds ASYNC here.
  body = "const ASYNC = " + std::string(GetParam() ? "true" : "false") + ";\n" + body;
  e2e::WriteFile(inst.work() + "/main.js", e2e::MainScript(body, scripttest::ThreadPrelude()));
  RunResult r = inst.Run({inst.work()});
  // The script returns 5 in either mode. No "called back" line means the transfer ended by the
  // application's exit never reached onError.
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(r.Count("called back"), 0) << r.err;
}

// Each test runs once per mode, named TaskLoop and Synchronous.
INSTANTIATE_TEST_SUITE_P(Modes, HttpScripts, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "TaskLoop" : "Synchronous"; });

}  // namespace
