// The host loop's wait list, jobs queued from other threads, workers and teardown, driven the way a
// foreign message loop drives them. Handles are faked by a small fd+events record and the wait by
// poll(), which keeps the level-triggered, non-consuming behaviour of the platform's handles.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "host_loop.h"
#include "printer.h"
#include "temp_dir.h"
#include "wait_until.h"

using enginetest::Engine;

namespace {

constexpr int kCapacity = 63;
constexpr int kWaitTimeout = qjsloop::kWaitTimedOut;
// An "infinite" wait is cut off here, so a fault fails the test instead of hanging it.
constexpr int kBoundMs = 60000;

struct FakeHandle {
  int fd;
  int events;
};

std::atomic<int> g_liveHandles{0};

void* FakeFromFd(int fd, int events) {
  ++g_liveHandles;
  return new FakeHandle{fd, events};
}

void FakeRelease(void* h) {
  --g_liveHandles;
  delete static_cast<FakeHandle*>(h);
}

const qjsloop::HandleOps kFakeOps = {FakeFromFd, FakeRelease};

const FakeHandle* Fake(void* h) { return static_cast<const FakeHandle*>(h); }

struct WaitList {
  void* handles[kCapacity];
  int timeout = -1, n = 0;
};

// The loop of ctx's runtime (the fixture attached it).
qjsloop::HostLoop* Loop(JSContext* ctx) { return qjsloop::HostLoop::Attach(JS_GetRuntime(ctx)); }

void Handle(JSContext* ctx, int waitResult) { Loop(ctx)->HandleWaitResult(ctx, waitResult); }

int ServeDueWork(JSContext* ctx) { return Loop(ctx)->ServeDueWork(ctx) ? 1 : 0; }

WaitList Prepare(JSContext* ctx, int capacity = kCapacity, int presetTimeout = -1) {
  WaitList wl;
  for (void*& h : wl.handles) h = nullptr;
  wl.timeout = presetTimeout;
  wl.n = Loop(ctx)->PrepareWaitList(wl.handles, capacity, &wl.timeout);
  return wl;
}

// The lowest ready index, or kWaitTimeout when the time-out passes first.
int Wait(const WaitList& wl, int timeoutMs) {
  std::vector<pollfd> pfd;
  for (int i = 0; i < wl.n; ++i)
    pfd.push_back({Fake(wl.handles[i])->fd, static_cast<short>(Fake(wl.handles[i])->events), 0});
  int t = timeoutMs < 0 ? kBoundMs : timeoutMs;
  int r;
  do {
    r = poll(pfd.data(), pfd.size(), t);
  } while (r < 0 && errno == EINTR);
  if (r <= 0) return kWaitTimeout;
  for (size_t i = 0; i < pfd.size(); ++i)
    if (pfd[i].revents) return static_cast<int>(i);
  return kWaitTimeout;
}

// One wait of the message loop: prepare, wait with the engine's time-out, hand the result back.
int Step(JSContext* ctx, int capacity = kCapacity) {
  WaitList wl = Prepare(ctx, capacity);
  int r = Wait(wl, wl.timeout);
  Handle(ctx, r);
  return r;
}

template <class Pred>
bool StepUntil(JSContext* ctx, Pred done, int maxSteps = 50, int capacity = kCapacity) {
  for (int i = 0; i < maxSteps && !done(); ++i) Step(ctx, capacity);
  return done();
}

std::mutex g_printMutex;
std::vector<std::string> g_printed;

void CapturePrinter(const char* text, int length) {
  std::lock_guard<std::mutex> lock(g_printMutex);
  g_printed.emplace_back(text, static_cast<size_t>(length));
}

class EngineLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    g_liveHandles = 0;
    qjsloop::SetHandleOps(&kFakeOps);
    e = std::make_unique<Engine>();
  }
  void TearDown() override {
    e.reset();
    EXPECT_EQ(g_liveHandles.load(), 0) << "wait handles not released";
    qjsloop::SetHandleOps(nullptr);
  }
  bool Global(const char* expr) { return e->EvalString(expr) == "true"; }

  std::unique_ptr<Engine> e;
};

// ---- jobs from other threads ----

struct JobRecord {
  std::thread::id ranOn;
  std::vector<std::string> calls;
  void* opaque = nullptr;
};

// Records the call; the text of the context's global `jobText` when there is one.
JSValue RecordJob(JSContext* ctx, void* opaque) {
  auto* rec = static_cast<JobRecord*>(opaque);
  rec->ranOn = std::this_thread::get_id();
  rec->opaque = opaque;
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue text = JS_GetPropertyStr(ctx, global, "jobText");
  const char* s = JS_IsUndefined(text) ? nullptr : JS_ToCString(ctx, text);
  rec->calls.push_back(s ? s : "");
  JS_FreeCString(ctx, s);
  JS_FreeValue(ctx, text);
  JS_FreeValue(ctx, global);
  return JS_UNDEFINED;
}

