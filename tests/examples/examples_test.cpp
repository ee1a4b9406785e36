// The examples as shipped: each runs to its end on its own through the real launcher, and logs
// what its user would see.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness.h"

using e2e::Install;
using e2e::RunResult;

namespace {

// One shipped example, named by its folder under KUVO_EXAMPLES_DIR, and the script log lines its
// run must produce.
struct Example {
  const char* folder;
  std::vector<std::string> logged;  // lines (after the "qjs[2] " of the log) the run must write once each
};

const Example kExamples[] = {
    {"listview",
     {"100000 rows, 10 of them filled to show the first screen", "scrolled to row 50001, 10 more rows filled",
      "the mouse is over \"Row 49993 of 100000\"", "status: Selected row 49993"}},
    {"treeview",
     {"shown: src, docs", "src opened; shown: src, main.js, util.js, docs", "status: Selected util.js",
      "src closed; shown: src, docs"}},
    {"animation", {"progress: Loading 100%", "the box starts at x=10", "the box arrived at x=250, alpha 255"}},
    {"dialog",
     {"the dialog ended with 1; status: Signed in as Ada, remembered",
      "the dialog ended with 2; status: Signed in as Ada, remembered"}},
    {"chat",
     {"server: a member joined, 1 in the room", "server: a member joined, 2 in the room", "Ada: connected",
      "Bob: connected", "Ada reads \"Bob: hi, anyone here?\"", "Bob reads \"Bob: hi, anyone here?\"",
      "Ada reads \"Ada: hello Bob!\"", "Bob reads \"Ada: hello Bob!\"", "Ada: the room was closed",
      "Bob: the room was closed", "the chat ended with 0"}},
};

// Lets gtest name a failing parameter by its folder instead of dumping the struct's bytes.
void PrintTo(const Example& example, std::ostream* os) { *os << example.folder; }

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, RunToTheirEndAndLogWhatTheUserSees) {
  const Example& example = GetParam();
  Install inst;
  // The folder is the launcher's only argument, so the example starts as a user would start it,
  // e.g. KUVO_EXAMPLES_DIR/listview.
  RunResult r = inst.Run({std::string(KUVO_EXAMPLES_DIR "/") + example.folder});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& line : example.logged)
    EXPECT_EQ(r.Count("qjs[2] " + line + "\n"), 1) << line << "\n" << r.err;
  // Any occurrence of Error anywhere in the output fails the run, even when the exit code was 0.
  EXPECT_EQ(r.Count("Error"), 0) << "a script error\n" << r.err;
}

// Each instance is named after its folder, e.g.
// Shipped/Examples.RunToTheirEndAndLogWhatTheUserSees/chat.
INSTANTIATE_TEST_SUITE_P(Shipped, Examples, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) { return std::string(info.param.folder); });

}  // namespace
