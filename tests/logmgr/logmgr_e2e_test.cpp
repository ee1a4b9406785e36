// Log managers made and configured by scripts, through the real launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "harness.h"

using e2e::Install;
using e2e::MainScript;
using e2e::ReadFile;
using e2e::RunResult;
using e2e::WriteFile;

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Files(const std::string& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string AllText(const std::string& dir) {
  std::string all;
  for (const std::string& f : Files(dir)) all += ReadFile(dir + "/" + f);
  return all;
}

// Starts a manager writing into <work>/logs with `settings`, hands it to the application and runs
// `body`; then takes it back and stops it.
std::string WithManager(const std::string& settings, const std::string& body) {
  return "const app = k.GetApp();\n"
         "const mgr = k.CreateLogMgr();\n"
         "if (!mgr) return 90;\n"
         "if (!mgr.configFromString('name = app\\npath = ' + workDir + '/logs\\n' + " +
         settings + ")) return 91;\n" + body +
         "\napp.SetLogManager(null);\n"
         "mgr.stop();\n"
         "mgr.Release();\n"
         "return 0;\n";
}

TEST(LogManagerScript, LevelsFilterRecordsAndDisplayEchoesThem) {
  Install inst;
  WriteFile(inst.work() + "/main.js",
            MainScript(WithManager("'level = warn\\ndisplay = 1\\n'",
                                   "if (!mgr.start()) return 92;\n"
                                   "app.SetLogManager(mgr);\n"
                                   "if (app.GetLogManager() === 0) return 93;\n"
                                   "for (let level = 0; level <= 5; level++) k.log2('level-' + level, level);\n"
                                   "mgr.setLoggerLevel(0);\n"
                                   "k.log2('verbose-now', 0);\n"
                                   "mgr.enableLogger(0);\n"
                                   "k.log2('while-disabled', 5);\n"
                                   "if (mgr.isLoggerEnable() !== 0) return 94;\n")));
  RunResult r = inst.Run({inst.work()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string logged = AllText(inst.work() + "/logs");
  for (int level = 0; level <= 5; ++level) {
    bool expect = level >= 3;
    EXPECT_EQ(logged.find("[qjs] level-" + std::to_string(level)) != std::string::npos, expect) << level;
    // Display: accepted records on standard output; the rest go to the framework's own output.
    EXPECT_EQ(r.out.find("[qjs] level-" + std::to_string(level)) != std::string::npos, expect) << level;
    EXPECT_EQ(r.err.find("qjs[" + std::to_string(level) + "] level-" + std::to_string(level)) != std::string::npos,
              !expect)
        << level;
  }
  EXPECT_NE(logged.find("verbose-now"), std::string::npos);
  EXPECT_EQ(logged.find("while-disabled"), std::string::npos);
}

// What a script leaves open when `main` returns is finished by the exit: files it never closed
// (one held by a global, one only by an unreachable cycle) keep what was written, and the last
// record reaches the log manager it left running.
TEST(LogManagerScript, ExitFinishesWhatTheScriptLeftOpen) {
  Install inst;
  WriteFile(inst.work() + "/main.js",
            MainScript("const app = k.GetApp();\n"
                       "const mgr = k.CreateLogMgr();\n"
                       "if (!mgr || !mgr.configFromString('name = app\\npath = ' + workDir + '/logs\\n')) return 90;\n"
                       "if (!mgr.start()) return 91;\n"
                       "app.SetLogManager(mgr);\n"
                       "globalThis.kept = { mgr, file: std.open(workDir + '/global.txt', 'w') };\n"
                       "kept.file.puts('held by a global');\n"
                       "(() => {\n"
                       "  const cycle = { file: std.open(workDir + '/cycle.txt', 'w') };\n"
                       "  cycle.self = cycle;\n"
                       "  cycle.file.puts('held by a cycle');\n"
                       "})();\n"
                       "k.log('the last record');\n"
                       "return 0;\n"));
  RunResult r = inst.Run({inst.work()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(inst.work() + "/global.txt"), "held by a global");
  EXPECT_EQ(ReadFile(inst.work() + "/cycle.txt"), "held by a cycle");
  EXPECT_NE(AllText(inst.work() + "/logs").find("[qjs] the last record"), std::string::npos) << r.err;
}

// Files named by the script, rotated by size; records of another thread, and the thread of every
// callback, seen through the debug log echo.
TEST(LogManagerScript, ScriptNamesRotatedFilesOnItsOwnThread) {
  Install inst;
  WriteFile(inst.work() + "/worker.js",
            "import * as os from 'os';\n"
            "const parent = os.Worker.parent;\n"
            "parent.onmessage = () => {\n"
            "  for (let i = 0; i < 6; i++) print('worker-record-' + i + '-' + 'w'.repeat(60));\n"
            "  parent.postMessage({done: true});\n"
            "};\n");
  WriteFile(
      inst.work() + "/main.js",
      MainScript(WithManager(
          "'limitsize = 300\\nlevel = info\\n'",
          "const builder = new k.JsLogFileBuilder();\n"
          "const asked = [];\n"
          "builder.cbHandler = {prefix: 'script'};\n"
          "builder.onBuildOutputFile = function (name, pid, index) {\n"
          "  asked.push(index);\n"
          "  return this.prefix + '-' + name + '-' + index + '.txt';\n"
          "};\n"
          "mgr.setOutputFileBuilder(builder);\n"
          "if (!mgr.start()) return 92;\n"
          "app.SetLogManager(mgr);\n"
          "let n = 0;\n"
          "const burst = () => { for (let i = 0; i < 3; i++) k.log('main-record-' + n++ + '-' + 'm'.repeat(60)); };\n"
          "burst();\n"
          "const w = new os.Worker(workDir + '/worker.js');\n"
          "w.onmessage = () => {\n"
          "  w.onmessage = null;\n"
          "  os.setTimeout(() => { burst(); os.setTimeout(() => { burst(); app.Quit(0); }, 20); }, 20);\n"
          "};\n"
          "os.setTimeout(() => w.postMessage({go: true}), 20);\n"
          "app.Run(0);\n"
          "k.log2('asked ' + asked.join(','), 4);\n")));
  RunResult r = inst.Run({inst.work()}, {{"QUICKJS_DEBUG_ADDRESS", "127.0.0.1:1"}});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string dir = inst.work() + "/logs";
  std::vector<std::string> files = Files(dir);
  std::string logged = AllText(dir);
  // Every record is written once.
  for (int i = 0; i < 9; ++i) EXPECT_NE(logged.find("main-record-" + std::to_string(i) + "-"), std::string::npos) << i;
  for (int i = 0; i < 6; ++i)
    EXPECT_NE(logged.find("worker-record-" + std::to_string(i) + "-"), std::string::npos) << i;
  for (const std::string& f : files) EXPECT_LE(ReadFile(dir + "/" + f).size(), 300u) << f;
  // The first files and the files started after the loop ran were named by the script.
  std::set<std::string> names(files.begin(), files.end());
  EXPECT_TRUE(names.count("script-app-0.txt"));
  EXPECT_TRUE(names.count("script-app-1.txt"));
  int scripted = 0;
  for (const std::string& f : files) scripted += f.rfind("script-app-", 0) == 0;
  EXPECT_GT(scripted, 2) << "no file was named ahead from the message loop";
  EXPECT_GT(files.size(), 4u);

  // Thread ids from the echo: the worker's records come from another thread, and the callback
  // (whose calls the script logged) only ran on the script thread.
  std::smatch m;
  std::regex mainLine("tid=(\\d+),qjs,main-record-0-"), workerLine("tid=(\\d+),qjs,worker-record-0-"),
      askedLine("tid=(\\d+),qjs,asked ([0-9,]+)");
  ASSERT_TRUE(std::regex_search(r.out, m, mainLine)) << r.out;
  std::string mainTid = m[1];
  ASSERT_TRUE(std::regex_search(r.out, m, workerLine)) << r.out;
  EXPECT_NE(m[1], mainTid);
  ASSERT_TRUE(std::regex_search(r.out, m, askedLine)) << r.out;
  EXPECT_EQ(m[1], mainTid);
  EXPECT_EQ(std::string(m[2]).rfind("0,1,", 0), 0u) << m[2];
}

// Errors that the engine reports on its own (a throwing timer callback) and rejected promise jobs
// reach the manager's file like every other script record, once each, and not the plain output.
TEST(LogManagerScript, ErrorsOfTimersAndJobsReachTheFile) {
  Install inst;
  WriteFile(inst.work() + "/main.js",
            MainScript(WithManager("''",
                                   "if (!mgr.start()) return 92;\n"
                                   "app.SetLogManager(mgr);\n"
                                   "os.setTimeout(() => { throw new Error('timer threw'); }, 0);\n"
                                   "Promise.resolve().then(() => { throw new Error('job threw'); });\n"
                                   "os.setTimeout(() => app.Quit(0), 30);\n"
                                   "app.Run(0);\n")));
  RunResult r = inst.Run({inst.work()});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::string logged = AllText(inst.work() + "/logs");
  for (const std::string msg : {"Error: timer threw", "Error: job threw"}) {
    SCOPED_TRACE(msg);
    size_t at = logged.find("[qjs] " + msg);
    ASSERT_NE(at, std::string::npos) << logged;
    EXPECT_EQ(logged.find(msg, at + 6 + msg.size()), std::string::npos) << logged;
    EXPECT_EQ(r.Count(msg), 0) << r.out << r.err;
  }
}

// A script may end with its managers installed, the log manager running with a builder and a name
// request still queued: the process ends cleanly with main's code.
TEST(LogManagerScript, LeftRunningAtExit) {
  Install inst;
  WriteFile(inst.work() + "/main.js",
            MainScript("const app = k.GetApp();\n"
                       "const mgr = k.CreateLogMgr();\n"
                       "mgr.configFromString('name = left\\npath = ' + workDir + '/logs\\nlimitsize = 100\\n');\n"
                       "const builder = new k.JsLogFileBuilder();\n"
                       "builder.onBuildOutputFile = (name, pid, index) => name + '-' + index + '.txt';\n"
                       "mgr.setOutputFileBuilder(builder);\n"
                       "mgr.start();\n"
                       "app.SetLogManager(mgr);\n"
                       "for (let i = 0; i < 4; i++) k.log('record ' + i + ' ' + 'z'.repeat(60));\n"
                       "const tm = k.CreateTranslatorMgr();\n"
                       "app.SetTranslator(tm);\n"
                       // The creation references go back; the application keeps its own.
                       "mgr.Release();\n"
                       "tm.Release();\n"
                       "return 5;"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 5) << r.out << r.err;
  std::string logged = AllText(inst.work() + "/logs");
  for (int i = 0; i < 4; ++i) EXPECT_NE(logged.find("record " + std::to_string(i)), std::string::npos) << i;
  EXPECT_FALSE(ReadFile(inst.work() + "/logs/left-0.txt").empty());
}

}  // namespace
