// A run-time component that is not installed: every script call that needs it answers 0, the
// component is looked for again on each call, and nothing calls back.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "harness.h"

namespace {

using e2e::Install;
using e2e::MainScript;
using e2e::RunResult;

// `zero(what, value)` records whether a call answered 0.
const char kPrelude[] =
    "function zero(what, value) { k.log((value === 0 ? 'zero ' : 'NOT ZERO ') + what + ' ' + String(value)); }\n";

struct Case {
  const char* what;
  std::set<std::string> without;  // libraries left out of the install
  const char* body;               // main's body; calls zero() for each answer
  int zeros;                      // how many zero() calls it makes
  int loads;                      // "load so failed" records: one per look for the component
};

const Case kCases[] = {
    {"translator manager",
     {"liblingora.so"},
     "zero('made', k.CreateTranslatorMgr());\n"
     "zero('held', k.GetApp().GetTranslator());\n"
     "zero('applied', k.SetXmlTranslator(k.GetApp(), workDir + '/x.xml'));\n",
     3,
     1},
    {"log manager",
     {"libscrivo.so"},
     "zero('made', k.CreateLogMgr());\n"
     "zero('held', k.GetApp().GetLogManager());\n",
     2,
     1},
    {"7z provider",
     {"libarkfeed-7zip.so"},
     "zero('first call', k.Create7ZResProvider(0, workDir + '/res.7z', null));\n"
     "zero('second call', k.Create7ZResProvider(0, workDir + '/res.7z', null));\n",
     2,
     2},
    // The request looks for the client when it is made, CreateHttpClient looks again.
    {"HTTP client",
     {"libfetchkit.so"},
     "const r = new k.HttpRequest('http://127.0.0.1:9/', 'get');\n"
     "r.onResp = r.onError = r.onProg = function () { k.log('called back'); };\n"
     "zero('execute', r.Execute());\n"
     "zero('download', r.DownloadFile(workDir + '/x'));\n"
     "zero('client', k.CreateHttpClient());\n"
     "os.setTimeout(() => k.GetApp().Quit(0), 100);\n"
     "k.GetApp().Run(0);\n",
     3,
     2},
    {"HTTP client without a task loop",
     {"libfetchkit.so", "libjobwheel.so"},
     "const r = new k.HttpRequest('http://127.0.0.1:9/', 'get');\n"
     "r.onResp = r.onError = r.onProg = function () { k.log('called back'); };\n"
     "zero('execute', r.Execute());\n"
     "zero('download', r.DownloadFile(workDir + '/x'));\n"
     "zero('client', k.CreateHttpClient());\n",
     3,
     2},
};

TEST(AbsentComponent, CallsThatNeedItGiveZero) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Install inst(c.without);
    e2e::WriteFile(inst.work() + "/main.js", MainScript(std::string(c.body) + "return 0;", kPrelude));
    RunResult r = inst.Run({inst.work()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(r.Count("qjs[2] zero "), c.zeros) << r.err;
    EXPECT_EQ(r.Count("NOT ZERO"), 0) << r.err;
    EXPECT_EQ(r.Count("called back"), 0) << r.err;
    EXPECT_EQ(RunResult::Lines(r.out, "load so failed, err=").size(), size_t(c.loads)) << r.out;
  }
}

}  // namespace
