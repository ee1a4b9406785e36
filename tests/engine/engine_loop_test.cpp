// The wait-list pair, jobs queued from other threads, workers and teardown, driven the way a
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
#include "temp_dir.h"

using enginetest::Engine;

namespace {

constexpr int kCapacity = 63;
constexpr int kWaitTimeout = 0x102;
// An "infinite" wait is cut off here, so a fault fails the test instead of hanging it.
constexpr int kBoundMs = 60000;

struct FakeHandle {
  int fd;
  int events;
};

std::atomic<int> g_liveHandles{0};

HANDLE FakeFromFd(int fd, int events) {
  ++g_liveHandles;
  return new FakeHandle{fd, events};
}

void FakeRelease(HANDLE h) {
  --g_liveHandles;
  delete static_cast<FakeHandle*>(h);
}

const JSHandleOps kFakeOps = {FakeFromFd, FakeRelease};

const FakeHandle* Fake(HANDLE h) { return static_cast<const FakeHandle*>(h); }

struct WaitList {
  HANDLE handles[kCapacity];
  int a = 0, b = 0, timeout = -1, n = 0;
};

WaitList Prepare(JSContext* ctx, int capacity = kCapacity, int presetTimeout = -1) {
  WaitList wl;
  for (HANDLE& h : wl.handles) h = nullptr;
  wl.timeout = presetTimeout;
  wl.n = js_prepare_waitlist(ctx, wl.handles, capacity, &wl.a, &wl.b, &wl.timeout);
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
  js_handle_waitresult(ctx, r, wl.a, wl.b);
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
    js_set_handle_ops(&kFakeOps);
    e = std::make_unique<Engine>();
  }
  void TearDown() override {
    e.reset();
    EXPECT_EQ(g_liveHandles.load(), 0) << "wait handles not released";
    js_set_handle_ops(nullptr);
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

JSValue RecordJob(JSContext* ctx, int argc, JSValueConst* argv, void* opaque) {
  auto* rec = static_cast<JobRecord*>(opaque);
  rec->ranOn = std::this_thread::get_id();
  rec->opaque = opaque;
  std::string call;
  for (int i = 0; i < argc; ++i) {
    const char* s = JS_ToCString(ctx, argv[i]);
    call += (i ? "," : "") + std::string(s ? s : "?");
    JS_FreeCString(ctx, s);
  }
  rec->calls.push_back(call);
  return JS_UNDEFINED;
}

JSValue ThrowingJob(JSContext* ctx, int, JSValueConst*, void*) {
  return JS_ThrowTypeError(ctx, "engine-test job failed");
}

JSValue RequeueJob(JSContext* ctx, int argc, JSValueConst* argv, void* opaque) {
  JS_EnqueueJob2(ctx, RecordJob, argc, argv, opaque);
  return JS_UNDEFINED;
}

TEST_F(EngineLoop, IdleListHoldsOnlyTheWakeHandleAndNoTimeout) {
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.n, 1);
  EXPECT_EQ(wl.a, 0);
  EXPECT_EQ(wl.b, 0);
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
  std::thread other([&] { EXPECT_EQ(JS_EnqueueJob2(e->ctx, RecordJob, 0, nullptr, &rec), 0); });
  int r = Wait(wl, wl.timeout);
  other.join();
  ASSERT_EQ(r, 0);
  EXPECT_TRUE(rec.calls.empty()) << "ran before the wait result was handed back";
  js_handle_waitresult(e->ctx, r, wl.a, wl.b);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.ranOn, std::this_thread::get_id());
  EXPECT_EQ(rec.opaque, &rec);

  // served: the wake handle is quiet again and the engine has nothing due
  WaitList after = Prepare(e->ctx);
  EXPECT_EQ(after.timeout, -1);
  EXPECT_EQ(Wait(after, 0), kWaitTimeout);
}