JSValue CountJob(JSContext*, void* opaque) {
  ++*static_cast<std::atomic<int>*>(opaque);
  return JS_UNDEFINED;
}

JSValue ThrowingJob(JSContext* ctx, void*) { return JS_ThrowTypeError(ctx, "engine-test job failed"); }

JSValue RequeueJob(JSContext* ctx, void* opaque) {
  qjsloop::PostJob(ctx, RecordJob, opaque);
  return JS_UNDEFINED;
}

TEST_F(EngineLoop, IdleListHoldsOnlyTheWakeHandleAndNoTimeout) {
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.n, 1);
  EXPECT_EQ(wl.timeout, -1);
  EXPECT_EQ(Fake(wl.handles[0])->events, POLLIN);
  EXPECT_EQ(wl.handles[1], nullptr);
  EXPECT_EQ(Wait(wl, 0), kWaitTimeout);
  // handles are kept with their owner, not made for every wait
  WaitList again = Prepare(e->ctx);
  EXPECT_EQ(again.handles[0], wl.handles[0]);
  EXPECT_EQ(g_liveHandles.load(), 1);
}

TEST_F(EngineLoop, JobFromAnotherThreadWakesSlotZeroAndRunsOnTheContextThread) {
  JobRecord rec;
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.timeout, -1);
  std::thread other([&] { EXPECT_EQ(qjsloop::PostJob(e->ctx, RecordJob, &rec), 0); });
  int r = Wait(wl, wl.timeout);
  other.join();
  ASSERT_EQ(r, 0);
  EXPECT_TRUE(rec.calls.empty()) << "ran before the wait result was handed back";
  Handle(e->ctx, r);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.ranOn, std::this_thread::get_id());
  EXPECT_EQ(rec.opaque, &rec);

  // served: the wake handle is quiet again and the engine has nothing due
  WaitList after = Prepare(e->ctx);
  EXPECT_EQ(after.timeout, -1);
  EXPECT_EQ(Wait(after, 0), kWaitTimeout);
}

// A job carries an opaque pointer only (script values do not cross threads): it makes its values
// on the context's thread, when it runs; jobs run in the order they came.
TEST_F(EngineLoop, JobsRunInOrderAndReadTheContextWhenTheyRun) {
  struct Tagged {
    std::vector<std::string>* log;
    const char* tag;
  };
  std::vector<std::string> log;
  Tagged first{&log, "first"}, second{&log, "second"};
  auto tagJob = [](JSContext* ctx, void* opaque) -> JSValue {
    auto* t = static_cast<Tagged*>(opaque);
    JSValue global = JS_GetGlobalObject(ctx);
    JSValue text = JS_GetPropertyStr(ctx, global, "jobText");
    const char* s = JS_ToCString(ctx, text);
    t->log->push_back(std::string(t->tag) + ": " + (s ? s : "?"));
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, text);
    JS_FreeValue(ctx, global);
    return JS_UNDEFINED;
  };
  std::thread other([&] {
    EXPECT_EQ(qjsloop::PostJob(e->ctx, tagJob, &first), 0);
    EXPECT_EQ(qjsloop::PostJob(e->ctx, tagJob, &second), 0);
  });
  other.join();
  e->EvalString("globalThis.jobText = 'made on the context thread'");

  WaitList wl = Prepare(e->ctx);
  EXPECT_EQ(wl.timeout, 0) << "queued jobs must not wait";
  Handle(e->ctx, Wait(wl, wl.timeout));
  EXPECT_EQ(log, (std::vector<std::string>{"first: made on the context thread", "second: made on the context thread"}));
}

