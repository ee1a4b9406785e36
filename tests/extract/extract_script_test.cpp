// SZipExtractor from script through the real launcher: zip and 7z archives built here, report
// order, folders, entries that would leave the target folder, failures and lifetime. Every report
// checks through a native test module that it runs on the thread main started on.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "script_helpers.h"

using e2e::Install;
using e2e::RunResult;

namespace {

// Archive entries as path and contents pairs, written in this order, which is the order the
// per-entry reports are expected in.
typedef std::vector<std::pair<std::string, std::string>> Entries;

// Builds a zip or 7z archive at path with libarchive; a failed ASSERT returns from this helper
// only, so the calling test keeps running with whatever file exists.
void MakeArchive(const std::string& path, bool sevenZip, const Entries& entries) {
  archive* a = archive_write_new();
  if (sevenZip)
    archive_write_set_format_7zip(a);
  else
    archive_write_set_format_zip(a);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.first.c_str());
    // The size goes into the header before the header is written, since libarchive writes no more
    // data for an entry than its header's size.
    archive_entry_set_size(entry, (la_int64_t)e.second.size());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    ASSERT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.first;
    // archive_write_data must accept every byte in one call; a short count fails the build.
    ASSERT_EQ(archive_write_data(a, e.second.data(), e.second.size()), (la_ssize_t)e.second.size());
    archive_entry_free(entry);
  }
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

// Any stat failure, not only a missing path, counts as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  // Searching again from p + to.size() skips the text just put in, so a replacement that contains
  // from is not replaced again; e.g. @DIR@/a with /w gives /w/a.
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

// Writes main.js into the work folder with every @DIR@ turned into that folder's path and the
// thread prelude added, then launches on the folder.
RunResult RunScript(Install& inst, const std::string& body) {
  e2e::WriteFile(inst.work() + "/main.js",
                 e2e::MainScript(Replace(body, "@DIR@", inst.work()), scripttest::ThreadPrelude()));
  return inst.Run({inst.work()});
}

// Runs the cases one after another; each starts when the previous one reported its end.
const char kCases[] = R"JS(
scriptThread = threadId();
const app = k.GetApp();
const dir = "@DIR@";
const keep = [];
let finished = false;
function run(i) {
  if (i >= cases.length) { finished = true; app.Quit(0); return; }
  const [label, type, archive, dest] = cases[i];
  const z = new k.SZipExtractor();
  keep.push(z);
  out(label, "open", z.Open(type, archive, null), z.Open(type, archive, null));
  z.cbHandler = { label: label };
  z.onMsg = function (st, a, b) {
    onThread(label);
    out(this.label, st, a, b);
    if (st === 2) run(i + 1);
  };
  z.ExtractTo(dest);
  if (label === "nested-zip") {
    try { z.ExtractTo(dest); out(label, "second started"); } catch (e) { out(label, "second refused"); }
  }
  if (label === "missing") out(label, "returned");
}
)JS";

// Two levels of folders plus a name with a backslash, written to both a zip and a 7z so each
// format shows nested folders and backslash separators.
const Entries kNested = {{"top.txt", "T"}, {"d/a.txt", "A"}, {"d/e/b.txt", "B"}, {"w\\x.txt", "X"}};

TEST(ZipExtractor, ExtractsZipAnd7zWithReportsInOrder) {
  Install inst;
  const std::string w = inst.work();
  MakeArchive(w + "/nested.zip", false, kNested);
  MakeArchive(w + "/nested.7z", true, kNested);
  MakeArchive(w + "/empty.zip", false, {});
  // A good entry before and after the climbing one shows where the pass stops: ok.txt is written,
  // later.txt is not.
  MakeArchive(w + "/climb.zip", false, {{"ok.txt", "ok"}, {"../evil.txt", "evil"}, {"later.txt", "later"}});
  MakeArchive(w + "/absolute.7z", true, {{"/tmp/kuvo-abs-evil.txt", "evil"}});
  // The cases run in order from run(0); app.Run is skipped only if every case already ended inside
  // run(0).
  RunResult r = RunScript(inst, std::string(kCases) + R"JS(
const cases = [
  ["nested-zip", 0, dir + "/nested.zip", dir + "/out-zip"],
  ["nested-7z", 1, dir + "/nested.7z", dir + "/out-7z"],
  ["empty", 0, dir + "/empty.zip", dir + "/out-empty"],
  ["climb", 0, dir + "/climb.zip", dir + "/sub/out-climb"],
  ["absolute", 7, dir + "/absolute.7z", dir + "/out-abs"],
  ["missing", 0, dir + "/no-such.zip", dir + "/out-missing"],
];
const t = new k.SZipExtractor();
out("types", t.Open(0, dir + "/nested.7z", null), t.Open(1, dir + "/nested.7z", null), t.Open(0, dir + "/nested.zip", null));
run(0);
if (!finished) app.Run(0);
return 0;
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Count("WRONG THREAD"), 0) << r.err;
  // Each report line is label, status and two numbers: status 0 gives the entry count, 1 the
  // entry's index and the count, 2 ends with 1 after a full pass and 0 otherwise; e.g. climb ends
  // 2 0 0 after two of its three entries.
  std::vector<std::string> expected = {
      "types 0 1 0",  // a 7z archive is no zip; the first archive opened stays
      "nested-zip open 1 0",
      "nested-zip second refused",
      "nested-zip 0 4 0",
      "nested-zip 1 1 4",
      "nested-zip 1 2 4",
      "nested-zip 1 3 4",
      "nested-zip 1 4 4",
      "nested-zip 2 1 0",
      "nested-7z open 1 0",
      "nested-7z 0 4 0",
      "nested-7z 1 1 4",
      "nested-7z 1 2 4",
      "nested-7z 1 3 4",
      "nested-7z 1 4 4",
      "nested-7z 2 1 0",
      "empty open 1 0",
      "empty 0 0 0",
      "empty 2 0 0",
      // the climbing entry is refused and ends the pass; nothing is written outside
      "climb open 1 0",
      "climb 0 3 0",
      "climb 1 1 3",
      "climb 1 2 3",
      "climb 2 0 0",
      "absolute open 1 0",
      "absolute 0 1 0",
      "absolute 1 1 1",
      "absolute 2 0 0",
      // no archive: the end report comes at once, inside ExtractTo
      "missing open 0 0",
      "missing 2 0 0",
      "missing returned",
  };
  // Results compares the whole sequence, so the order across cases and within each case counts.
  EXPECT_EQ(scripttest::Results(r), expected) << r.err;
  // Both formats must unpack the same tree from kNested.
  for (const char* out : {"/out-zip", "/out-7z"}) {
    EXPECT_EQ(e2e::ReadFile(w + out + "/top.txt"), "T") << out;
    EXPECT_EQ(e2e::ReadFile(w + out + "/d/a.txt"), "A") << out;
    EXPECT_EQ(e2e::ReadFile(w + out + "/d/e/b.txt"), "B") << out;
    EXPECT_EQ(e2e::ReadFile(w + out + "/w/x.txt"), "X") << out;  // a backslash separates folders too
  }
  EXPECT_EQ(e2e::ReadFile(w + "/sub/out-climb/ok.txt"), "ok");
  // Neither the climbing entry's target one level up nor the entry after it exists.
  EXPECT_FALSE(Exists(w + "/sub/evil.txt"));
  EXPECT_FALSE(Exists(w + "/sub/out-climb/later.txt"));
  EXPECT_FALSE(Exists("/tmp/kuvo-abs-evil.txt"));
  // The absolute entry is written neither at its absolute path nor re-rooted under the
  // destination.
  EXPECT_FALSE(Exists(w + "/out-abs/tmp/kuvo-abs-evil.txt"));
  // A failed open leaves the destination folder uncreated.
  EXPECT_FALSE(Exists(w + "/out-missing"));
}

