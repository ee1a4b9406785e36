// The framework as scripts reach it through the real launcher.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using e2e::Install;
using e2e::MainScript;
using e2e::RunResult;
using e2e::WriteFile;

// A thread whose message loop was removed makes Run return -1 at once and log why, instead of
// blocking. The script's return value 7 becomes the exit code.
TEST(AppScript, RunWithoutMessageLoopReturnsAtOnce) {
  Install inst;
  WriteFile(inst.work() + "/main.js", MainScript("const a = k.GetApp();\n"
                                                 "k.log('removed ' + a.RemoveMsgLoop(0));\n"
                                                 "k.log('run ' + a.Run(0));\n"
                                                 "k.log('loop ' + a.GetMsgLoop(0));\n"
                                                 "return 7;"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 7) << r.out << r.err;
  // RemoveMsgLoop reported 1 and GetMsgLoop 0 afterwards; each line must appear exactly once.
  EXPECT_EQ(r.Count("qjs[2] removed 1\n"), 1) << r.err;
  EXPECT_EQ(r.Count("qjs[2] run -1\n"), 1) << r.err;
  EXPECT_EQ(r.Count("qjs[2] loop 0\n"), 1) << r.err;
  EXPECT_EQ(r.Count("kuvo4[3] Run: the thread has no message loop\n"), 1) << r.err;
}

}  // namespace
