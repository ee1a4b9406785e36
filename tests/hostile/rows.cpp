/*
 * Runs each hostile row as its own launcher process in a fresh install. The install holds two
 * layouts, an animator resource and a main.js built from the probe import, the helper prelude, the
 * layout helpers and the row's body. The exit code, the "R" lines and the sanitizer output are
 * then checked, and a failed check does not stop later rows.
 */
#include "rows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fixtures.h"

namespace hostile {

namespace {

const char kMainLayout[] = R"XML(<host title="Main" width="320" height="120">
  <root>
    <text id="10" name="status" pos="10,10,-10,40" text="status"/>
    <button id="11" name="hello" pos="10,60,150,100" text="Hello"/>
    <button id="2" name="cancel" pos="160,60,-10,100" text="Cancel"/>
  </root>
</host>)XML";

const char kListsLayout[] = R"XML(<host title="Lists" width="300" height="200">
  <root>
    <listview name="lv" pos="0,0,150,200" itemHeight="20">
      <template kind="row"><text name="label" pos="0,0,-0,-0"/></template>
    </listview>
    <treeview name="tv" pos="150,0,300,200" itemHeight="20"><template><text name="t"/></template></treeview>
  </root>
</host>)XML";

const char kShortAnimator[] = "<IntAnimator duration='10' from='0' to='10'/>";

// show joins an array's values with commas, so an expected line such as
// "1,1,2147483647,0,2147483647,10" lists what one call returned. slice quits the loop after ms
// milliseconds and returns what Run returned.
const char kPrelude[] = R"JS(
globalThis.show = (f) => {
  try {
    const v = f();
    return Array.isArray(v) ? v.map(String).join(",") : String(v);
  } catch (e) {
    return e.name + ": " + e.message;
  }
};
globalThis.slice = (ms) => {
  const a = k.GetApp();
  os.setTimeout(() => a.Quit(0), ms);
  return a.Run(0);
};
)JS";

std::vector<std::string> Results(const e2e::RunResult& r) {
  std::vector<std::string> out;
  // Keeps only the lines carrying the "qjs[2] R " marker; substr(9) drops those 9 characters.
  for (const std::string& line : e2e::RunResult::Lines(r.err, "qjs[2] R ")) out.push_back(line.substr(9));
  return out;
}

}  // namespace

void RunRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    e2e::Install inst;
    std::string prelude = "import * as probe from " + app1::Js(APP1_PROBE) + ";\n" + kPrelude +
                          app1::LayoutsPrelude(inst, {{"main", kMainLayout}, {"lists", kListsLayout}});
    std::filesystem::create_directories(inst.work() + "/res/animator");  // beside the layouts
    e2e::WriteFile(inst.work() + "/res/animator/short", kShortAnimator);
    e2e::WriteFile(inst.work() + "/main.js",
                   e2e::MainScript(std::string(row.body) + "\nstd.gc();\nreturn 0;", prelude));
    std::map<std::string, std::string> env;
    // Only the leak check is turned off, and only for rows that keep a reference; the other
    // sanitizer checks below still apply.
    if (row.keepsReference) env["ASAN_OPTIONS"] = "detect_leaks=0";
    e2e::RunResult r = inst.Run({inst.work()}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> got = Results(r);
    EXPECT_EQ(got.size(), row.want.size()) << r.err;  // a failed row leaves the next ones to run
    for (size_t i = 0; i < got.size() && i < row.want.size(); i++) {
      const std::string& want = row.want[i];
      // A wanted line ending in "..." is compared as a prefix, so "TypeError: ..." accepts any
      // message after "TypeError: ".
      bool prefix = want.size() >= 3 && want.compare(want.size() - 3, 3, "...") == 0;
      if (prefix)
        EXPECT_EQ(got[i].substr(0, want.size() - 3), want.substr(0, want.size() - 3)) << r.err;
      else
        EXPECT_EQ(got[i], want) << r.err;
    }
    EXPECT_EQ(r.Count("Sanitizer"), 0) << r.err;
    EXPECT_EQ(r.Count("runtime error"), 0) << r.err;
  }
}

}  // namespace hostile