TEST_F(EngineLoop, JobQueuedByAJobRunsInALaterCallAndWakesIt) {
  JobRecord rec;
  ASSERT_EQ(qjsloop::PostJob(e->ctx, RequeueJob, &rec), 0);
  Step(e->ctx);
  EXPECT_TRUE(rec.calls.empty());
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(Wait(wl, 0), 0);
  Handle(e->ctx, 0);
  EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(EngineLoop, ThrowingJobIsWrittenOnceAndDropped) {
  ASSERT_EQ(qjsloop::PostJob(e->ctx, ThrowingJob, nullptr), 0);
  testing::internal::CaptureStderr();
  Step(e->ctx);
  WaitList wl = Prepare(e->ctx);
  EXPECT_EQ(wl.timeout, -1) << "the job is gone";
  Handle(e->ctx, Wait(wl, 0));
  std::string err = testing::internal::GetCapturedStderr();
  const std::string msg = "engine-test job failed";
  size_t first = err.find(msg);
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(err.find(msg, first + 1), std::string::npos) << err;
  JSValue pending = JS_GetException(e->ctx);
  EXPECT_TRUE(JS_IsNull(pending));
  JS_FreeValue(e->ctx, pending);
}

// ---- the engine's own error reports ----

JSValue ThrowingStockJob(JSContext* ctx, int, JSValueConst*) {
  return JS_ThrowRangeError(ctx, "engine-test stock job");
}

// Each way the engine reports a script error on its own: a timer callback, a handler, a job of the
// engine's queue and a job from another thread.
struct ErrorSource {
  const char* name;
  const char* message;
  std::function<void(Engine&)> start;
};

// A few waits that never block for long: enough for every source to report.
void ServeBriefly(JSContext* ctx) {
  for (int i = 0; i < 3; ++i) {
    WaitList wl = Prepare(ctx);
    Handle(ctx, Wait(wl, wl.timeout < 0 || wl.timeout > 50 ? 50 : wl.timeout));
  }
}

std::vector<ErrorSource> ErrorSources() {
  return {
      {"timer callback", "Error: engine-test timer",
       [](Engine& e) {
         ASSERT_TRUE(
             e.Run("import * as os from 'os';\n"
                   "function tick() { throw new Error('engine-test timer'); }\n"
                   "os.setTimeout(tick, 0);"));
       }},
      {"read handler", "TypeError: engine-test handler",
       [](Engine& e) {
         ASSERT_TRUE(
             e.Run("import * as os from 'os';\n"
                   "const [r, w] = os.pipe();\n"
                   "os.write(w, new Uint8Array([1]).buffer, 0, 1);\n"
                   "os.setReadHandler(r, () => {\n"
                   "  os.setReadHandler(r, null); os.close(r); os.close(w);\n"
                   "  throw new TypeError('engine-test handler');\n"
                   "});"));
       }},
      {"queued job", "RangeError: engine-test stock job",
       [](Engine& e) { ASSERT_EQ(JS_EnqueueJob(e.ctx, ThrowingStockJob, 0, nullptr), 0); }},
      {"job from another thread", "TypeError: engine-test job failed",
       [](Engine& e) { ASSERT_EQ(qjsloop::PostJob(e.ctx, ThrowingJob, nullptr), 0); }},
  };
}

TEST_F(EngineLoop, ErrorReportsGoThroughThePrinterOnceWithTheirStack) {
  for (const ErrorSource& src : ErrorSources()) {
    SCOPED_TRACE(src.name);
    e = std::make_unique<Engine>();
    src.start(*e);
    {
      std::lock_guard<std::mutex> lock(g_printMutex);
      g_printed.clear();
    }
    qjsloop::SetPrinter(CapturePrinter);
    testing::internal::CaptureStderr();
    ServeBriefly(e->ctx);
    std::string err = testing::internal::GetCapturedStderr();
    qjsloop::SetPrinter(nullptr);
    EXPECT_EQ(err, "") << "nothing bypasses the printer";
    std::lock_guard<std::mutex> lock(g_printMutex);
    ASSERT_EQ(g_printed.size(), 1u);
    const std::string& text = g_printed[0];
    EXPECT_EQ(text.rfind(src.message, 0), 0u) << text;
    EXPECT_NE(text.back(), '\n') << "the sink ends the record itself";
    // Errors thrown by script carry their stack on the lines after the message.
    if (std::string(src.name).find("job") == std::string::npos)
      EXPECT_EQ(text.find("\n    at ", 0), std::string(src.message).size()) << text;
    JSValue pending = JS_GetException(e->ctx);
    EXPECT_TRUE(JS_IsNull(pending));
    JS_FreeValue(e->ctx, pending);
  }
}

TEST_F(EngineLoop, ErrorReportsWithoutPrinterGoToStandardError) {
  for (const ErrorSource& src : ErrorSources()) {
    SCOPED_TRACE(src.name);
    e = std::make_unique<Engine>();
    src.start(*e);
    qjsloop::SetPrinter(nullptr);
    testing::internal::CaptureStderr();
    ServeBriefly(e->ctx);
    std::string err = testing::internal::GetCapturedStderr();
    size_t first = err.find(src.message);
    ASSERT_EQ(first, 0u) << err;
    EXPECT_EQ(err.find(src.message, first + 1), std::string::npos) << err;
    EXPECT_EQ(err.back(), '\n');
  }
}

// A thrown value whose text cannot be made is still reported, and leaves nothing pending.
TEST_F(EngineLoop, ErrorReportOfAThrowingValueLeavesNoPendingException) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os';\n"
             "os.setTimeout(() => { throw { toString() { throw new Error('inner'); } }; }, 0);\n"
             "os.setTimeout(() => { globalThis.after = 1; }, 0);"));
  {
    std::lock_guard<std::mutex> lock(g_printMutex);
    g_printed.clear();
  }
  qjsloop::SetPrinter(CapturePrinter);
  ServeBriefly(e->ctx);
  qjsloop::SetPrinter(nullptr);
  EXPECT_EQ(e->EvalString("globalThis.after"), "1");
  std::lock_guard<std::mutex> lock(g_printMutex);
  EXPECT_EQ(g_printed, std::vector<std::string>{"[exception]"});
  JSValue pending = JS_GetException(e->ctx);
  EXPECT_TRUE(JS_IsNull(pending));
  JS_FreeValue(e->ctx, pending);
}

