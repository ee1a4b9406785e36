#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "helpers.h"
#include "wait_until.h"

using namespace KUVO;

namespace {

struct Journal {
  std::mutex lock;
  std::vector<std::pair<int, DWORD>> runs;  // (tag, thread that ran it)
  std::atomic<int> live{0};
};

// A posted call with a tag; counts its live copies so leaks and double frees show.
class TagTask : public SRunnable {
 public:
  TagTask(void* target, Journal* journal, int tag, IMessageLoop* quitLoop = nullptr, int quitCode = 0)
      : SRunnable(target), m_journal(journal), m_tag(tag), m_quitLoop(quitLoop), m_quitCode(quitCode) {
    ++m_journal->live;
  }
  ~TagTask() override { --m_journal->live; }
  IRunnable* clone() const override { return new TagTask(m_obj, m_journal, m_tag, m_quitLoop, m_quitCode); }
  void run() override {
    {
      std::lock_guard<std::mutex> guard(m_journal->lock);
      m_journal->runs.emplace_back(m_tag, GetCurrentThreadId());
    }
    if (m_quitLoop) m_quitLoop->Quit(m_quitCode);
  }

 private:
  Journal* m_journal;
  int m_tag;
  IMessageLoop* m_quitLoop;
  int m_quitCode;
};

// Runs a loop on a thread of its own; the loop is made on that thread.
class LoopThread {
 public:
  template <class Loop = SMessageLoop>
  static LoopThread* Start() {
    LoopThread* t = new LoopThread();
    t->m_thread = std::thread([t] {
      Loop* loop = new Loop();
      t->m_tid = GetCurrentThreadId();
      t->m_loop = loop;
      t->m_ready = true;
      t->m_code = loop->Run();
    });
    while (!t->m_ready) std::this_thread::yield();
    return t;
  }
  ~LoopThread() {
    if (m_thread.joinable()) m_thread.join();
    if (m_loop) m_loop->Release();
  }
  int Join() {
    m_thread.join();
    return m_code;
  }
  SMessageLoop* loop() const { return m_loop; }
  DWORD tid() const { return m_tid; }

 private:
  std::thread m_thread;
  std::atomic<bool> m_ready{false};
  SMessageLoop* m_loop = nullptr;
  DWORD m_tid = 0;
  int m_code = -1;
};

}  // namespace

TEST(MessageLoop, PostTaskFromAnotherThreadRunsOnLoopThreadAndWakesIt) {
  Journal journal;
  std::unique_ptr<LoopThread> t(LoopThread::Start());
  // The loop is blocked in its wait; posts from two threads must wake it and run in post order
  // per poster. The last task quits the loop.
  std::thread poster([&] {
    for (int i = 0; i < 50; i++) {
      TagTask task(nullptr, &journal, i);
      EXPECT_TRUE(t->loop()->PostTask(&task));
    }
  });
  poster.join();
  {
    TagTask last(nullptr, &journal, 1000, t->loop(), 42);
    t->loop()->PostTask(&last);
  }
  EXPECT_EQ(t->Join(), 42);
  ASSERT_EQ(journal.runs.size(), 51u);
  for (int i = 0; i < 51; i++) {
    EXPECT_EQ(journal.runs[i].first, i < 50 ? i : 1000);
    EXPECT_EQ(journal.runs[i].second, t->tid());
  }
  // Every queued copy was released once; the temporaries went with their scopes.
  EXPECT_EQ(journal.live, 0);
}

TEST(MessageLoop, RemoveTasksForObjectDropsOnlyThatTarget) {
  Journal journal;
  int a = 0, b = 0;
  SMessageLoop* loop = new SMessageLoop();
  for (int i = 0; i < 3; i++) {
    TagTask ta(&a, &journal, 1), tb(&b, &journal, 2);
    loop->PostTask(&ta);
    loop->PostTask(&tb);
  }
  EXPECT_EQ(journal.live, 6);
  EXPECT_EQ(loop->RemoveTasksForObject(&a), 3);
  EXPECT_EQ(loop->RemoveTasksForObject(&a), 0);
  EXPECT_EQ(journal.live, 3);
  loop->ExecutePendingTask();
  ASSERT_EQ(journal.runs.size(), 3u);
  for (auto& run : journal.runs) EXPECT_EQ(run.first, 2);
  EXPECT_EQ(journal.live, 0);
  // Tasks still queued when the loop goes are released, never run.
  TagTask tc(&a, &journal, 3);
  loop->PostTask(&tc);
  loop->Release();
  EXPECT_EQ(journal.live, 1);  // only the temporary `tc`
  EXPECT_EQ(journal.runs.size(), 3u);
}

// A nested loop keeps its parent loop: the parent's maker may let go of it first.
TEST(MessageLoop, NestedLoopKeepsItsParent) {
  SMessageLoop* parent = new SMessageLoop();
  SMessageLoop* nested = new SMessageLoop(parent);
  parent->Release();
  ASSERT_EQ(nested->GetParentLoop(), parent);
  EXPECT_FALSE(nested->GetParentLoop()->IsRunning());
  nested->Release();  // and gives it back
}

