#include <fcntl.h>

#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "helpers.h"
#include "wait_until.h"

using namespace KUVO;

namespace {

struct Record {
  std::string tag, msg, file, func;
  int level, line;
};

std::mutex g_lock;
std::vector<Record> g_records;

void Collect(const char* tag, const char* msg, int level, const char* file, int line, const char* func, void*) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_records.push_back({tag, msg, file, func, level, line});
}

// A log manager that accepts levels from `minLevel` up.
class FakeLogMgr : public TObjRefImpl<ILogMgr> {
 public:
  explicit FakeLogMgr(int minLevel) : m_min(minLevel) {}
  std::mutex lock;
  std::vector<Record> records;
  BOOL config(const char*) override { return TRUE; }
  BOOL configFromString(const char*) override { return TRUE; }
  BOOL start() override { return TRUE; }
  BOOL stop() override { return TRUE; }
  BOOL prePushLog(int level) override { return level >= m_min; }
  BOOL pushLog(int level, const char* tag, const char* msg, const char* file, int line, const char* func,
               void*) override {
    std::lock_guard<std::mutex> guard(lock);
    records.push_back({tag, msg, file, func, level, line});
    return TRUE;
  }
  BOOL isLoggerEnable() const override { return TRUE; }
  BOOL enableLogger(BOOL) override { return TRUE; }
  BOOL setLoggerName(const char*) override { return TRUE; }
  BOOL setLoggerPath(const char*) override { return TRUE; }
  BOOL setLoggerLevel(int) override { return TRUE; }
  BOOL setLoggerFileLine(BOOL) override { return TRUE; }
  BOOL setLoggerDisplay(BOOL) override { return TRUE; }
  BOOL setLoggerOutFile(BOOL) override { return TRUE; }
  BOOL setLoggerLimitsize(unsigned int) override { return TRUE; }
  void setOutputFileBuilder(IOutputFileBuilder*) override {}

 private:
  int m_min;
};

// Captures what is written to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    fflush(stderr);
    m_path = m_dir.File("stderr");
    int fd = open(m_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_APPEND, 0600);
    m_saved = dup(2);
    dup2(fd, 2);
    close(fd);
  }
  std::string Finish() {
    fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    m_saved = -1;
    std::string out;
    FILE* f = fopen(m_path.c_str(), "rb");
    char buf[4096];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
    if (f) fclose(f);
    return out;
  }
  ~StderrCapture() {
    if (m_saved >= 0) Finish();
  }

 private:
  k4test::TempDir m_dir{"kuvo4-stderr"};
  std::string m_path;
  int m_saved = -1;
};

class SLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> guard(g_lock);
    g_records.clear();
  }
  void TearDown() override { SLog::setLogCallback(nullptr); }
};

}  // namespace

TEST_F(SLogTest, StreamedValuesFormOneMessage) {
  SLog::setLogCallback(Collect);
  SStringW wide(L"w\u00e9");
  SStringA narrow("n");
  { SLOG("tag1", 3) << "a" << L"\u20ac" << 5 << -6L << 7u << 2.5 << wide << narrow << 'c' << true; }
  ASSERT_EQ(g_records.size(), 1u);
  const Record& r = g_records[0];
  EXPECT_EQ(r.tag, "tag1");
  EXPECT_EQ(r.level, 3);
  EXPECT_EQ(r.msg, "a\u20ac5-672.5w\u00e9nctrue");
  EXPECT_NE(r.file.find("test_slog.cpp"), std::string::npos);
  EXPECT_NE(r.func.find("StreamedValuesFormOneMessage"), std::string::npos);
  EXPECT_GT(r.line, 0);
  // Null texts add nothing.
  { SLOG("t", 1) << (const char*)nullptr << (const wchar_t*)nullptr; }
  EXPECT_EQ(g_records.back().msg, "");
}

TEST_F(SLogTest, CallbackGetsEveryRecordFromEveryThread) {
  SLog::setLogCallback(Collect);
  const int kThreads = 8, kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++)
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; i++) SLOG("mt", t % 5) << "t" << t << "-" << i;
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(g_records.size(), (size_t)(kThreads * kEach));
  std::map<std::string, int> seen;
  for (const Record& r : g_records) seen[r.msg]++;
  for (int t = 0; t < kThreads; t++)
    for (int i = 0; i < kEach; i++) EXPECT_EQ(seen["t" + std::to_string(t) + "-" + std::to_string(i)], 1);
}