// Sets *opaque to 1 while the runtime still has the engine's handlers, else -1.
void NoteTeardown(JSRuntime* rt, void* opaque) {
  if (opaque) *static_cast<int*>(opaque) = JS_GetRuntimeOpaque(rt) ? 1 : -1;
}

TEST_F(EngineLoop, PostRefusesBadArgumentsAndRuntimesWithoutALoop) {
  EXPECT_EQ(qjsloop::PostJob(nullptr, RecordJob, nullptr), -1);
  EXPECT_EQ(qjsloop::PostJob(e->ctx, nullptr, nullptr), -1);
  // A runtime without the engine's handlers has no loop: nothing could ever run the job.
  JSRuntime* bare = JS_NewRuntime();
  JSContext* bareCtx = JS_NewContext(bare);
  EXPECT_EQ(qjsloop::HostLoop::Attach(bare), nullptr);
  EXPECT_EQ(qjsloop::PostJob(bareCtx, RecordJob, nullptr), -1);
  EXPECT_EQ(qjsloop::AtTeardown(bare, NoteTeardown, nullptr), -1);
  JS_FreeContext(bareCtx);
  JS_FreeRuntime(bare);
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

// ---- timers and promise jobs ----

TEST_F(EngineLoop, TimeoutFollowsTheEnginesNextDueWork) {
  struct Case {
    const char* name;
    const char* script;
    int preset;
    int min, max;
  } cases[] = {
      {"due timer", "os.setTimeout(() => {}, 0);", -1, 0, 0},
      {"50 ms timer", "os.setTimeout(() => {}, 50);", -1, 0, 50},
      {"earliest of several", "os.setTimeout(() => {}, 60000); os.setTimeout(() => {}, 50);", -1, 0, 50},
      {"caller's lower time-out stays", "os.setTimeout(() => {}, 60000);", 5, 5, 5},
      {"pending promise job", "globalThis.p = Promise.resolve().then(() => {});", -1, 0, 0},
      {"far timer", "os.setTimeout(() => {}, 60000);", -1, 50000, 60000},
      {"negative delay is due", "os.setTimeout(() => {}, -5);", -1, 0, 0},
      {"huge delays do not overflow", "os.setTimeout(() => {}, 2 ** 62); os.setTimeout(() => {}, 2n ** 63n - 1n);", -1,
       1000000000, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine fresh;
    ASSERT_TRUE(fresh.Run(std::string("import * as os from 'os';\n") + c.script));
    WaitList wl = Prepare(fresh.ctx, kCapacity, c.preset);
    EXPECT_EQ(wl.n, 1);
    EXPECT_GE(wl.timeout, c.min);
    EXPECT_LE(wl.timeout, c.max);
  }
}

// The time-out comes from a remembered earliest deadline: it must follow every timer added or
// cleared between turns, whether or not it was the earliest.
TEST_F(EngineLoop, TimeoutFollowsTimersAddedAndClearedBetweenTurns) {
  struct Step {
    const char* name;
    const char* script;
    int min, max;
  } steps[] = {
      {"far and near", "globalThis.far = os.setTimeout(f, 60000); globalThis.near = os.setTimeout(f, 50);", 0, 50},
      {"earliest cleared", "os.clearTimeout(near);", 50000, 60000},
      {"earlier one added", "globalThis.mid = os.setTimeout(f, 20000);", 10000, 20000},
      {"later one cleared", "os.clearTimeout(far);", 10000, 20000},
      {"cleared twice", "os.clearTimeout(far);", 10000, 20000},
      {"last one cleared", "os.clearTimeout(mid);", -1, -1},
      {"due one added", "os.setTimeout(f, 0);", 0, 0},
  };
  ASSERT_TRUE(e->Run("globalThis.f = () => {};"));
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(e->Run(std::string("import * as os from 'os';\n") + s.script));
    WaitList wl = Prepare(e->ctx);
    EXPECT_GE(wl.timeout, s.min);
    EXPECT_LE(wl.timeout, s.max);
  }
}

// A timer that is not yet due is never served, however the list changed during the turn.
TEST_F(EngineLoop, TimersChangedByACallbackAreServedOnlyWhenDue) {
  ASSERT_TRUE(e->Run(R"(
        import * as os from 'os';
        globalThis.log = [];
        const late = os.setTimeout(() => log.push('late'), 60000);
        os.setTimeout(() => {
          log.push('a');
          os.clearTimeout(late);
          globalThis.c = os.setTimeout(() => log.push('c'), 50000);
        }, 0);
        os.setTimeout(() => log.push('b'), 0);
    )"));
  Handle(e->ctx, kWaitTimeout);
  EXPECT_EQ(e->EvalString("log.join()"), "a,b");
  WaitList wl = Prepare(e->ctx);
  EXPECT_GT(wl.timeout, 0);
  EXPECT_LE(wl.timeout, 50000);
  // A short one instead runs once due, never earlier. The engine counts time in whole
  // milliseconds: a deadline made at 10.9 ms for 40 ms is due at 50 ms, 39.1 ms later in a finer
  // clock.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(e->Run("import * as os from 'os'; os.clearTimeout(c); os.setTimeout(() => log.push('d'), 40);"));
  ASSERT_TRUE(StepUntil(e->ctx, [&] { return e->EvalString("log.join()") == "a,b,d"; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(39000));
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

TEST_F(EngineLoop, FiftyMsTimerEndsTheWaitByTimeoutAndRunsInThatCall) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.fired = false;"
             "os.setTimeout(() => { fired = true; }, 50);"));
  WaitList wl = Prepare(e->ctx);
  ASSERT_GE(wl.timeout, 0);
  ASSERT_LE(wl.timeout, 50);
  int r = Wait(wl, wl.timeout);
  EXPECT_EQ(r, kWaitTimeout);
  EXPECT_FALSE(Global("fired"));
  Handle(e->ctx, r);
  EXPECT_TRUE(Global("fired"));
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

TEST_F(EngineLoop, DueTimersAndTheirPromiseReactionsRunInOneCallInOrder) {
  ASSERT_TRUE(e->Run(R"(
        import * as os from 'os';
        globalThis.log = [];
        os.setTimeout(() => { log.push('t1'); Promise.resolve().then(() => log.push('p1')); }, 0);
        os.setTimeout(() => { log.push('t2'); throw new Error('engine-test timer'); }, 0);
        os.setTimeout(() => { log.push('t3'); os.setTimeout(() => log.push('t4'), 0); }, 0);
        Promise.resolve().then(() => log.push('p0'));
    )"));
  testing::internal::CaptureStderr();
  Handle(e->ctx, kWaitTimeout);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("engine-test timer"), std::string::npos);
  // a timer made by a callback waits for the next call, so a 0 ms chain cannot keep one call busy
  EXPECT_EQ(e->EvalString("log.join()"), "p0,t1,p1,t2,t3");
  EXPECT_EQ(Prepare(e->ctx).timeout, 0);
  Handle(e->ctx, kWaitTimeout);
  EXPECT_EQ(e->EvalString("log.join()"), "p0,t1,p1,t2,t3,t4");
}

TEST_F(EngineLoop, ManyDueTimersAreServedInBoundedBatches) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.ran = 0;"
             "for (let i = 0; i < 150; i++) os.setTimeout(() => { ran++; }, 0);"));
  // one call serves a batch, so the caller's loop gets to its window input in between
  Handle(e->ctx, kWaitTimeout);
  EXPECT_EQ(e->EvalString("ran"), "64");
  EXPECT_EQ(Prepare(e->ctx).timeout, 0);
  Handle(e->ctx, kWaitTimeout);
  EXPECT_EQ(e->EvalString("ran"), "128");
  Handle(e->ctx, kWaitTimeout);
  EXPECT_EQ(e->EvalString("ran"), "150");
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

TEST_F(EngineLoop, TimerClearedByAnEarlierCallbackDoesNotRun) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.ran = false;"
             "const a = os.setTimeout(() => os.clearTimeout(b), 0);"
             "const b = os.setTimeout(() => { ran = true; }, 0);"));
  Handle(e->ctx, kWaitTimeout);
  EXPECT_FALSE(Global("ran"));
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