// A task's wake-up message can be taken by another loop of the thread (a modal loop peeking the
// queue) before the loop runs the task. The loop must neither block on a queued task nor stop
// being woken by later tasks.
TEST(MessageLoop, TasksStillRunWhenAnotherLoopTookTheirWakeUp) {
  Journal journal;
  SMessageLoop* loop = new SMessageLoop();
  std::atomic<bool> rescued{false};
  std::mutex doneLock;
  std::condition_variable doneChanged;
  bool done = false;
  // Ends a wait that should never have begun (or never ended), so a fault fails instead of hanging.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> guard(doneLock);
    if (doneChanged.wait_for(guard, testsupport::kHangLimit, [&] { return done; })) return;
    rescued = true;
    loop->Quit(-1);
  });
  {
    TagTask first(nullptr, &journal, 1);
    loop->PostTask(&first);
  }
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
  }
  EXPECT_TRUE(loop->WaitMsg());  // returns at once: a task is queued
  EXPECT_FALSE(rescued.load());
  loop->ExecutePendingTask();
  // Tasks posted from elsewhere while the loop waits wake it, each burst once or more.
  std::thread poster([&] {
    for (int i = 0; i < 20; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(i % 5 == 0 ? 5 : 0));
      TagTask task(nullptr, &journal, 2 + i, i == 19 ? loop : nullptr, 4);
      loop->PostTask(&task);
    }
  });
  EXPECT_EQ(loop->Run(), 4);
  poster.join();
  {
    std::lock_guard<std::mutex> guard(doneLock);
    done = true;
  }
  doneChanged.notify_all();
  watchdog.join();
  EXPECT_FALSE(rescued.load());
  ASSERT_EQ(journal.runs.size(), 21u);
  for (int i = 0; i < 21; i++) EXPECT_EQ(journal.runs[i].first, i + 1);
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
  }
  loop->Release();
}

TEST(MessageLoop, QuitFromAnotherThreadEndsRunWithItsCode) {
  for (int code : {0, 7, -3}) {
    std::unique_ptr<LoopThread> t(LoopThread::Start());
    std::thread([&] { t->loop()->Quit(code); }).join();
    EXPECT_EQ(t->Join(), code);
    EXPECT_FALSE(t->loop()->IsRunning());
  }
}

TEST(MessageLoop, QuitMessageAndRerun) {
  // WM_QUIT of the thread ends the loop with its code; a loop can run again afterwards.
  SMessageLoop* loop = new SMessageLoop();
  PostQuitMessage(5);
  EXPECT_EQ(loop->Run(), 5);
  Journal journal;
  TagTask task(nullptr, &journal, 1, loop, 6);
  loop->PostTask(&task);
  EXPECT_EQ(loop->Run(), 6);
  EXPECT_EQ(journal.runs.size(), 1u);
  loop->Release();
}

namespace {
// A wait replaced as a script loop does: FALSE at once while quitting.
class CountingLoop : public SMessageLoop {
 public:
  std::atomic<int> waits{0};
  std::atomic<int> waitsWhileQuitting{0};
  BOOL WaitMsg() override {
    ++waits;
    if (m_bQuit) {
      ++waitsWhileQuitting;
      return FALSE;
    }
    return SMessageLoop::WaitMsg();
  }
};

struct SwallowTimers : IMsgFilter {
  int seen = 0;
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_APP) return FALSE;
    seen++;
    return TRUE;
  }
};

struct IdleCounter : IIdleHandler {
  std::atomic<int> calls{0};
  BOOL OnIdle() override {
    ++calls;
    return FALSE;
  }
};
}  // namespace

TEST(MessageLoop, FiltersIdleHandlersAndDerivedWait) {
  CountingLoop* loop = new CountingLoop();
  SwallowTimers filter;
  IdleCounter idle;
  EXPECT_TRUE(loop->AddMessageFilter(&filter));
  EXPECT_TRUE(loop->AddIdleHandler(&idle));
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 1, 2);
  PostThreadMessageA(GetCurrentThreadId(), WM_APP, 3, 4);
  std::thread quitter([&] {
    while (idle.calls == 0) std::this_thread::yield();
    loop->Quit(9);
  });
  EXPECT_EQ(loop->Run(), 9);
  quitter.join();
  EXPECT_EQ(filter.seen, 2);
  EXPECT_GE(loop->waits, 1);
  EXPECT_TRUE(loop->RemoveMessageFilter(&filter));
  EXPECT_FALSE(loop->RemoveMessageFilter(&filter));
  EXPECT_TRUE(loop->RemoveIdleHandler(&idle));
  EXPECT_FALSE(loop->AddMessageFilter(nullptr));
  EXPECT_FALSE(loop->PostTask(nullptr));
  loop->Release();
}

namespace {
struct Target {
  std::vector<std::string> calls;
  void OnText(int code, const SStringA& text) { calls.push_back(std::to_string(code) + ":" + text.c_str()); }
  int OnThree(int a, unsigned long b, unsigned long c) {
    calls.push_back(std::to_string(a + b + c));
    return 0;
  }
};
}  // namespace

TEST(MessageLoop, MemberCallRunnablesCarryTheirOwnArgumentCopies) {
  Target target;
  SMessageLoop* loop = new SMessageLoop();
  {
    SStringA body("body");
    SFunctor2<Target, void (Target::*)(int, const SStringA&), int, SStringA> call(&target, &Target::OnText, 7, body);
    body = "changed";
    EXPECT_STREQ(call.getClassInfo(), "getClassInfo");
    EXPECT_EQ(call.getObject(), &target);
    loop->PostTask(&call);
    // A stored pointer is turned into the member's parameter type when the call runs.
    SFunctor2<Target, void (Target::*)(int, const SStringA&), int, const char*> ptr(&target, &Target::OnText, 8, "");
    loop->PostTask(&ptr);
    SFunctor3<Target, int (Target::*)(int, unsigned long, unsigned long), int, unsigned long, unsigned long> three(
        &target, &Target::OnThree, 1, 2, 3);
    loop->PostTask(&three);
  }  // the temporaries are gone; the queued clones stand alone
  loop->ExecutePendingTask();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"7:body", "8:", "6"}));
  loop->Release();
}
