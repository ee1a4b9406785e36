// The C++ run time in the launcher's process: each library may carry a private copy of it, so
// native exceptions and dynamic types that cross library lines must still be recognised.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"

using e2e::Install;
using e2e::RunResult;

namespace {

std::string Js(const std::string& s) { return "\"" + s + "\""; }

// Thrown in the string library, passing through this module's function, turned into a script
// error by the binding code this module carries: the catch and the rethrow run in one copy.
TEST(Exceptions, CrossingLibrariesBecomeScriptErrors) {
  Install inst;
  e2e::WriteFile(inst.work() + "/main.js", e2e::MainScript(R"JS(
    const seen = [];
    const text = (fn) => { try { return "returned " + fn(); } catch (e) { return e.name + ": " + e.message; } };
    seen.push(text(() => probe.RepeatText(3)));
    // Twice, and with other throws between: the run times' exception state stays sound.
    for (let i = 0; i < 2; i++) {
      seen.push(text(() => probe.RepeatText(0x7fffffff)));
      seen.push(text(() => probe.ThrowText("boom " + i)));
    }
    seen.push(text(() => probe.RepeatText(2)));
    k.log("SEEN " + seen.join(" | "));
    return 0;
  )JS",
                                                           "import * as probe from " + Js(RUNTIME_PROBE) + ";\n"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Count("SEEN returned 3 | InternalError: out of memory | InternalError: native exception: boom 0"
                    " | InternalError: out of memory | InternalError: native exception: boom 1 | returned 2"),
            1)
      << r.err;
}

// The thread's loop is made by the script component from the framework's class: a dynamic_cast in
// a third library finds the framework class.
TEST(DynamicTypes, CastAcrossLibrariesFindsTheFrameworkClass) {
  Install inst;
  e2e::WriteFile(inst.work() + "/main.js", e2e::MainScript("k.log(\"LOOP \" + probe.LoopIsFrameworkLoop()); return 0;",
                                                           "import * as probe from " + Js(RUNTIME_PROBE) + ";\n"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Count("LOOP 1"), 1) << r.err;
}

// With the run time linked into each binary, an application's start loads no shared C++ run time.
TEST(Loading, NoSharedCxxRuntimeAtStart) {
  if (!KUVO_STATIC_CXX_RUNTIME) GTEST_SKIP() << "built with the shared C++ run time";
  Install inst;
  e2e::WriteFile(inst.work() + "/main.js", "globalThis.main = () => 0;\n");
  RunResult r = inst.Run({inst.work()}, {{"LD_DEBUG", "files"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_GT(r.Count("calling init:"), 0) << "the loader's report is missing";
  EXPECT_EQ(r.Count("libstdc++"), 0) << r.err;
}

}  // namespace