TEST_F(EngineLoop, JobsKeepTheirOwnArgumentReferencesAndRunInOrder) {
  JobRecord rec;
  JSValue args[2] = {e->Eval("({ toString() { return 'obj'; } })"), JS_NewString(e->ctx, "text")};
  ASSERT_EQ(JS_EnqueueJob2(e->ctx, RecordJob, 2, args, &rec), 0);
  // the caller drops its values right away
  JS_FreeValue(e->ctx, args[0]);
  JS_FreeValue(e->ctx, args[1]);
  JSValue one = JS_NewInt32(e->ctx, 1);
  ASSERT_EQ(JS_EnqueueJob2(e->ctx, RecordJob, 1, &one, &rec), 0);

  WaitList wl = Prepare(e->ctx);
  EXPECT_EQ(wl.timeout, 0) << "queued jobs must not wait";
  js_handle_waitresult(e->ctx, Wait(wl, wl.timeout), wl.a, wl.b);
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"obj,text", "1"}));
}

TEST_F(EngineLoop, JobQueuedByAJobRunsInALaterCallAndWakesIt) {
  JobRecord rec;
  ASSERT_EQ(JS_EnqueueJob2(e->ctx, RequeueJob, 0, nullptr, &rec), 0);
  Step(e->ctx);
  EXPECT_TRUE(rec.calls.empty());
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(Wait(wl, 0), 0);
  js_handle_waitresult(e->ctx, 0, wl.a, wl.b);
  EXPECT_EQ(rec.calls.size(), 1u);
}

TEST_F(EngineLoop, ThrowingJobIsWrittenOnceAndDropped) {
  ASSERT_EQ(JS_EnqueueJob2(e->ctx, ThrowingJob, 0, nullptr, nullptr), 0);
  testing::internal::CaptureStderr();
  Step(e->ctx);
  WaitList wl = Prepare(e->ctx);
  EXPECT_EQ(wl.timeout, -1) << "the job is gone";
  js_handle_waitresult(e->ctx, Wait(wl, 0), wl.a, wl.b);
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
// engine's queue and a job from JS_EnqueueJob2.
struct ErrorSource {
  const char* name;
  const char* message;
  std::function<void(Engine&)> start;
};

// A few waits that never block for long: enough for every source to report.
void ServeBriefly(JSContext* ctx) {
  for (int i = 0; i < 3; ++i) {
    WaitList wl = Prepare(ctx);
    js_handle_waitresult(ctx, Wait(wl, wl.timeout < 0 || wl.timeout > 50 ? 50 : wl.timeout), wl.a, wl.b);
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
       [](Engine& e) { ASSERT_EQ(JS_EnqueueJob2(e.ctx, ThrowingJob, 0, nullptr, nullptr), 0); }},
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
    js_set_printer(CapturePrinter);
    testing::internal::CaptureStderr();
    ServeBriefly(e->ctx);
    std::string err = testing::internal::GetCapturedStderr();
    js_set_printer(nullptr);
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
    js_set_printer(nullptr);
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
  js_set_printer(CapturePrinter);
  ServeBriefly(e->ctx);
  js_set_printer(nullptr);
  EXPECT_EQ(e->EvalString("globalThis.after"), "1");
  std::lock_guard<std::mutex> lock(g_printMutex);
  EXPECT_EQ(g_printed, std::vector<std::string>{"[exception]"});
  JSValue pending = JS_GetException(e->ctx);
  EXPECT_TRUE(JS_IsNull(pending));
  JS_FreeValue(e->ctx, pending);
}

TEST_F(EngineLoop, EnqueueRefusesBadArguments) {
  JSValue v = JS_UNDEFINED;
  EXPECT_EQ(JS_EnqueueJob2(nullptr, RecordJob, 0, nullptr, nullptr), -1);
  EXPECT_EQ(JS_EnqueueJob2(e->ctx, nullptr, 0, nullptr, nullptr), -1);
  EXPECT_EQ(JS_EnqueueJob2(e->ctx, RecordJob, -1, &v, nullptr), -1);
  EXPECT_EQ(JS_EnqueueJob2(e->ctx, RecordJob, 1, nullptr, nullptr), -1);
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
  js_handle_waitresult(e->ctx, kWaitTimeout, 0, 0);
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
  js_handle_waitresult(e->ctx, r, wl.a, wl.b);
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
  js_handle_waitresult(e->ctx, kWaitTimeout, 0, 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("engine-test timer"), std::string::npos);
  // a timer made by a callback waits for the next call, so a 0 ms chain cannot keep one call busy
  EXPECT_EQ(e->EvalString("log.join()"), "p0,t1,p1,t2,t3");
  EXPECT_EQ(Prepare(e->ctx).timeout, 0);
  js_handle_waitresult(e->ctx, kWaitTimeout, 0, 0);
  EXPECT_EQ(e->EvalString("log.join()"), "p0,t1,p1,t2,t3,t4");
}

TEST_F(EngineLoop, ManyDueTimersAreServedInBoundedBatches) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.ran = 0;"
             "for (let i = 0; i < 150; i++) os.setTimeout(() => { ran++; }, 0);"));
  // one call serves a batch, so the caller's loop gets to its window input in between
  js_handle_waitresult(e->ctx, kWaitTimeout, 0, 0);
  EXPECT_EQ(e->EvalString("ran"), "64");
  EXPECT_EQ(Prepare(e->ctx).timeout, 0);
  js_handle_waitresult(e->ctx, kWaitTimeout, 0, 0);
  EXPECT_EQ(e->EvalString("ran"), "128");
  js_handle_waitresult(e->ctx, kWaitTimeout, 0, 0);
  EXPECT_EQ(e->EvalString("ran"), "150");
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

