// Script runtime end to end: script output, the debug log echo, the engine served by the message
// loop (timers, promises, workers) and the module functions of "kuvo4".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "harness.h"

using e2e::Install;
using e2e::MainScript;
using e2e::RunResult;
using e2e::WriteFile;

namespace {

// Runs `body` as main in a fresh install; `prelude` goes before it at module level.
RunResult RunMain(const std::string& body, const std::map<std::string, std::string>& env = {},
                  const std::string& prelude = "") {
  // Each call gets its own install, so cases run in a loop share no files or output; the launcher
  // gets the work folder as its only argument.
  Install inst;
  WriteFile(inst.work() + "/main.js", MainScript(body, prelude));
  return inst.Run({inst.work()}, env);
}

// Picks the stderr lines with the "qjs[2] " prefix, which log, print and console.log produce in
// these tests; other levels, such as "qjs[3] ", are read with RunResult::Lines and their own
// prefix.
std::vector<std::string> Records(const RunResult& r) { return RunResult::Lines(r.err, "qjs[2] "); }

TEST(ScriptOutput, LongTextIsSplitIntoPiecesOf1024Characters) {
  struct Case {
    const char* name;
    const char* expr;  // the printed text
    std::vector<std::string> records;
  };
  const std::string a1024(1024, 'a');
  // 1024 characters but 2048 bytes in UTF-8; the last case still expects a single record, so the
  // split counts characters and not bytes.
  const std::string e1024 = [] {
    std::string s;
    for (int i = 0; i < 1024; i++) s += "\xC3\xA9";  // U+00E9: two bytes each
    return s;
  }();
  // The first piece keeps the plain prefix and each later one begins with "--continue": 1025
  // characters give 1024 and then a piece holding the last 'a', and 3000 give 1024 + 1024 + 952.
  const Case cases[] = {
      {"1024 through log", "log('a'.repeat(1024))", {"qjs[2] " + a1024}},
      {"1025 through print", "print('a'.repeat(1025))", {"qjs[2] " + a1024, "qjs[2] --continuea"}},
      {"3000 through console.log",
       "console.log('a'.repeat(1024) + 'b'.repeat(1024) + 'c'.repeat(952))",
       {"qjs[2] " + a1024, "qjs[2] --continue" + std::string(1024, 'b'), "qjs[2] --continue" + std::string(952, 'c')}},
      {"1024 two-byte characters", "log('\\u00e9'.repeat(1024))", {"qjs[2] " + e1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunMain(std::string("const {log} = k; ") + c.expr + "; return 0;");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Records(r), c.records);
  }
}

TEST(ScriptOutput, LogAndLog2Arguments) {
  // Non-string texts each give an empty record and the script goes on. The second argument of log2
  // is the level shown in the prefix: 4 gives "qjs[4] ", 3 gives "qjs[3] ".
  RunResult r = RunMain(
      "k.log(123); k.log(); k.log({}); k.log2(123, 4); k.log2('x'.repeat(3000), 4); k.log2('warn', 3);"
      "k.log('after'); return 0;");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Texts that are not strings give empty records; nothing crashes.
  EXPECT_EQ(Records(r), (std::vector<std::string>{"qjs[2] ", "qjs[2] ", "qjs[2] ", "qjs[2] after"}));
  // Unlike log, log2 keeps a 3000-character text in one record, with no "--continue" pieces.
  EXPECT_EQ(RunResult::Lines(r.err, "qjs[4] "),
            (std::vector<std::string>{"qjs[4] ", "qjs[4] " + std::string(3000, 'x')}));
  EXPECT_EQ(RunResult::Lines(r.err, "qjs[3] "), (std::vector<std::string>{"qjs[3] warn"}));
}

TEST(ScriptOutput, DebugAddressEchoesEveryRecord) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool echoed;
  };
  const Case cases[] = {
      {"set", {{"QUICKJS_DEBUG_ADDRESS", "127.0.0.1:9229"}}, true},
      {"set but empty", {{"QUICKJS_DEBUG_ADDRESS", ""}}, false},
      {"unset", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = RunMain("k.log2('hello', 2); k.log('plain'); return 0;", c.env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // An echoed line is "tid=<number>,qjs," and the text, then a tag ("Slog2" for log2,
    // "kuvo4js_printer" for log), then a source position ending in ":<number>".
    std::regex slog2(R"(^tid=\d+,qjs,hello Slog2 kuvo4js/exports/exp_globals:\d+$)");
    std::regex printer(R"(^tid=\d+,qjs,plain kuvo4js_printer kuvo4js/exports/exp_globals:\d+$)");
    int hello = 0, plain = 0;
    for (const auto& line : RunResult::Lines(r.out, "tid=")) {
      hello += std::regex_match(line, slog2);
      plain += std::regex_match(line, printer);
    }
    // Each record is echoed once; when echoed, it no longer reaches stderr, as the check below
    // requires.
    EXPECT_EQ(hello, c.echoed ? 1 : 0) << r.out;
    EXPECT_EQ(plain, c.echoed ? 1 : 0) << r.out;
    // Without the echo, the records go to the framework log's default place.
    EXPECT_EQ(r.Count("qjs[2] hello\n"), c.echoed ? 0 : 1) << r.err;
  }
}

TEST(MessageLoop, TimersAndPromisesRunInsideTheLoop) {
  // The promise job queued at top level runs before the 30 ms timer; inside the timer, the job
  // from Promise.resolve(1).then runs after the callback returns and before the zero-delay timer,
  // giving "first job,timer,then,second". app.Quit(7) makes app.Run return 7, which main returns
  // as the exit code.
  RunResult r = RunMain(
      "const app = k.GetApp();\n"
      "const order = [];\n"
      "os.setTimeout(() => {\n"
      "  order.push('timer');\n"
      "  Promise.resolve(1).then(() => order.push('then'));\n"
      "  os.setTimeout(() => { order.push('second'); k.log(order.join(',')); app.Quit(7); }, 0);\n"
      "}, 30);\n"
      "Promise.resolve().then(() => order.push('first job'));\n"
      "const code = app.Run(0n);\n"
      "k.log('run returned ' + code);\n"
      "return code;");
  EXPECT_EQ(r.exitCode, 7) << r.err;
  EXPECT_EQ(Records(r), (std::vector<std::string>{"qjs[2] first job,timer,then,second", "qjs[2] run returned 7"}));
}

// Errors of code that the loop runs (a timer callback, a promise job, an async callback) reach the
// framework log as "qjs" records, once each, and the loop goes on.
TEST(MessageLoop, ErrorsOfTimersAndJobsAreLoggedOnceAndTheLoopGoesOn) {
  struct Case {
    const char* name;
    const char* code;
    const char* record;  // the first line of the record
  };
  const Case cases[] = {
      {"timer callback", "os.setTimeout(() => { throw new Error('timer threw'); }, 0);", "qjs[2] Error: timer threw"},
      {"promise job", "os.setTimeout(() => Promise.resolve(1).then(() => { throw new RangeError('job threw'); }), 0);",
       "qjs[2] RangeError: job threw"},
      {"async timer callback", "os.setTimeout(async () => { await 0; throw new TypeError('async threw'); }, 0);",
       "qjs[2] TypeError: async threw"},
      {"thrown string", "os.setTimeout(() => { throw 'plain text'; }, 0);", "qjs[2] plain text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The failing code runs at delay 0 and the quit at 30 ms, so exit code 9 shows the loop kept
    // running after the error.
    RunResult r = RunMain(std::string("const app = k.GetApp();\n") + c.code +
                          "\nos.setTimeout(() => app.Quit(9), 30);\n"
                          "return app.Run(0);");
    EXPECT_EQ(r.exitCode, 9) << r.err;
    // The message is the record without its prefix, e.g. "qjs[2] RangeError: job threw" gives
    // "RangeError: job threw"; it must appear once in the whole run. A thrown string is written as
    // it is, with no error name.
    const std::string message = std::string(c.record).substr(std::string(c.record).find(' ') + 1);
    EXPECT_EQ(r.Count(message), 1) << r.out << r.err;
    EXPECT_EQ(RunResult::Lines(r.err, c.record).size(), 1u) << r.err;
  }
}

TEST(MessageLoop, UnhandledRejectionIsWrittenOnce) {
  // The first rejection has no handler; the second promise gets its catch before reject runs, so
  // only "nobody listens" may be reported, and only once, though the loop keeps running until the
  // zero-delay quit.
  RunResult r = RunMain(
      "const app = k.GetApp();\n"
      "Promise.reject(new Error('nobody listens'));\n"
      "let reject;\n"
      "new Promise((res, rej) => { reject = rej; }).catch(() => {});\n"
      "reject(new Error('handled'));\n"
      "os.setTimeout(() => app.Quit(0), 0);\n"
      "return app.Run(0);");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Count("nobody listens"), 1) << r.err;
  EXPECT_EQ(r.Count("handled"), 0) << r.err;
}

TEST(MessageLoop, WorkerRoundTrip) {
  Install inst;
  // The worker takes the parent port from os.Worker.parent, answers one message with twice its x
  // and clears its handler, as main does after the echo; 21 comes back as 42, the exit code.
  WriteFile(inst.work() + "/worker.js",
            "import * as os from 'os';\n"
            "const parent = os.Worker.parent;\n"
            "parent.onmessage = (e) => {\n"
            "  print('worker got ' + e.data.x);\n"
            "  parent.postMessage({ echo: e.data.x * 2 });\n"
            "  parent.onmessage = null;\n"
            "};\n");
  WriteFile(
      inst.work() + "/main.js",
      MainScript("const app = k.GetApp();\n"
                 "const w = new os.Worker('./worker.js');\n"
                 "w.onmessage = (e) => { k.log('echo ' + e.data.echo); w.onmessage = null; app.Quit(e.data.echo); };\n"
                 "w.postMessage({ x: 21 });\n"
                 "return app.Run(0);"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 42) << r.err;
  EXPECT_EQ(r.Count("qjs[2] worker got 21\n"), 1) << r.err;
  EXPECT_EQ(r.Count("qjs[2] echo 42\n"), 1) << r.err;
}

// A closure over a local of a suspended async function, kept elsewhere, keeps the function's frame
// alive through collections: the frame is reachable otherwise only through a cycle of its own
// (frame -> inbox -> waiting resolver -> frame).
TEST(MessageLoop, ClosuresKeepSuspendedAsyncFramesAliveThroughCollections) {
  // Each pass makes an inbox, keeps in held only an object whose report closure pushes into it,
  // and suspends on outcome.next(). Each timer runs std.gc() first, then calls every report not
  // called yet, handing "done i" to the waiting resolver and resuming the frame. A frame lost to
  // std.gc() would lose its record and the Quit(5).
  RunResult r = RunMain(
      "const app = k.GetApp();\n"
      "(async () => {\n"
      "  for (let i = 0; i < 3; i++) {\n"
      "    const outcome = inbox();\n"
      "    const c = {};\n"
      "    held.push(c);\n"
      "    c.report = () => outcome.push('done ' + i);\n"
      "    k.log(await outcome.next());\n"
      "  }\n"
      "  app.Quit(5);\n"
      "})();\n"
      "const fire = () => {\n"
      "  std.gc();\n"
      "  for (const c of held) if (c.report) { const f = c.report; c.report = null; f(); }\n"
      "};\n"
      "os.setTimeout(fire, 20); os.setTimeout(fire, 40); os.setTimeout(fire, 60);\n"
      "return app.Run(0);",
      {},
      "const held = [];\n"
      "function inbox() {\n"
      "  const items = [], waiters = [];\n"
      "  return {\n"
      "    push(x) { const w = waiters.shift(); if (w) w(x); else items.push(x); },\n"
      "    next() { return items.length ? Promise.resolve(items.shift()) : new Promise((r) => waiters.push(r)); },\n"
      "  };\n"
      "}\n");
  EXPECT_EQ(r.exitCode, 5) << r.err;
  EXPECT_EQ(Records(r), (std::vector<std::string>{"qjs[2] done 0", "qjs[2] done 1", "qjs[2] done 2"}));
}

TEST(Globals, SimpleFunctions) {
  // IsRunAsAdmin is expected to answer 1 exactly when this test runs with user id 0.
  const bool root = getuid() == 0;
  RunResult r = RunMain(
      "const out = [k.IsX64(), k.OsType(), typeof k.DebugBreak(1), JSON.stringify(k.PickFolder('title')),\n"
      "  JSON.stringify(k.PickFolder(5)), JSON.stringify(k.GetSpecialPath('ignored')), typeof k.GetActiveWindow(),\n"
      "  k.IsRunAsAdmin(), k.SMessageBox(0, 'box text', 'box caption', 0), typeof k.NotifySettingChange('x', 10),\n"
      "  typeof k.GetApp()];\n"
      "k.log(out.join('|')); return 0;");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // In order: 1, 2, undefined from DebugBreak, empty strings from PickFolder (string or number
  // title) and GetSpecialPath, a BigInt window, the admin flag, 1 from SMessageBox, undefined from
  // NotifySettingChange and an object app.
  EXPECT_EQ(Records(r), (std::vector<std::string>{std::string("qjs[2] 1|2|undefined|\"\"|\"\"|\"\"|bigint|") +
                                                  (root ? "1" : "0") + "|1|undefined|object"}));
  EXPECT_EQ(r.Count("MessageBox [box caption] box text\n"), 1) << r.err;
}

TEST(Globals, MkPath) {
  Install inst;
  const std::string base = inst.work() + "/base";
  // The base and a plain file in it exist before the script runs, so the 'file/sub' case meets
  // something that is not a folder.
  mkdir(base.c_str(), 0755);
  WriteFile(base + "/file", "x");
  struct Case {
    std::string call;
    int result;
    std::vector<std::string> folders;  // must exist afterwards, below the base
  };
  // Cases run in this order in one script and share the base: the first makes a, a/b and a/b/c,
  // the second finds them there and still answers 1, an empty path answers 1, repeated and
  // trailing slashes collapse, and a path through the file, a null path or an undefined base
  // answer 0.
  const Case cases[] = {
      {"k.MkPath('a\\\\b/c', B)", 1, {"a", "a/b", "a/b/c"}},
      {"k.MkPath('a\\\\b/c', B)", 1, {"a/b/c"}},
      {"k.MkPath('', B)", 1, {}},
      {"k.MkPath('//x//y//', B + '/')", 1, {"x", "x/y"}},
      {"k.MkPath('file/sub', B)", 0, {}},
      {"k.MkPath(null, B)", 0, {}},
      {"k.MkPath('q', undefined)", 0, {}},
  };
  std::string body = "const B = " + std::string("'") + base + "'; const r = [];\n";
  for (const Case& c : cases) body += "r.push(" + c.call + ");\n";
  body += "k.log(r.join(',')); return 0;";
  WriteFile(inst.work() + "/main.js", MainScript(body));
  RunResult r = inst.Run({inst.work()});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string expect = "qjs[2] ";
  for (size_t i = 0; i < std::size(cases); i++) expect += (i ? "," : "") + std::to_string(cases[i].result);
  EXPECT_EQ(Records(r), (std::vector<std::string>{expect}));
  for (const Case& c : cases)
    for (const auto& f : c.folders) {
      struct stat sb;
      EXPECT_TRUE(stat((base + "/" + f).c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) << f;
    }
}

// The program started again by RunAsAdmin, Fork and ShellExecute is the launcher itself, so its
// "arg" lines show the argument vector it received.
TEST(Globals, StartedProgramsGetTheirArgumentsAsGiven) {
  Install inst;
  // The folder name holds spaces and double quotes, so any splitting or unquoting on the way would
  // change the first argument the child reports.
  const std::string child = inst.work() + "/child \"dir\" x";
  mkdir(child.c_str(), 0755);
  WriteFile(child + "/child.js", MainScript("return 9;"));
  WriteFile(child + "/main.js", MainScript("return 8;"));
  // Double quotes in the path are escaped so it fits in a double-quoted JS string.
  std::string js = "const C = " + std::string("\"") + std::regex_replace(child, std::regex("\""), "\\\"") + "\";\n";
  WriteFile(inst.work() + "/main.js", MainScript(js + "const waited = k.RunAsAdmin(C, 'child.js', 1);\n"
                                                      "const alone = k.RunAsAdmin(C, '', 1);\n"
                                                      "k.log('waited=' + waited + ' alone=' + alone);\n"
                                                      "return 0;"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Each call returns its child's exit code here: 9 from child.js, and 8 from main.js when the
  // script name is empty, which also adds no second argument.
  EXPECT_EQ(r.Count("qjs[2] waited=9 alone=8\n"), 1) << r.err;
  // Each child saw the folder as one argument, quotes included, and nothing more.
  EXPECT_EQ(r.Count("arg 1=" + child + "\n"), 2) << r.out;
  EXPECT_EQ(r.Count("arg 2=child.js\n"), 1) << r.out;
  EXPECT_EQ(r.Count("arg 3="), 0) << r.out;
}

TEST(Globals, ForkAndShellExecuteNeverGoThroughAShell) {
  Install inst;
  const std::string child = inst.work() + "/kid";
  mkdir(child.c_str(), 0755);
  WriteFile(child + "/main.js", MainScript("return 0;"));
  const std::string marker = inst.work() + "/injected";
  // The quoted folder in the command line of Fork becomes one argument and ";", "touch" and the
  // marker path follow as separate ones; the parameters of ShellExecute split alike, so "$(touch"
  // is its second argument.
  WriteFile(inst.work() + "/main.js",
            MainScript("const K = '" + child + "', M = '" + marker +
                       "';\n"
                       "const f = k.Fork('\"' + K + '\" main.js ; touch ' + M);\n"
                       "const s = k.ShellExecute(0, 'open', '" +
                       inst.exe() +
                       "', '\"' + K + '\" $(touch ' + M + ')', '', 1);\n"
                       "const bad = k.ShellExecute(0, 'open', '/no/such/program', '', null, 1);\n"
                       "k.log('fork=' + (f > 32) + ' shell=' + (s > 32) + ' missing=' + bad);\n"
                       "return 0;"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Fork and ShellExecute give results above 32 here, and ShellExecute gives 2 for a missing
  // program.
  EXPECT_EQ(r.Count("qjs[2] fork=true shell=true missing=2\n"), 1) << r.err;
  // Shell syntax arrives as plain arguments.
  EXPECT_EQ(r.Count("arg 3=;\n"), 1) << r.out;
  EXPECT_EQ(r.Count("arg 4=touch\n"), 1) << r.out;
  EXPECT_EQ(r.Count("arg 2=$(touch\n"), 1) << r.out;
  // No shell ran either command line, so the marker file was never made.
  EXPECT_NE(access(marker.c_str(), F_OK), 0);
}

}  // namespace