// ---- the turn's shortcut for due work ----

// What ServeDueWork does for each kind of work, once a list was made: it serves work that is
// due now, as a wait that timed out would, and leaves everything else to prepare and wait.
TEST_F(EngineLoop, ShortcutServesDueWorkOnlyAndNeverATimerEarly) {
  struct Case {
    const char* name;
    const char* script;
    bool jobFromAnotherThread;
    int served;        // what ServeDueWork answers
    const char* log;   // `log` after the call
    int timeoutAfter;  // -2: a positive time-out
  } cases[] = {
      {"nothing to do", "", false, 0, "", -1},
      {"due timer", "os.setTimeout(() => log.push('t'), 0);", false, 1, "t", -1},
      {"timer not yet due", "os.setTimeout(() => log.push('t'), 60000);", false, 0, "", -2},
      {"pending promise job", "Promise.resolve().then(() => log.push('p'));", false, 1, "p", -1},
      {"job from another thread", "", true, 1, "", -1},
      {"timer made by a timer waits for the next call",
       "os.setTimeout(() => { log.push('a'); os.setTimeout(() => log.push('b'), 0); }, 0);", false, 1, "a", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine fresh;
    ASSERT_TRUE(fresh.Run(std::string("import * as os from 'os';\nglobalThis.log = [];\n") + c.script));
    JobRecord rec;
    Prepare(fresh.ctx);
    if (c.jobFromAnotherThread) {
      std::thread other([&] { EXPECT_EQ(qjsloop::PostJob(fresh.ctx, RecordJob, &rec), 0); });
      other.join();
    }
    EXPECT_EQ(ServeDueWork(fresh.ctx), c.served);
    EXPECT_EQ(fresh.EvalString("log.join()"), c.log);
    EXPECT_EQ(rec.calls.size(), c.jobFromAnotherThread ? 1u : 0u);
    if (c.jobFromAnotherThread) EXPECT_EQ(rec.ranOn, std::this_thread::get_id());
    WaitList after = Prepare(fresh.ctx);
    if (c.timeoutAfter == -2)
      EXPECT_GT(after.timeout, 0);
    else
      EXPECT_EQ(after.timeout, c.timeoutAfter);
    EXPECT_EQ(Wait(after, 0), kWaitTimeout) << "the wake handle is left quiet";
  }
}

TEST_F(EngineLoop, ShortcutServesDueTimersInBoundedBatches) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.ran = 0;"
             "for (let i = 0; i < 100; i++) os.setTimeout(() => { ran++; }, 0);"));
  Prepare(e->ctx);
  EXPECT_EQ(ServeDueWork(e->ctx), 1);
  EXPECT_EQ(e->EvalString("ran"), "64");
  EXPECT_EQ(ServeDueWork(e->ctx), 1);
  EXPECT_EQ(e->EvalString("ran"), "100");
  EXPECT_EQ(ServeDueWork(e->ctx), 0);
}

