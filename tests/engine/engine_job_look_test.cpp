// The owner thread's look for jobs from other threads: while it looks, a job is seen in the queue
// and spares the wake handle its write; once it stops looking, jobs wake the handle again, and no
// job is ever left without either.
#include <poll.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "engine_fixture.h"
#include "host_loop.h"

using enginetest::Engine;

namespace {

constexpr int kWaitTimeout = qjsloop::kWaitTimedOut;

// The loop of ctx's runtime (the fixture attached it).
qjsloop::HostLoop* Loop(JSContext* ctx) { return qjsloop::HostLoop::Attach(JS_GetRuntime(ctx)); }

struct FakeHandle {
  int fd;
  int events;
};

void* FakeFromFd(int fd, int events) { return new FakeHandle{fd, events}; }
void FakeRelease(void* h) { delete static_cast<FakeHandle*>(h); }
const qjsloop::HandleOps kFakeOps = {FakeFromFd, FakeRelease};

// Whether the wake handle (slot 0 of the list) becomes readable within `ms`.
bool WakeHandleReady(JSContext* ctx, int ms) {
  void* handles[8] = {};
  int timeout = -1;
  int n = Loop(ctx)->PrepareWaitList(handles, 8, &timeout);
  if (n < 1) return false;
  const auto* h = static_cast<const FakeHandle*>(handles[0]);
  pollfd p{h->fd, static_cast<short>(h->events), 0};
  int r;
  do {
    r = poll(&p, 1, ms);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

std::atomic<int> g_ran{0};

JSValue CountJob(JSContext*, void*) {
  g_ran++;
  return JS_UNDEFINED;
}

class JobLook : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ran = 0;
    qjsloop::SetHandleOps(&kFakeOps);
    e = std::make_unique<Engine>();
  }
  void TearDown() override {
    e.reset();
    qjsloop::SetHandleOps(nullptr);
  }
  std::unique_ptr<Engine> e;
};

TEST_F(JobLook, AJobQueuedWhileLookingIsSeenWithoutAWakeAndRuns) {
  EXPECT_FALSE(Loop(e->ctx)->LookForJobs(true));
  std::thread([&] { ASSERT_EQ(qjsloop::PostJob(e->ctx, CountJob, nullptr), 0); }).join();
  EXPECT_TRUE(Loop(e->ctx)->LookForJobs(true)) << "the look sees the job";
  EXPECT_TRUE(Loop(e->ctx)->LookForJobs(false)) << "still queued when the look ends";
  EXPECT_FALSE(WakeHandleReady(e->ctx, 0)) << "the wake handle was spared";
  Loop(e->ctx)->HandleWaitResult(e->ctx, kWaitTimeout);
  EXPECT_EQ(g_ran.load(), 1);
  EXPECT_FALSE(Loop(e->ctx)->LookForJobs(false));
  EXPECT_FALSE(WakeHandleReady(e->ctx, 0));

  // Not looking: a job wakes the handle as before, and runs.
  std::thread([&] { ASSERT_EQ(qjsloop::PostJob(e->ctx, CountJob, nullptr), 0); }).join();
  EXPECT_TRUE(WakeHandleReady(e->ctx, 0));
  Loop(e->ctx)->HandleWaitResult(e->ctx, 0);
  EXPECT_EQ(g_ran.load(), 2);
  EXPECT_FALSE(WakeHandleReady(e->ctx, 0)) << "drained";
}

// The owner looks for a moment, stops, and sleeps on the wake handle when it saw nothing, while
// another thread queues jobs at every moment of that: each job is seen by a look or wakes the
// sleep (a lost one would leave the sleep to its 10 s bound).
TEST_F(JobLook, NoJobIsLostBetweenLookingAndSleeping) {
  constexpr int kJobs = 3000;
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    for (int i = 0; i < kJobs; i++) {
      while (g_ran.load() < i && !stop.load()) {
      }  // one job in flight at a time
      for (int spin = i % 64; spin > 0; spin--) __builtin_ia32_pause();
      qjsloop::PostJob(e->ctx, CountJob, nullptr);
    }
  });
  qjsloop::HostLoop* loop = Loop(e->ctx);
  int sleeps = 0;
  while (g_ran.load() < kJobs) {
    bool seen = false;
    for (int i = 0; i < (g_ran.load() % 7) * 20 && !seen; i++) seen = loop->LookForJobs(true);
    seen = loop->LookForJobs(false) || seen;
    int result = kWaitTimeout;
    if (!seen) {
      sleeps++;
      if (!WakeHandleReady(e->ctx, 10000)) {
        ADD_FAILURE() << "job " << g_ran.load() << " was lost";
        break;
      }
      result = 0;
    }
    loop->HandleWaitResult(e->ctx, result);
  }
  stop = true;
  producer.join();
  EXPECT_EQ(g_ran.load(), kJobs);
  EXPECT_GT(sleeps, 0);
}

}  // namespace
