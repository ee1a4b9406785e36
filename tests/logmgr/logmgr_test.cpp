// The log manager component: configuration, level filter, files, rotation and the file builder.
#include "LogMgr.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <kuvo4/IKuvoFactory.h>
#include <kuvo4/SApplication.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogConfig.h"
#include "temp_dir.h"

using namespace KUVO;
using scrivo::LogMgr;
using scrivo::LogSettings;

namespace {

// A temporary folder with a fixed prefix, plus helpers that list its entries sorted by name and
// read a file back byte for byte.
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("scrivo-test") {}
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    if (DIR* d = opendir(path().c_str())) {
      // Skips ".", ".." and any other dot entry, so that only log files are compared.
      while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') out.push_back(e->d_name);
      closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string Read(const std::string& name) const {
    // Binary mode keeps the bytes exactly as written, so the size checks against limitsize measure
    // the real file.
    std::ifstream in(File(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// getline drops each '\n'; a final line without a newline is still counted.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

// A builder that names files "<prefix><index>.txt" (or refuses) and records each call.
class FakeBuilder : public TObjRefImpl<IOutputFileBuilder> {
 public:
  // One recorded builder call; tid lets tests check which thread asked for a name.
  struct Call {
    std::string name;
    unsigned long pid;
    int index;
    unsigned long tid;
  };
  std::string prefix = "custom_";
  bool refuse = false;
  // Runs after the call is recorded and before the name is written, so that it can call back into
  // the manager while the manager is naming a file.
  std::function<void()> during;  // run inside each call
  // These are mutable because buildOutputFile is const; the lock is needed because rotations may
  // happen on other threads.
  mutable std::mutex lock;
  mutable std::vector<Call> calls;

  BOOL buildOutputFile(char* buf, int size, const char* name, unsigned long pid, int index) const override {
    {
      std::lock_guard<std::mutex> guard(lock);
      calls.push_back({name ? name : "", pid, index, (unsigned long)GetCurrentThreadId()});
    }
    if (during) during();
    if (refuse) return FALSE;
    // snprintf cuts the name to size; with an absolute prefix the result is an absolute path, e.g.
    // "/x/abs_0.txt".
    snprintf(buf, size, "%s%d.txt", prefix.c_str(), index);
    return TRUE;
  }
  std::vector<Call> Calls() const {
    std::lock_guard<std::mutex> guard(lock);
    return calls;
  }
};

class LogMgrTest : public ::testing::Test {
 protected:
  // Each test gets a new manager, and TearDown releases it; a test that releases it early must put
  // a new one in its place.
  void SetUp() override { mgr = new LogMgr(); }
  void TearDown() override { mgr->Release(); }
  // Configures the manager to write into the temp folder.
  void Configure(const std::string& extra) {
    // name and path come first, and the test's extra keys follow them.
    std::string text = "name = t\npath = " + dir.path() + "\n" + extra;
    ASSERT_TRUE(mgr->configFromString(text.c_str())) << text;
  }
  void Push(int level, const std::string& msg) {
    // The file, line and function are fixed, so that with fileline on a line ends in "(file.cpp:42
    // func)", with only the base name of the file.
    mgr->pushLog(level, "tag", msg.c_str(), "/src/some/file.cpp", 42, "func", nullptr);
  }
  std::string DefaultName(int index) const {
    // The manager's own file name, e.g. "t_4321_0.log" for the first file of process 4321.
    return "t_" + std::to_string(getpid()) + "_" + std::to_string(index) + ".log";
  }

  TempDir dir;
  LogMgr* mgr = nullptr;
};

TEST(LogConfigTest, ParsesKeysAndRejectsBadTextWhole) {
  struct Case {
    const char* text;
    bool ok;
    std::string name;
    int level;
    unsigned int limit;
    bool display;
  };
  // The defaults are name "kuvo", level 2, 10 << 20 = 10485760 bytes and no display. Keys ignore
  // case, "#" starts a comment, CRLF endings are accepted, 64k is 65536 and 2m is 2097152; 5g does
  // not fit in 32 bits.
  const Case cases[] = {
      {"", true, "kuvo", 2, 10u << 20, false},
      {"# comment\n\nname = app # trailing\nlevel = warn\nLimitSize=64k\ndisplay=on\n", true, "app", 3, 65536, true},
      {"level=5\nlimitsize=0\ndisplay = no", true, "kuvo", 5, 0, false},
      {"level=fatal\r\nlimitsize=2m\r\n", true, "kuvo", 5, 2u << 20, false},
      {"name=x\nlevel=6", false, "", 0, 0, false},       // out of range: nothing applied
      {"name=x\nbogus=1", false, "", 0, 0, false},       // unknown key
      {"name=x\nlimitsize=5g", false, "", 0, 0, false},  // overflows 32 bits
      {"name=x\nlimitsize=-1", false, "", 0, 0, false},
      {"name=x\ndisplay=maybe", false, "", 0, 0, false},
      {"name=\n", false, "", 0, 0, false},
      {"just words", false, "", 0, 0, false},
  };
  for (const Case& c : cases) {
    LogSettings s;
    std::string err;
    ASSERT_EQ(scrivo::ParseLogConfig(c.text, s, &err), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_FALSE(err.empty());
      // A rejected text applies none of its lines: "name=x" comes before the bad line, yet the
      // name keeps its default.
      EXPECT_EQ(s.name, "kuvo") << "a rejected text changed the settings: " << c.text;
      continue;
    }
    EXPECT_EQ(s.name, c.name) << c.text;
    EXPECT_EQ(s.level, c.level) << c.text;
    EXPECT_EQ(s.limitsize, c.limit) << c.text;
    EXPECT_EQ(s.display, c.display) << c.text;
  }
}

TEST_F(LogMgrTest, ConfigFromFileAndSetters) {
  std::string cfg = dir.path() + "/log.cfg";
  {
    std::ofstream out(cfg);
    out << "name = fromfile\nlevel = 4\nfileline = 1\nmaxfiles = 3\n";
  }
  EXPECT_TRUE(mgr->config(cfg.c_str()));
  LogSettings s = mgr->settings();
  EXPECT_EQ(s.name, "fromfile");
  EXPECT_EQ(s.level, 4);
  EXPECT_TRUE(s.fileline);
  EXPECT_EQ(s.maxfiles, 3);
  // A missing file and null arguments fail without throwing.
  EXPECT_FALSE(mgr->config((dir.path() + "/missing.cfg").c_str()));
  EXPECT_FALSE(mgr->config(nullptr));
  EXPECT_FALSE(mgr->configFromString(nullptr));

  // Levels run from 0 to 5; rejected setters return FALSE and leave the level at 4.
  EXPECT_FALSE(mgr->setLoggerLevel(6));
  EXPECT_FALSE(mgr->setLoggerLevel(-1));
  EXPECT_FALSE(mgr->setLoggerName(""));
  EXPECT_FALSE(mgr->setLoggerName(nullptr));
  EXPECT_FALSE(mgr->setLoggerPath(nullptr));
  EXPECT_EQ(mgr->settings().level, 4);
  EXPECT_TRUE(mgr->setLoggerLevel(1));
  EXPECT_TRUE(mgr->setLoggerLimitsize(123));
  EXPECT_TRUE(mgr->enableLogger(FALSE));
  EXPECT_FALSE(mgr->isLoggerEnable());
  EXPECT_EQ(mgr->settings().level, 1);
  EXPECT_EQ(mgr->settings().limitsize, 123u);
}

TEST_F(LogMgrTest, LevelTestFollowsStartEnableAndLevel) {
  Configure("level = 3\n");
  // The level test answers false until start and again after stop; a second start reports success
  // and a second stop does not.
  EXPECT_FALSE(mgr->prePushLog(5)) << "accepts records before start";
  ASSERT_TRUE(mgr->start());
  EXPECT_TRUE(mgr->start()) << "a second start of a running manager";
  // At level 3 only the levels from 3 to 5 pass.
  const bool expected[] = {false, false, false, true, true, true};
  for (int level = 0; level <= 5; ++level) EXPECT_EQ(mgr->prePushLog(level) != 0, expected[level]) << level;
  EXPECT_TRUE(mgr->setLoggerLevel(0));
  EXPECT_TRUE(mgr->prePushLog(0));
  mgr->enableLogger(FALSE);
  EXPECT_FALSE(mgr->prePushLog(5));
  mgr->enableLogger(TRUE);
  EXPECT_TRUE(mgr->stop());
  EXPECT_FALSE(mgr->stop());
  EXPECT_FALSE(mgr->prePushLog(5));
}

TEST_F(LogMgrTest, WritesAcceptedRecordsWithTagAndFileLine) {
  Configure("level = info\nfileline = 1\n");
  ASSERT_TRUE(mgr->start());
  // At level info (2), the pushes at levels 0 and 1 are dropped, and pushLog reports a dropped
  // record as FALSE.
  for (int level = 0; level <= 5; ++level) Push(level, "message " + std::to_string(level));
  EXPECT_FALSE(mgr->pushLog(1, "tag", "dropped", nullptr, 0, nullptr, nullptr));
  mgr->setLoggerFileLine(FALSE);
  mgr->pushLog(4, nullptr, nullptr, nullptr, 0, nullptr, nullptr);  // null texts are empty
  mgr->stop();
  ASSERT_EQ(dir.Files(), std::vector<std::string>{DefaultName(0)});
  std::vector<std::string> lines = Lines(dir.Read(DefaultName(0)));
  // The file holds levels 2 to 5 plus the record with null texts, 5 lines in all.
  ASSERT_EQ(lines.size(), 5u);
  // Line i holds level i + 2, whose letter is letters[i]; only the end of each line is compared,
  // so whatever the manager writes before the letter is not checked.
  const char letters[] = "IWEF";
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(lines[i]);
    std::string expect = std::string(1, letters[i]) + " " + std::to_string(GetCurrentThreadId()) + " [tag] message " +
                         std::to_string(i + 2) + " (file.cpp:42 func)";
    ASSERT_GE(lines[i].size(), expect.size());
    EXPECT_EQ(lines[i].substr(lines[i].size() - expect.size()), expect);
  }
  std::string tail = " E " + std::to_string(GetCurrentThreadId()) + " ";
  // With fileline off and empty texts, the last line ends right after the thread id.
  EXPECT_EQ(lines[4].substr(lines[4].size() - tail.size()), tail) << lines[4];
}

TEST_F(LogMgrTest, DisplayGoesToStandardOutputAndCanBeSwitchedLive) {
  Configure("display = 1\noutfile = 0\n");
  ASSERT_TRUE(mgr->start());
  testing::internal::CaptureStdout();
  Push(2, "shown");
  // The switch takes effect from the next record on.
  mgr->setLoggerDisplay(FALSE);
  Push(2, "hidden");
  // stdout is flushed before the capture ends, so that buffered output is included.
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[tag] shown"), std::string::npos) << out;
  EXPECT_EQ(out.find("hidden"), std::string::npos) << out;
  EXPECT_TRUE(dir.Files().empty()) << "outfile = 0 wrote a file";
}

TEST_F(LogMgrTest, RotatesBySizeKeepingEveryRecordOnce) {
  Configure("limitsize = 300\n");
  ASSERT_TRUE(mgr->start());
  const int kRecords = 20;
  // With a limit of 300, the 20 records spread over more than three files; every file stays within
  // 300 bytes.
  for (int i = 0; i < kRecords; ++i) Push(2, "record-" + std::to_string(i) + std::string(20, 'x'));
  mgr->stop();
  std::vector<std::string> files = dir.Files();
  ASSERT_GT(files.size(), 3u);
  std::vector<std::string> all;
  for (size_t i = 0; i < files.size(); ++i) {
    // Files are read in index order, so the lines come back in push order.
    std::string name = DefaultName((int)i);
    std::string text = dir.Read(name);
    EXPECT_LE(text.size(), 300u) << name;
    for (const std::string& l : Lines(text)) all.push_back(l);
  }
  ASSERT_EQ(all.size(), (size_t)kRecords);
  for (int i = 0; i < kRecords; ++i)
    EXPECT_NE(all[i].find("record-" + std::to_string(i) + "x"), std::string::npos) << all[i];
}

TEST_F(LogMgrTest, RecordLongerThanTheLimitGetsAFileOfItsOwn) {
  Configure("limitsize = 50\n");
  ASSERT_TRUE(mgr->start());
  // Each record of 200 characters exceeds the limit of 50, yet it is written whole into a file of
  // its own, giving exactly 2 files.
  Push(2, std::string(200, 'a'));
  Push(2, std::string(200, 'b'));
  mgr->stop();
  ASSERT_EQ(dir.Files().size(), 2u);
  EXPECT_NE(dir.Read(DefaultName(0)).find("aaaa"), std::string::npos);
  EXPECT_NE(dir.Read(DefaultName(1)).find("bbbb"), std::string::npos);
}

TEST_F(LogMgrTest, MaxFilesRemovesTheOldest) {
  Configure("limitsize = 100\nmaxfiles = 2\n");
  ASSERT_TRUE(mgr->start());
  // With a limit of 100, each record of 60 characters fills a file by itself, so 6 files are
  // indexed 0 to 5 and maxfiles 2 keeps only 4 and 5.
  for (int i = 0; i < 6; ++i) Push(2, std::string(60, (char)('a' + i)));
  mgr->stop();
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{DefaultName(4), DefaultName(5)}));
}

TEST_F(LogMgrTest, UnwritableFolderFailsStart) {
  TempDir other;
  std::string blocker = other.path() + "/file";
  { std::ofstream(blocker) << "x"; }
  // The path sits below a regular file and cannot be created; setLoggerPath accepts it, and the
  // failure only shows at start.
  ASSERT_TRUE(mgr->setLoggerPath((blocker + "/sub").c_str()));
  EXPECT_FALSE(mgr->start());
  EXPECT_FALSE(mgr->started());
  EXPECT_FALSE(mgr->prePushLog(5));
}

TEST_F(LogMgrTest, BuilderNamesFilesOnTheStartingThreadOnly) {
  Configure("limitsize = 100\n");
  auto* builder = new FakeBuilder();
  mgr->setOutputFileBuilder(builder);
  ASSERT_TRUE(mgr->start());
  // Start asks for file 0 and, ahead of time, file 1.
  std::vector<FakeBuilder::Call> calls = builder->Calls();
  // Start asks for exactly two names; the index-1 name is kept for the next rotation.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].name, "t");
  EXPECT_EQ(calls[0].pid, (unsigned long)getpid());
  EXPECT_EQ(calls[0].index, 0);
  EXPECT_EQ(calls[1].index, 1);
  EXPECT_EQ(mgr->currentFile(), dir.path() + "/custom_0.txt");

  // Rotations on another thread use the name made ahead for file 1, then the manager's own names.
  std::thread other([&] {
    // Each record of 80 characters takes its own file: the first goes into custom_0 and the second
    // into the prepared custom_1. The third gets the default name for index 2, because this thread
    // never calls the builder.
    for (int i = 0; i < 3; ++i) Push(2, std::string(80, 'o'));
  });
  other.join();
  for (const FakeBuilder::Call& c : builder->Calls()) EXPECT_EQ(c.tid, (unsigned long)GetCurrentThreadId());
  EXPECT_EQ(builder->Calls().size(), 2u);
  EXPECT_EQ(dir.Files(), (std::vector<std::string>{"custom_0.txt", "custom_1.txt", DefaultName(2)}));

  // Back on the owner thread the builder is asked for the next file again.
  mgr->prepareNextName();
  ASSERT_EQ(builder->Calls().size(), 3u);
  EXPECT_EQ(builder->Calls()[2].index, 3);
  Push(2, std::string(80, 'n'));
  EXPECT_EQ(mgr->currentFile(), dir.path() + "/custom_3.txt");
  mgr->stop();
  builder->Release();
}

TEST_F(LogMgrTest, RefusingOrAbsoluteBuilderNames) {
  auto* builder = new FakeBuilder();
  builder->refuse = true;
  // The builder may be set before Configure; a refused name falls back to the manager's default
  // name for the same index.
  mgr->setOutputFileBuilder(builder);
  Configure("");
  ASSERT_TRUE(mgr->start());
  EXPECT_EQ(mgr->currentFile(), dir.path() + "/" + DefaultName(0));
  mgr->stop();

  TempDir elsewhere;
  builder->refuse = false;
  builder->prefix = elsewhere.path() + "/abs_";
  // Starting again after stop begins again at index 0, and an absolute name is used as it is,
  // outside the configured folder.
  ASSERT_TRUE(mgr->start());
  EXPECT_EQ(mgr->currentFile(), elsewhere.path() + "/abs_0.txt");
  mgr->stop();
  builder->Release();
}

TEST_F(LogMgrTest, BuilderThatCallsBackIntoTheManagerDoesNotHang) {
  Configure("");
  auto* builder = new FakeBuilder();
  int call = 0;
  // Nested calls do not block. While file 0 is being named, start and stop answer FALSE. During
  // the call that names file 1 ahead, a push writes into custom_0, prepareNextName adds no builder
  // call, and stop succeeds, so the manager is already stopped when start returns.
  builder->during = [&] {
    if (++call == 1) {  // naming file 0, while starting
      EXPECT_FALSE(mgr->start());
      EXPECT_FALSE(mgr->stop());
    } else {  // naming file 1 ahead, once started
      Push(2, "from the builder");
      mgr->prepareNextName();
      EXPECT_TRUE(mgr->stop());
    }
  };
  mgr->setOutputFileBuilder(builder);
  ASSERT_TRUE(mgr->start());
  EXPECT_EQ(builder->Calls().size(), 2u);
  EXPECT_FALSE(mgr->started());
  EXPECT_NE(dir.Read("custom_0.txt").find("from the builder"), std::string::npos);
  builder->Release();
}

TEST_F(LogMgrTest, BuilderReferenceIsKeptAndGivenBack) {
  struct Tracked : FakeBuilder {
    bool* gone;
    explicit Tracked(bool* g) : gone(g) {}
    ~Tracked() override { *gone = true; }
  };
  bool gone = false;
  auto* builder = new Tracked(&gone);
  mgr->setOutputFileBuilder(builder);
  // setOutputFileBuilder takes its own reference, so this Release leaves 1.
  EXPECT_EQ(builder->Release(), 1);  // the manager's reference remains
  auto* next = new FakeBuilder();
  mgr->setOutputFileBuilder(next);
  next->Release();
  EXPECT_TRUE(gone) << "replacing the builder kept the old one";
  auto* last = new Tracked(&gone);
  // gone is reset once the first Tracked has been freed, so from here only `last` can set it.
  gone = false;
  mgr->setOutputFileBuilder(last);
  last->Release();
  mgr->Release();
  // A new manager takes the place of the released one so that TearDown has something to release.
  mgr = new LogMgr();
  EXPECT_TRUE(gone) << "the manager's destruction kept its builder";
}

// With an application, the next name is asked for from a task on the owner's message loop.
TEST_F(LogMgrTest, NextNameIsPreparedFromTheOwnersMessageLoop) {
  // With an application and a registered loop, the next name is asked for in a task posted to that
  // loop instead of inside pushLog.
  IApplication* app = CreateKuvoFactory()->CreateApp(nullptr, nullptr, "KUVOHOST", FALSE);
  ASSERT_NE(app, nullptr);
  auto* loop = new SMessageLoop();
  ASSERT_TRUE(app->AddMsgLoop(loop, TRUE));
  Configure("limitsize = 100\n");
  auto* builder = new FakeBuilder();
  mgr->setOutputFileBuilder(builder);
  ASSERT_TRUE(mgr->start());
  Push(2, std::string(80, 'a'));
  // Neither push calls the builder; the pending task then asks for index 2.
  Push(2, std::string(80, 'b'));  // file 1, named ahead at start
  EXPECT_EQ(builder->Calls().size(), 2u) << "the builder ran inside a record hand-over";
  loop->ExecutePendingTask();
  ASSERT_EQ(builder->Calls().size(), 3u);
  EXPECT_EQ(builder->Calls()[2].index, 2);
  Push(2, std::string(80, 'c'));
  EXPECT_EQ(mgr->currentFile(), dir.path() + "/custom_2.txt");

  // Starting custom_2 posted the request for index 3.
  loop->ExecutePendingTask();
  ASSERT_EQ(builder->Calls().size(), 4u);
  EXPECT_EQ(builder->Calls()[3].index, 3);

  // A file started on another thread leaves the next request to the owner, which posts it with its
  // next record; the other thread never reaches the application or its loops.
  std::thread other([&] { Push(2, std::string(80, 'd')); });
  other.join();
  EXPECT_EQ(mgr->currentFile(), dir.path() + "/custom_3.txt");
  loop->ExecutePendingTask();
  EXPECT_EQ(builder->Calls().size(), 4u);
  // A record below the level is not accepted, so it posts no task.
  Push(1, "below the level: no hand-over");
  loop->ExecutePendingTask();
  EXPECT_EQ(builder->Calls().size(), 4u);
  // No name was prepared for index 4, so the default name is used, and the request that follows
  // asks for 5.
  Push(2, "owner");  // starts file 4 under the manager's own name, then asks for file 5
  EXPECT_EQ(mgr->currentFile(), dir.path() + "/" + DefaultName(4));
  loop->ExecutePendingTask();
  ASSERT_EQ(builder->Calls().size(), 5u);
  EXPECT_EQ(builder->Calls()[4].index, 5);
  // The manager is stopped before the loop is removed and the application released.
  mgr->stop();
  app->RemoveMsgLoop();
  loop->Release();
  builder->Release();
  app->Release();
}

TEST_F(LogMgrTest, ManyThreadsLoggingWhileTheOwnerReconfigures) {
  Configure("limitsize = 2000\n");
  ASSERT_TRUE(mgr->start());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) Push(2, "t" + std::to_string(t) + "-" + std::to_string(i));
    });
  // Four threads push 200 records each at level 2, 800 in all. Every level set here (1 or 2)
  // accepts level 2, and the limits range from 1500 to 1549, so exactly 800 lines must come out,
  // none lost or duplicated.
  for (int i = 0; i < 50; ++i) {
    mgr->setLoggerDisplay(FALSE);
    mgr->setLoggerLevel(i % 2 ? 2 : 1);
    mgr->setLoggerLimitsize(1500 + i);
  }
  for (auto& t : threads) t.join();
  mgr->stop();
  size_t lines = 0;
  for (const std::string& f : dir.Files()) lines += Lines(dir.Read(f)).size();
  EXPECT_EQ(lines, 800u);
}

}  // namespace