TEST_F(SLogTest, LogManagerTakesAcceptedLevelsStderrTheRest) {
  IApplication* app = CreateKuvoFactory()->CreateApp(nullptr, nullptr, "KUVOHOST", FALSE);
  ASSERT_NE(app, nullptr);
  FakeLogMgr* mgr = new FakeLogMgr(3);
  app->SetLogManager(mgr);
  std::string err;
  {
    StderrCapture capture;
    SLOG("low", 2) << "to stderr";
    SLOG("high", 4) << "to manager";
    err = capture.Finish();
  }
  EXPECT_EQ(err, "low[2] to stderr\n");
  ASSERT_EQ(mgr->records.size(), 1u);
  EXPECT_EQ(mgr->records[0].tag, "high");
  EXPECT_EQ(mgr->records[0].msg, "to manager");
  EXPECT_EQ(mgr->records[0].level, 4);
  // An installed callback comes before the manager.
  SLog::setLogCallback(Collect);
  { SLOG("cb", 5) << "x"; }
  EXPECT_EQ(mgr->records.size(), 1u);
  EXPECT_EQ(g_records.size(), 1u);
  SLog::setLogCallback(nullptr);
  app->Release();
  // No application any more: standard error.
  {
    StderrCapture capture;
    SLOG("gone", 4) << "after";
    err = capture.Finish();
  }
  EXPECT_EQ(err, "gone[4] after\n");
  EXPECT_EQ(mgr->records.size(), 1u);
  mgr->Release();
}

TEST_F(SLogTest, StderrLinesOfManyThreadsStayWhole) {
  const int kThreads = 6, kEach = 100;
  std::string err;
  {
    StderrCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
      threads.emplace_back([t] {
        std::string payload(300, char('a' + t));
        for (int i = 0; i < kEach; i++) SLOG("th", t) << payload;
      });
    for (auto& th : threads) th.join();
    err = capture.Finish();
  }
  int lines = 0;
  size_t start = 0;
  for (size_t nl = err.find('\n'); nl != std::string::npos; start = nl + 1, nl = err.find('\n', start)) {
    std::string line = err.substr(start, nl - start);
    ASSERT_EQ(line.size(), 6u + 300u) << line;
    int t = line[3] - '0';
    EXPECT_EQ(line.substr(0, 6), "th[" + std::to_string(t) + "] ");
    EXPECT_EQ(line.substr(6), std::string(300, char('a' + t)));
    lines++;
  }
  EXPECT_EQ(lines, kThreads * kEach);
}

