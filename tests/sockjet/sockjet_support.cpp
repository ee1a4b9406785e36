/*
 * Builds a start script for a run of the launcher and reads back what the run printed. RunScript
 * and RunScriptWithin share RunMain, which joins the fixed prelude, the test's own prelude and the
 * body wrapped as globalThis.main. RunMain replaces @NAME@ texts across all of it and writes the
 * result as main.js into the install's work folder before the run. The script reports through R,
 * and Results and ExpectResultsStartWith pick those lines out of standard error.
 */
#include "sockjet_support.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace wsjs {

namespace {

// finish acts only once, guarded by finished; fail reports and quits with 99, and the watchdog
// quits with 98 after 400000 ms. inbox gives a pushed value to the oldest waiting next() or else
// queues it. hold keeps values in a global array so the collector cannot free them during the
// test.
const char kPrelude[] = R"JS(import * as k from "kuvo4";
import * as os from "os";
import * as std from "std";
import * as ws from "@MODULE@";
const app = k.GetApp();
const R = (...a) => print("R " + a.join(" "));
let finished = false;
function finish(code) {
  if (finished) return;
  finished = true;
  os.clearTimeout(watchdog);
  app.Quit(code || 0);
}
function fail(why) { R("FAIL", why && why.stack ? why + " " + why.stack : why); finish(99); }
// Only a hang reaches it: a sanitizer build on a busy machine echoes 4 MiB messages slowly.
const watchdog = os.setTimeout(() => { R("FAIL timeout"); finished = true; app.Quit(98); }, 400000);
function inbox() {
  const items = [], waiters = [];
  return {
    push(x) { const w = waiters.shift(); if (w) w(x); else items.push(x); },
    next() { return items.length ? Promise.resolve(items.shift()) : new Promise((r) => waiters.push(r)); },
    get size() { return items.length; },
  };
}
const held = [];
function hold(v) { held.push(v); return v; }
const sleep = (ms) => new Promise((r) => os.setTimeout(r, ms));
)JS";

}  // namespace

std::string Subst(std::string text, const std::map<std::string, std::string>& vars) {
  for (const auto& kv : vars) {
    std::string key = "@" + kv.first + "@";
    // The search resumes after the inserted value, so a value that itself holds the key is not
    // replaced again: with vars {A: "@A@x"} the text "@A@" becomes "@A@x", the next search starts
    // at 4 and finds nothing.
    for (size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + kv.second.size()))
      text.replace(p, key.size(), kv.second);
  }
  return text;
}

namespace {

e2e::RunResult RunMain(const e2e::Install& inst, const std::string& body, const std::string& prelude,
                       const std::map<std::string, std::string>& vars, std::chrono::milliseconds limit) {
  std::map<std::string, std::string> all = vars;
  // Set after the copy, so a MODULE entry in vars is always overridden by the module's file in the
  // install.
  all["MODULE"] = inst.dir() + "/libsockjet.so";
  std::string script =
      Subst(std::string(kPrelude) + prelude + "\nglobalThis.main = function () {\n" + body + "\n};\n", all);
  e2e::WriteFile(inst.work() + "/main.js", script);
  return inst.Run({inst.work()}, {}, limit);
}

}  // namespace

e2e::RunResult RunScript(const e2e::Install& inst, const std::string& body, const std::string& prelude,
                         const std::map<std::string, std::string>& vars) {
  return RunMain(inst, body, prelude, vars, {});
}

e2e::RunResult RunScriptWithin(std::chrono::seconds limit, const e2e::Install& inst, const std::string& body,
                               const std::string& prelude, const std::map<std::string, std::string>& vars) {
  return RunMain(inst, body, prelude, vars, limit);
}

std::vector<std::string> Results(const e2e::RunResult& r) {
  std::vector<std::string> out;
  // Lines picks the lines with this prefix, and substr(9) drops its nine characters, so "qjs[2] R
  // ok 1" gives "ok 1".
  for (const std::string& line : e2e::RunResult::Lines(r.err, "qjs[2] R ")) out.push_back(line.substr(9));
  return out;
}

void ExpectResultsStartWith(const e2e::RunResult& r, const std::vector<std::string>& prefixes) {
  std::vector<std::string> got = Results(r);
  // ASSERT ends the check on a count mismatch, so the loop below never indexes past got.
  ASSERT_EQ(got.size(), prefixes.size()) << r.err;
  for (size_t i = 0; i < prefixes.size(); i++) EXPECT_EQ(got[i].substr(0, prefixes[i].size()), prefixes[i]) << got[i];
}

std::vector<std::string> ErrLines(const e2e::RunResult& r, const std::string& needle) {
  std::vector<std::string> out;
  for (const std::string& line : e2e::RunResult::Lines(r.err))
    if (line.find(needle) != std::string::npos) out.push_back(line);
  return out;
}

void ExpectClean(const e2e::RunResult& r) {
  EXPECT_EQ(r.Count("Sanitizer"), 0) << r.err;
  EXPECT_EQ(r.Count("runtime error:"), 0) << r.err;
  EXPECT_EQ(r.Count("R FAIL"), 0) << r.err;
}

// Binding to port 0 (the zeroed address leaves sin_port 0) lets the system choose a free port,
// which getsockname then reads back. The socket is closed, so nothing listens there. Returns -1 if
// socket, bind or getsockname fails.
int UnusedPort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

}  // namespace wsjs