// An extractor whose script object goes while it works: the extraction ends on the worker, no
// report reaches the script, and an extraction queued behind it on the same worker still reports
// (and can start again from its own end report).
TEST(ZipExtractor, DroppedWhileExtractingFinishesWithoutReports) {
  Install inst;
  const std::string w = inst.work();
  Entries many;
  // 300 entries of 20000 bytes each, 6000000 bytes in all, each filled with one letter cycling a
  // to z by i % 26.
  for (int i = 0; i < 300; i++)
    many.push_back({"f/" + std::to_string(i) + ".bin", std::string(20000, char('a' + i % 26))});
  MakeArchive(w + "/many.zip", false, many);
  MakeArchive(w + "/small.zip", false, {{"s.txt", "s"}});
  // The first extractor lives only inside the function, so std.gc can collect its script object
  // right after ExtractTo starts; small.zip is then queued on the same worker.
  RunResult r = RunScript(inst, R"JS(
scriptThread = threadId();
const app = k.GetApp();
const dir = "@DIR@";
(function () {
  const z = new k.SZipExtractor();
  z.Open(0, dir + "/many.zip", null);
  z.onMsg = function (st) { out("dropped extractor reported", st); };
  z.ExtractTo(dir + "/out-many");
})();
std.gc();
const s = new k.SZipExtractor();
s.Open(0, dir + "/small.zip", null);
let rounds = 0;
s.onMsg = function (st, a, b) {
  onThread("small");
  out("small", st, a, b);
  if (st === 2 && ++rounds === 1) s.ExtractTo(dir + "/out-again");  // again, from its own end report
  else if (st === 2) app.Quit(0);
};
s.ExtractTo(dir + "/out-small");
app.Run(0);
return 0;
)JS");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Count("WRONG THREAD"), 0) << r.err;
  // Two full rounds from small.zip only; any line from the dropped extractor would break the
  // match.
  EXPECT_EQ(scripttest::Results(r), (std::vector<std::string>{"small 0 1 0", "small 1 1 1", "small 2 1 0",
                                                              "small 0 1 0", "small 1 1 1", "small 2 1 0"}))
      << r.err;
  EXPECT_EQ(e2e::ReadFile(w + "/out-again/s.txt"), "s");
  // Every 37th file, 0 to 296, must hold all 20000 bytes, showing the dropped extraction ran to
  // its end.
  for (int i = 0; i < 300; i += 37)
    EXPECT_EQ(e2e::ReadFile(w + "/out-many/f/" + std::to_string(i) + ".bin").size(), 20000u) << i;
}

TEST(ZipExtractor, WithoutTaskLoopReportsTheEndAtOnce) {
  Install inst({"libjobwheel.so"});
  MakeArchive(inst.work() + "/one.zip", false, {{"a.txt", "a"}});
  RunResult r = RunScript(inst, R"JS(
scriptThread = threadId();
const z = new k.SZipExtractor();
out("open", z.Open(0, "@DIR@/one.zip", null));
z.onMsg = function (st, a, b) { onThread("sync"); out("report", st, a, b); };
z.ExtractTo("@DIR@/out");
out("returned");
return 3;
)JS");
  // Exit code 3 is main's own return value, reached without app.Run.
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_EQ(r.Count("WRONG THREAD"), 0) << r.err;
  // The end report, 2 0 0, comes inside ExtractTo, before returned, and no entry reports come.
  EXPECT_EQ(scripttest::Results(r), (std::vector<std::string>{"open 1", "report 2 0 0", "returned"})) << r.err;
  // No file is extracted in this mode.
  EXPECT_FALSE(Exists(inst.work() + "/out/a.txt"));
}

}  // namespace
