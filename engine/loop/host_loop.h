// The engine served from a host's message loop instead of its own (js_std_loop): what the loop
// waits for (a list of wait handles and a time-out), and what it serves after the wait (the
// signalled handle, jobs queued by other threads, due timers, promise jobs).
//
// A turn of the host's loop:
//   if (loop->ServeDueWork(ctx)) return;                 // work already due: no list, no wait
//   int n = loop->PrepareWaitList(handles, cap, &timeoutMs);
//   int r = <wait for handles[0..n) or timeoutMs, as MsgWaitForMultipleObjects>;
//   loop->HandleWaitResult(ctx, r);                       // r: the signalled index or kWaitTimedOut
//
// Slot 0 of the list is the loop's wake handle: jobs from other threads (PostJob) and signals make
// it ready. The other slots hold the engine's read and write handlers and worker ports; the ones
// that find no room, or no handle, are polled. Everything but PostJob runs on the thread that
// serves the runtime.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "quickjs-libc.h"
#include "thread_jobs.h"

namespace qjsloop {

// A wait's answer when its time-out passed, as the platform's wait gives it.
constexpr int kWaitTimedOut = 0x102;
// The most handles a list holds.
constexpr int kMaxWaitHandles = 64;
// The most due timers one call serves: the host's loop looks at its own input between batches.
constexpr int kTimerBatch = 64;

// Wait handles as the host's wait function takes them.
struct HandleOps {
  // A level-triggered handle that is signalled while fd is ready for `events` (POLLIN or POLLOUT);
  // waiting does not consume it.
  void* (*fromFd)(int fd, int events);
  void (*release)(void* handle);
};
// Process-wide; NULL (or no fromFd): no handles, everything is polled.
void SetHandleOps(const HandleOps* ops);

class HostLoop {
 public:
  // On the thread that serves `rt`, after js_std_init_handlers(rt): the runtime's loop, made on
  // the first call. It goes first thing in js_std_free_handlers(rt). NULL when `rt` has no
  // handlers or no wake descriptor could be made.
  static HostLoop* Attach(JSRuntime* rt);

  // Fills up to `capacity` handles (slot 0 the wake handle) and lowers *timeoutMs (-1: infinite) to
  // the engine's next due work; answers how many handles it filled.
  int PrepareWaitList(void** handles, int capacity, int* timeoutMs);
  // After the wait: serves the signalled handle (`waitResult` its index, or kWaitTimedOut), jobs
  // from other threads, the due timers (at most kTimerBatch, the rest on the next call, and none
  // made meanwhile) and every pending promise job.
  void HandleWaitResult(JSContext* ctx, int waitResult);
  // The turn's shortcut: when the last list is still the wake handle alone and engine work (a
  // timer, a job, a signal) is due, serves it as HandleWaitResult would after a time-out and
  // answers true, with no list and no wait. Otherwise does nothing and answers false.
  bool ServeDueWork(JSContext* ctx);

  // Runs `func(rt, opaque)` first thing when the loop goes (js_std_free_handlers), while the
  // runtime and its contexts are intact: a user of PostJob stops other threads from queueing jobs
  // there (jobs still queued are dropped unrun).
  void AtTeardown(void (*func)(JSRuntime* rt, void* opaque), void* opaque);

  HostLoop(const HostLoop&) = delete;
  HostLoop& operator=(const HostLoop&) = delete;

 private:
  friend int PostJob(JSContext*, ThreadJobFunc*, void*);

  explicit HostLoop(JSRuntime* rt);
  ~HostLoop();
  static void Ready(JSRuntime* rt, void* opaque);
  static void Finalize(JSRuntime* rt, void* opaque);

  void* HandleFor(int fd, int events);
  int BuildWaitList(void** handles, int capacity, unsigned generation);
  void ServeWaitResult(JSContext* ctx, int waitResult, int64_t now, const JSOSWaitState& state);
  void ServeWaitSources(JSContext* ctx, int waitResult);
  void PollSources(JSContext* ctx);
  void DrainPromiseJobs();
  int ReadSources();

  struct Handle {
    void* handle;
    void (*release)(void* handle);
    unsigned seen;  // the list build that last found its source
  };
  struct Hook {
    void (*func)(JSRuntime* rt, void* opaque);
    void* opaque;
  };

  JSRuntime* const rt_;
  ThreadJobs jobs_;
  std::vector<Hook> teardown_;

  // The list of the last PrepareWaitList.
  bool built_ = false;
  unsigned builtGen_ = 0;     // the generation of the engine's wait sources it was made for
  int capacity_ = 0;          // the capacity it was made for
  int count_ = 0;             // handles in it
  bool hasWakeSlot_ = false;  // slot 0 is the wake handle
  bool polling_ = false;      // some source is not in it: polled
  unsigned rotate_ = 0;       // first source in the list while they do not all fit
  void* handles_[kMaxWaitHandles];
  JSOSWaitSource slots_[kMaxWaitHandles];  // slot i's source (from 1 with the wake handle)
  std::vector<JSOSWaitSource> sources_;    // every source, as the last build read them
  // The time at which the last PrepareWaitList found a timer due, for the HandleWaitResult that
  // serves it: no second clock read, and no timer runs before its time.
  int64_t dueNow_ = 0;
  bool dueValid_ = false;

  // Handles kept with their descriptor, for as long as a source waits on it.
  std::unordered_map<uint64_t, Handle> fdHandles_;
  unsigned builds_ = 0;
  void* wakeHandle_ = nullptr;
  void (*wakeRelease_)(void*) = nullptr;
};

// Any thread: queues `func(ctx, opaque)` to run on the thread that serves `ctx`'s runtime
// (HandleWaitResult, or js_std_loop in a worker), waking its wait. Answers 0, or -1 when nothing
// was queued (no loop attached to the runtime, or it is gone).
int PostJob(JSContext* ctx, ThreadJobFunc* func, void* opaque);

// On the thread that serves `rt`: HostLoop::Attach(rt)->AtTeardown(func, opaque). Answers 0, or
// -1 when `rt` has no loop (its jobs could never run).
int AtTeardown(JSRuntime* rt, void (*func)(JSRuntime* rt, void* opaque), void* opaque);

}  // namespace qjsloop