// Whatever may need a wait or a poll goes the long way, even with a timer due: before the first
// list, after the handlers changed, with a handle beside the wake handle, and with handlers polled.
TEST_F(EngineLoop, ShortcutDeclinesWhileTheListIsNotTheWakeHandleAlone) {
  ASSERT_TRUE(e->Run(R"(
        import * as os from 'os';
        globalThis.ran = 0;
        const [r, w] = os.pipe();
        globalThis.fds = [r, w];
        globalThis.due = () => os.setTimeout(() => { ran++; }, 0);
        globalThis.watch = () => os.setReadHandler(r, () => {});
        globalThis.unwatch = () => os.setReadHandler(r, null);
        globalThis.closeAll = () => { os.close(r); os.close(w); };
        due();
    )"));
  EXPECT_EQ(ServeDueWork(e->ctx), 0) << "no list made yet";
  Prepare(e->ctx);
  EXPECT_EQ(ServeDueWork(e->ctx), 1);
  EXPECT_EQ(e->EvalString("ran"), "1");

  e->EvalString("due(); watch()");
  EXPECT_EQ(ServeDueWork(e->ctx), 0) << "handlers changed since the list";
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.n, 2);
  EXPECT_EQ(wl.timeout, 0);
  EXPECT_EQ(ServeDueWork(e->ctx), 0) << "a handle beside the wake handle";
  Handle(e->ctx, Wait(wl, wl.timeout));
  EXPECT_EQ(e->EvalString("ran"), "2");

  e->EvalString("due()");
  Prepare(e->ctx, 1);  // no room for the read handle: it is polled
  EXPECT_EQ(ServeDueWork(e->ctx), 0) << "handlers polled";

  e->EvalString("unwatch()");
  Prepare(e->ctx);
  EXPECT_EQ(ServeDueWork(e->ctx), 1);
  EXPECT_EQ(e->EvalString("ran"), "3");
  e->EvalString("closeAll()");
}

// ---- read/write handlers ----

TEST_F(EngineLoop, ReadAndWriteHandlersAreServedThroughTheirHandles) {
  ASSERT_TRUE(e->Run(R"(
        import * as os from 'os';
        const [r, w] = os.pipe();
        globalThis.fds = [r, w];
        globalThis.got = [];
        globalThis.writable = 0;
        os.setReadHandler(r, () => {
            const b = new Uint8Array(1);
            os.read(r, b.buffer, 0, 1);
            got.push(b[0]);
        });
        globalThis.stopReading = () => os.setReadHandler(r, null);
        globalThis.watchWrite = () => os.setWriteHandler(w, () => { writable++; os.setWriteHandler(w, null); });
        globalThis.closeAll = () => { os.close(r); os.close(w); };
    )"));
  int rfd = std::stoi(e->EvalString("fds[0]")), wfd = std::stoi(e->EvalString("fds[1]"));

  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.n, 2);
  EXPECT_EQ(wl.timeout, -1);
  EXPECT_EQ(Fake(wl.handles[1])->fd, rfd);
  EXPECT_EQ(Fake(wl.handles[1])->events, POLLIN);
  EXPECT_EQ(Wait(wl, 0), kWaitTimeout);

  const char byte = 7;
  ASSERT_EQ(write(wfd, &byte, 1), 1);
  int r = Wait(wl, wl.timeout);
  ASSERT_EQ(r, 1);
  Handle(e->ctx, r);
  EXPECT_EQ(e->EvalString("got.join()"), "7");

  // a slot whose handler went away between prepare and handle is not served
  ASSERT_EQ(write(wfd, &byte, 1), 1);
  wl = Prepare(e->ctx);
  r = Wait(wl, wl.timeout);
  ASSERT_EQ(r, 1);
  EXPECT_EQ(e->EvalString("stopReading()"), "undefined");
  Handle(e->ctx, r);
  EXPECT_EQ(e->EvalString("got.join()"), "7");
  wl = Prepare(e->ctx);
  EXPECT_EQ(wl.n, 1);
  EXPECT_EQ(g_liveHandles.load(), 1) << "the read handle is released with its handler";

  EXPECT_EQ(e->EvalString("watchWrite()"), "undefined");
  wl = Prepare(e->ctx);
  ASSERT_EQ(wl.n, 2);
  EXPECT_EQ(Fake(wl.handles[1])->fd, wfd);
  EXPECT_EQ(Fake(wl.handles[1])->events, POLLOUT);
  r = Wait(wl, wl.timeout);
  ASSERT_EQ(r, 1);
  Handle(e->ctx, r);
  EXPECT_EQ(e->EvalString("writable"), "1");
  EXPECT_EQ(e->EvalString("closeAll()"), "undefined");
}