// Managers are set and taken away while other threads log: each record goes to the manager that
// was set while it was logged, or to standard error while none was; none is lost or doubled. A
// manager taken away while a record is on its way to it lives until the record is in (the
// application holds its only reference).
TEST_F(SLogTest, SettingTheManagerWhileOtherThreadsLog) {
  constexpr int kThreads = 4, kManagers = 200;
  // What each manager received, kept when it goes.
  class NumberedLogMgr : public FakeLogMgr {
   public:
    NumberedLogMgr(int index, std::mutex* lock, std::map<int, std::vector<std::string>>* received)
        : FakeLogMgr(0), m_index(index), m_lock(lock), m_received(received) {}
    ~NumberedLogMgr() override {
      std::lock_guard<std::mutex> guard(*m_lock);
      std::vector<std::string>& out = (*m_received)[m_index];
      for (const Record& r : records) out.push_back(r.msg);
    }

   private:
    int m_index;
    std::mutex* m_lock;
    std::map<int, std::vector<std::string>>* m_received;
  };
  std::mutex receivedLock;
  std::map<int, std::vector<std::string>> received;

  // The main thread steps through states: none, manager 0, none, manager 1, ... `state` is even
  // while one holds and odd while the next is being set, so a logger that reads the same even
  // number before and after a record knows where the record had to go.
  std::atomic<int> state{0};
  std::vector<int> managerOf{-1};  // per even state / 2: the manager's index, -1 for none
  struct Logged {
    int before, after;
  };
  std::vector<std::vector<Logged>> logged(kThreads);
  std::vector<std::atomic<int>> settled(kThreads);  // the last state a thread logged a record wholly in
  for (auto& s : settled) s = -1;
  std::atomic<bool> stop{false};

  IApplication* app = CreateKuvoFactory()->CreateApp(nullptr, nullptr, "KUVOHOST", FALSE);
  std::string err;
  {
    StderrCapture capture;
    std::vector<std::thread> loggers;
    for (int t = 0; t < kThreads; t++)
      loggers.emplace_back([&, t] {
        for (int i = 0; !stop; i++) {
          int before = state.load();
          SLOG("race", 4) << t << ":" << i;
          int after = state.load();
          logged[t].push_back({before, after});
          if (before == after && before % 2 == 0) {
            settled[t] = before;
            // On again once the next change begins: the records race with the changes, and pile
            // up no faster than the states change.
            while (state.load() == before && !stop) std::this_thread::yield();
          }
        }
      });
    // Every logger logs a record wholly within each state before the next one comes.
    auto everyLoggerIn = [&](int s) {
      const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
      for (auto& seen : settled)
        while (seen.load() < s) {
          if (std::chrono::steady_clock::now() >= end) return false;
          std::this_thread::yield();
        }
      return true;
    };
    auto change = [&](ILogMgr* mgr, int index) {
      state++;
      app->SetLogManager(mgr);
      managerOf.push_back(index);
      state++;
      return everyLoggerIn(state.load());
    };
    bool inTime = everyLoggerIn(0);
    for (int k = 0; k < kManagers && inTime; k++) {
      NumberedLogMgr* mgr = new NumberedLogMgr(k, &receivedLock, &received);
      inTime = change(mgr, k);
      mgr->Release();  // the application holds the only reference now
      inTime = inTime && change(nullptr, -1);
    }
    stop = true;
    for (auto& th : loggers) th.join();
    err = capture.Finish();
    ASSERT_TRUE(inTime) << "a logger stopped logging";
  }
  app->Release();
  ASSERT_EQ(received.size(), size_t(kManagers)) << "every manager went with its last reference";

  // Where each record arrived: a manager's index, -1 for standard error.
  constexpr int kNowhere = -2;
  std::vector<std::vector<int>> arrived(kThreads);
  for (int t = 0; t < kThreads; t++) arrived[t].assign(logged[t].size(), kNowhere);
  int doubled = 0, unknown = 0;
  auto arrive = [&](const std::string& msg, int where) {
    int t = -1;
    size_t i = 0;
    if (sscanf(msg.c_str(), "%d:%zu", &t, &i) != 2 || t < 0 || t >= kThreads || i >= arrived[t].size()) {
      unknown++;
      return;
    }
    if (arrived[t][i] != kNowhere) doubled++;
    arrived[t][i] = where;
  };
  for (const auto& m : received)
    for (const std::string& msg : m.second) arrive(msg, m.first);
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("race[4] ", 0) == 0)
      arrive(line.substr(8), -1);
    else
      unknown++;
  }
  EXPECT_EQ(doubled, 0);
  EXPECT_EQ(unknown, 0);

  int lost = 0, misplaced = 0;
  for (int t = 0; t < kThreads; t++)
    for (size_t i = 0; i < logged[t].size(); i++) {
      int where = arrived[t][i];
      if (where == kNowhere) {
        lost++;
        continue;
      }
      // The states that held at some moment between the two reads.
      const Logged& l = logged[t][i];
      int first = l.before % 2 ? l.before - 1 : l.before, last = l.after % 2 ? l.after + 1 : l.after;
      bool allowed = false;
      for (int s = first; s <= last && !allowed; s += 2) allowed = managerOf[s / 2] == where;
      if (!allowed && misplaced++ < 5)
        ADD_FAILURE() << "record " << t << ":" << i << " went to " << where << ", logged in states " << l.before
                      << ".." << l.after;
    }
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(misplaced, 0);
}