TEST_F(EngineLoop, TimerClearedByAnEarlierCallbackDoesNotRun) {
  ASSERT_TRUE(
      e->Run("import * as os from 'os'; globalThis.ran = false;"
             "const a = os.setTimeout(() => os.clearTimeout(b), 0);"
             "const b = os.setTimeout(() => { ran = true; }, 0);"));
  js_handle_waitresult(e->ctx, kWaitTimeout, 0, 0);
  EXPECT_FALSE(Global("ran"));
  EXPECT_EQ(Prepare(e->ctx).timeout, -1);
}

// ---- the turn's shortcut for due work ----

// What js_serve_due_work does for each kind of work, once a list was made: it serves work that is
// due now, as a wait that timed out would, and leaves everything else to prepare and wait.
TEST_F(EngineLoop, ShortcutServesDueWorkOnlyAndNeverATimerEarly) {
  struct Case {
    const char* name;
    const char* script;
    bool jobFromAnotherThread;
    int served;        // what js_serve_due_work returns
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
      std::thread other([&] { EXPECT_EQ(JS_EnqueueJob2(fresh.ctx, RecordJob, 0, nullptr, &rec), 0); });
      other.join();
    }
    EXPECT_EQ(js_serve_due_work(fresh.ctx), c.served);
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
  EXPECT_EQ(js_serve_due_work(e->ctx), 1);
  EXPECT_EQ(e->EvalString("ran"), "64");
  EXPECT_EQ(js_serve_due_work(e->ctx), 1);
  EXPECT_EQ(e->EvalString("ran"), "100");
  EXPECT_EQ(js_serve_due_work(e->ctx), 0);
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
  EXPECT_EQ(js_serve_due_work(e->ctx), 0) << "no list made yet";
  Prepare(e->ctx);
  EXPECT_EQ(js_serve_due_work(e->ctx), 1);
  EXPECT_EQ(e->EvalString("ran"), "1");

  e->EvalString("due(); watch()");
  EXPECT_EQ(js_serve_due_work(e->ctx), 0) << "handlers changed since the list";
  WaitList wl = Prepare(e->ctx);
  ASSERT_EQ(wl.n, 2);
  EXPECT_EQ(wl.timeout, 0);
  EXPECT_EQ(js_serve_due_work(e->ctx), 0) << "a handle beside the wake handle";
  js_handle_waitresult(e->ctx, Wait(wl, wl.timeout), wl.a, wl.b);
  EXPECT_EQ(e->EvalString("ran"), "2");

  e->EvalString("due()");
  Prepare(e->ctx, 1);  // no room for the read handle: it is polled
  EXPECT_EQ(js_serve_due_work(e->ctx), 0) << "handlers polled";

  e->EvalString("unwatch()");
  Prepare(e->ctx);
  EXPECT_EQ(js_serve_due_work(e->ctx), 1);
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
  EXPECT_EQ(wl.a, 1);
  EXPECT_EQ(wl.b, 0);
  EXPECT_EQ(wl.timeout, -1);
  EXPECT_EQ(Fake(wl.handles[1])->fd, rfd);
  EXPECT_EQ(Fake(wl.handles[1])->events, POLLIN);
  EXPECT_EQ(Wait(wl, 0), kWaitTimeout);

  const char byte = 7;
  ASSERT_EQ(write(wfd, &byte, 1), 1);
  int r = Wait(wl, wl.timeout);
  ASSERT_EQ(r, 1);
  js_handle_waitresult(e->ctx, r, wl.a, wl.b);
  EXPECT_EQ(e->EvalString("got.join()"), "7");

  // a slot whose handler went away between prepare and handle is not served
  ASSERT_EQ(write(wfd, &byte, 1), 1);
  wl = Prepare(e->ctx);
  r = Wait(wl, wl.timeout);
  ASSERT_EQ(r, 1);
  EXPECT_EQ(e->EvalString("stopReading()"), "undefined");
  js_handle_waitresult(e->ctx, r, wl.a, wl.b);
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
  js_handle_waitresult(e->ctx, r, wl.a, wl.b);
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
    js_set_handle_ops(c.ops ? &kFakeOps : nullptr);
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
  js_set_handle_ops(&kFakeOps);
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
  js_handle_waitresult(e->ctx, r, wl.a, wl.b);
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
  EXPECT_EQ(js_serve_due_work(e->ctx), 0);
  raise(SIGUSR1);
  EXPECT_EQ(js_serve_due_work(e->ctx), 1);
  EXPECT_EQ(e->EvalString("sigs"), "1");
  EXPECT_EQ(js_serve_due_work(e->ctx), 0) << "served once";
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
  js_set_printer(CapturePrinter);
  ASSERT_TRUE(
      e->Run("import * as os from 'os';\n"
             "globalThis.reply = undefined;\n"
             "const w = new os.Worker('" +
             worker +
             "');\n"
             "w.onmessage = (e) => { reply = e.data; w.onmessage = null; };\n"
             "w.postMessage(21);"));
  WaitList wl = Prepare(e->ctx);
  EXPECT_EQ(wl.n, 2);
  EXPECT_EQ(wl.a, 0);
  EXPECT_EQ(wl.b, 1);
  EXPECT_TRUE(StepUntil(e->ctx, [&] { return e->EvalString("reply") != "undefined"; }));
  EXPECT_EQ(e->EvalString("reply"), "42");
  js_set_printer(nullptr);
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
    JSValue arg = fresh.Eval("({ held: [1, 2, 3] })");
    JobRecord rec;
    ASSERT_EQ(JS_EnqueueJob2(fresh.ctx, RecordJob, 1, &arg, &rec), 0);
    JS_FreeValue(fresh.ctx, arg);
    WaitList wl = Prepare(fresh.ctx);
    EXPECT_EQ(wl.n, 3);
    std::string fds = fresh.EvalString("fds");
    fresh.Close(order);
    EXPECT_TRUE(rec.calls.empty()) << "leftover jobs are freed, not run";
    EXPECT_EQ(g_liveHandles.load(), 0);
    int rfd = 0, wfd = 0;
    ASSERT_EQ(sscanf(fds.c_str(), "%d,%d", &rfd, &wfd), 2);
    close(rfd);
    close(wfd);
  }
}

}  // namespace