TEST_F(EngineLoop, HandlersLeftOutOfTheListArePolled) {
  struct Case {
    const char* name;
    bool ops;
    int capacity;
  } cases[] = {
      {"no handle ops", false, kCapacity},
      {"more handlers than slots", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qjsloop::SetHandleOps(c.ops ? &kFakeOps : nullptr);
    {
      Engine fresh;
      ASSERT_TRUE(fresh.Run(R"(
                import * as os from 'os';
                globalThis.pipes = [];
                globalThis.served = [];
                for (let i = 0; i < 3; i++) {
                    const [r, w] = os.pipe();
                    pipes.push(r, w);
                    os.write(w, new Uint8Array([i]).buffer, 0, 1);
                    os.setReadHandler(r, () => {
                        const b = new Uint8Array(1);
                        os.read(r, b.buffer, 0, 1);
                        served.push(b[0]);
                        os.setReadHandler(r, null);
                    });
                }
                globalThis.closeAll = () => pipes.forEach(fd => os.close(fd));
            )"));
      WaitList wl = Prepare(fresh.ctx, c.capacity);
      EXPECT_EQ(wl.n, c.ops ? c.capacity : 0);
      EXPECT_GE(wl.timeout, 0);
      EXPECT_LE(wl.timeout, 10) << "polling needs a short time-out";
      EXPECT_TRUE(StepUntil(
          fresh.ctx, [&] { return fresh.EvalString("served.length") == "3"; }, 10, c.capacity));
      EXPECT_EQ(fresh.EvalString("served.sort().join()"), "0,1,2");
      EXPECT_EQ(fresh.EvalString("closeAll()"), "undefined");
    }
    EXPECT_EQ(g_liveHandles.load(), 0);
  }
  qjsloop::SetHandleOps(&kFakeOps);
}

TEST_F(EngineLoop, SignalWakesSlotZeroAndRunsItsHandler) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.sigs = 0;"
             "os.signal(os.SIGUSR1, () => { sigs++; });"
             "globalThis.restore = () => os.signal(os.SIGUSR1, null);"));
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.timeout, -1);
  raise(SIGUSR1);
  int r = Wait(wl, wl.timeout);
  ASSERT_EQ(r, 0);
  Handle(e->ctx, r);
  EXPECT_EQ(e->EvalString("sigs"), "1");
  EXPECT_EQ(e->EvalString("restore()"), "undefined");
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

TEST_F(EngineLoop, ShortcutRunsTheHandlerOfASignalThatCameDuringTheTurn) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.sigs = 0;"
             "os.signal(os.SIGUSR1, () => { sigs++; });"
             "globalThis.restore = () => os.signal(os.SIGUSR1, null);"));
  Prepare(e->ctx);
  EXPECT_EQ(ServeDueWork(e->ctx), 0);
  raise(SIGUSR1);
  EXPECT_EQ(ServeDueWork(e->ctx), 1);
  EXPECT_EQ(e->EvalString("sigs"), "1");
  EXPECT_EQ(ServeDueWork(e->ctx), 0) << "served once";
  Step(e->ctx);  // the wake-up the signal wrote
  EXPECT_EQ(e->EvalString("sigs"), "1");
  EXPECT_EQ(e->EvalString("restore()"), "undefined");
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

// ---- workers ----

// Worker threads are detached and may read their script late: the files go at the very end.
class TempScripts : public ::testing::Environment {
 public:
  void TearDown() override { dir.reset(); }
  std::unique_ptr<testsupport::TempDir> dir = std::make_unique<testsupport::TempDir>("engine-scripts");
};
TempScripts* const g_tempScripts = static_cast<TempScripts*>(::testing::AddGlobalTestEnvironment(new TempScripts));

std::string WriteTempScript(const std::string& name, const std::string& text) {
  g_tempScripts->dir->Write(name + ".js", text);
  return g_tempScripts->dir->File(name + ".js");
}

TEST_F(EngineLoop, WorkerRoundTripThroughPrepareAndHandleOnly) {
  const std::string worker = WriteTempScript("engine-worker", R"(
        import * as os from 'os';
        const parent = os.Worker.parent;
        parent.onmessage = (e) => {
            print('worker got', e.data);
            parent.postMessage(e.data * 2);
            parent.onmessage = null;
        };
    )");
  {
    std::lock_guard<std::mutex> lock(g_printMutex);
    g_printed.clear();
  }
  qjsloop::SetPrinter(CapturePrinter);
  ASSERT_TRUE(
      e->Run("import * as os from 'os';\n"
             "globalThis.reply = undefined;\n"
             "const w = new os.Worker('" +
             worker +
             "');\n"
             "w.onmessage = (e) => { reply = e.data; w.onmessage = null; };\n"
             "w.postMessage(21);"));
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.n, 2);
  EXPECT_EQ(Fake(wl.handles[1])->events, POLLIN) << "the port's message pipe";
  EXPECT_TRUE(StepUntil(e->ctx, [&] { return e->EvalString("reply") != "undefined"; }));
  EXPECT_EQ(e->EvalString("reply"), "42");
  qjsloop::SetPrinter(nullptr);
  {
    std::lock_guard<std::mutex> lock(g_printMutex);
    EXPECT_EQ(g_printed, std::vector<std::string>{"worker got 21"});
  }
  EXPECT_EQ(Prepare(e->ctx).n, 1) << "the port leaves the list once its handler is cleared";
}

// ---- teardown ----

TEST_F(EngineLoop, TeardownWithEverythingStillInstalled) {
  const std::string idle = WriteTempScript("engine-idle-worker", "");
  for (auto order : {Engine::Teardown::ContextFirst, Engine::Teardown::HandlersFirst}) {
    SCOPED_TRACE(order == Engine::Teardown::ContextFirst ? "context first" : "handlers first");
    Engine fresh;
    ASSERT_TRUE(
        fresh.Run("import * as os from 'os';\n"
                  "const [r, w] = os.pipe();\n"
                  "globalThis.fds = r + ',' + w;\n"
                  "os.setReadHandler(r, () => {});\n"
                  "os.setTimeout(() => {}, 60000);\n"
                  "const wk = new os.Worker('" +
                  idle +
                  "');\n"
                  // a cycle through the port's callback
                  "wk.onmessage = () => wk;\n"
                  "wk.postMessage({ big: new Array(100).fill('x') });"));
    JobRecord rec;
    std::thread([&] { ASSERT_EQ(qjsloop::PostJob(fresh.ctx, RecordJob, &rec), 0); }).join();
    // The teardown hook runs first, while the runtime's handlers are intact.
    int hookRan = 0;
    ASSERT_EQ(qjsloop::AtTeardown(fresh.rt, NoteTeardown, &hookRan), 0);
    WaitList wl = Prepare(fresh.ctx);
    EXPECT_EQ(wl.n, 3);
    std::string fds = fresh.EvalString("fds");
    fresh.Close(order);
    EXPECT_EQ(hookRan, 1);
    EXPECT_TRUE(rec.calls.empty()) << "leftover jobs are dropped, not run";
    EXPECT_EQ(g_liveHandles.load(), 0);
    int rfd = 0, wfd = 0;
    ASSERT_EQ(sscanf(fds.c_str(), "%d,%d", &rfd, &wfd), 2);
    close(rfd);
    close(wfd);
  }
}

// Other threads keep queueing jobs while the runtime's handlers go: a post answers 0 (queued,
// then dropped unrun) or, once the loop is gone, -1; a post that found the loop writes its wake
// descriptor after letting go of the loop registry, and that write must not reach a loop (or a
// descriptor) that went in between (the sanitizer builds report it).
TEST_F(EngineLoop, JobsPostedWhileTheHandlersGoAreDroppedOrRefused) {
  std::atomic<int> ran{0};
  for (int round = 0; round < 10; round++) {
    SCOPED_TRACE(round);
    Engine fresh;
    JSContext* ctx = fresh.ctx;
    std::atomic<int> posted{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; t++)
      posters.emplace_back([&] {
        for (;;) {
          int r = qjsloop::PostJob(ctx, CountJob, &ran);
          if (r != 0) {
            EXPECT_EQ(r, -1);
            return;
          }
          posted++;
        }
      });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return posted.load() >= 400; }));
    js_std_free_handlers(fresh.rt);  // the context stays, so posting to it stays valid
    for (std::thread& t : posters) t.join();
    EXPECT_EQ(qjsloop::PostJob(ctx, RecordJob, nullptr), -1);
    JS_FreeContext(fresh.ctx);
    JS_FreeRuntime(fresh.rt);
    fresh.rt = nullptr;
  }
  EXPECT_EQ(ran.load(), 0) << "queued jobs are dropped, never run";
}

}  // namespace
