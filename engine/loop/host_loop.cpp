#include "host_loop.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>

namespace qjsloop {

namespace {

std::atomic<const HandleOps*> g_handleOps{nullptr};

// The loop of each runtime, for PostJob and AtTeardown. A loop leaves it before it goes, under the
// mutex, so a job queued under the mutex always finds its loop alive.
struct Registry {
  std::mutex mutex;
  std::vector<std::pair<JSRuntime*, HostLoop*>> loops;

  HostLoop* FindLocked(JSRuntime* rt) const {
    for (const auto& e : loops)
      if (e.first == rt) return e.second;
    return nullptr;
  }
};

Registry& Loops() {
  static Registry* registry = new Registry;  // never destroyed: threads may post while the process ends
  return *registry;
}

uint64_t FdKey(int fd, int events) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(fd)) << 32) | static_cast<uint32_t>(events);
}

}  // namespace

void SetHandleOps(const HandleOps* ops) { g_handleOps.store(ops && ops->fromFd ? ops : nullptr); }

// ---- life ------------------------------------------------------------------------------------

HostLoop::HostLoop(JSRuntime* rt) : rt_(rt) {}

HostLoop::~HostLoop() {
  // A hook may add another.
  while (!teardown_.empty()) {
    Hook hook = teardown_.front();
    teardown_.erase(teardown_.begin());
    hook.func(rt_, hook.opaque);
  }
  {
    Registry& r = Loops();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = std::find_if(r.loops.begin(), r.loops.end(), [this](const auto& e) { return e.second == this; });
    if (it != r.loops.end()) r.loops.erase(it);
  }
  for (auto& e : fdHandles_) e.second.release(e.second.handle);
  if (wakeHandle_) wakeRelease_(wakeHandle_);
}

HostLoop* HostLoop::Attach(JSRuntime* rt) {
  Registry& r = Loops();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    if (HostLoop* loop = r.FindLocked(rt)) return loop;
  }
  // Owned by the engine's handlers from here: Finalize deletes it.
  HostLoop* loop = new HostLoop(rt);
  if (loop->jobs_.wakeFd() < 0 ||
      js_os_add_c_read_handler(rt, loop->jobs_.wakeFd(), &HostLoop::Ready, &HostLoop::Finalize, loop) != 0) {
    delete loop;
    return nullptr;
  }
  js_os_set_wake_fd(rt, loop->jobs_.wakeFd());
  std::lock_guard<std::mutex> lock(r.mutex);
  r.loops.emplace_back(rt, loop);
  return loop;
}

// js_std_loop (a worker's loop) found the wake descriptor readable.
void HostLoop::Ready(JSRuntime*, void* opaque) { static_cast<HostLoop*>(opaque)->jobs_.Run(true); }

void HostLoop::Finalize(JSRuntime*, void* opaque) { delete static_cast<HostLoop*>(opaque); }

void HostLoop::AtTeardown(void (*func)(JSRuntime*, void*), void* opaque) { teardown_.push_back({func, opaque}); }

int PostJob(JSContext* ctx, ThreadJobFunc* func, void* opaque) {
  if (!ctx || !func) return -1;
  std::shared_ptr<WakeFd> wake;
  {
    Registry& r = Loops();
    std::lock_guard<std::mutex> lock(r.mutex);
    HostLoop* loop = r.FindLocked(JS_GetRuntime(ctx));
    if (!loop) return -1;
    wake = loop->jobs_.Queue(ctx, func, opaque);
  }
  // Written after the lock, so that the woken thread and other posters do not wait for it. The loop
  // may go meanwhile (dropping the job unrun); the shared descriptor stays open for this write.
  wake->Signal();
  return 0;
}

int AtTeardown(JSRuntime* rt, void (*func)(JSRuntime*, void*), void* opaque) {
  HostLoop* loop = rt ? HostLoop::Attach(rt) : nullptr;
  if (!loop || !func) return -1;
  loop->AtTeardown(func, opaque);
  return 0;
}

// ---- the wait list ---------------------------------------------------------------------------

void* HostLoop::HandleFor(int fd, int events) {
  const HandleOps* ops = g_handleOps.load();
  auto it = fdHandles_.find(FdKey(fd, events));
  if (it != fdHandles_.end()) {
    it->second.seen = builds_;
    return it->second.handle;
  }
  if (!ops || fd < 0) return nullptr;
  void* h = ops->fromFd(fd, events);
  if (h) fdHandles_.emplace(FdKey(fd, events), Handle{h, ops->release, builds_});
  return h;
}

// Every source as the engine has it now, in its order; answers how many.
int HostLoop::ReadSources() {
  int total = js_os_get_wait_sources(rt_, sources_.data(), static_cast<int>(sources_.size()));
  if (total > static_cast<int>(sources_.size())) {
    sources_.resize(static_cast<size_t>(total));
    total = js_os_get_wait_sources(rt_, sources_.data(), total);
  }
  return total;
}

// Makes the list afresh and keeps it for the turns after.
int HostLoop::BuildWaitList(void** handles, int capacity, unsigned generation) {
  int n = 0;
  bool polling = false;
  builds_++;
  builtGen_ = generation;

  // Slot 0: the wake handle, so that jobs from other threads and signals end the wait.
  if (!wakeHandle_) {
    if (const HandleOps* ops = g_handleOps.load()) {
      wakeHandle_ = ops->fromFd(jobs_.wakeFd(), POLLIN);
      wakeRelease_ = ops->release;
    }
  }
  hasWakeSlot_ = capacity >= 1 && wakeHandle_;
  if (hasWakeSlot_)
    handles[n++] = wakeHandle_;
  else
    polling = true;

  const int total = ReadSources();
  const int room = n ? capacity - n : 0;
  int skip = 0;
  if (total > room) {
    // Too many: a different window each time, the rest is polled.
    polling = true;
    if (room > 0) {
      skip = static_cast<int>(rotate_ % static_cast<unsigned>(total));
      rotate_ += static_cast<unsigned>(room);
    }
  }
  for (int k = 0; k < total; k++) {
    const JSOSWaitSource& src = sources_[static_cast<size_t>(k)];
    auto kept = fdHandles_.find(FdKey(src.fd, src.events));
    if (kept != fdHandles_.end()) kept->second.seen = builds_;  // still wanted, listed or not
    if (room <= 0 || (k - skip + total) % total >= room) continue;
    void* h = HandleFor(src.fd, src.events);
    if (!h) {
      polling = true;
      continue;
    }
    handles[n] = h;
    slots_[n] = src;
    n++;
  }
  // The handles of descriptors that no source waits on any more go.
  for (auto it = fdHandles_.begin(); it != fdHandles_.end();) {
    if (it->second.seen != builds_) {
      it->second.release(it->second.handle);
      it = fdHandles_.erase(it);
    } else {
      ++it;
    }
  }
  count_ = n;
  polling_ = polling;
  std::copy(handles, handles + n, handles_);
  capacity_ = capacity;
  built_ = true;
  return n;
}

int HostLoop::PrepareWaitList(void** handles, int capacity, int* timeoutMs) {
  if (!handles || capacity < 0) capacity = 0;
  if (capacity > kMaxWaitHandles) capacity = kMaxWaitHandles;

  JSOSWaitState state;
  js_os_get_wait_state(rt_, &state);
  int n;
  if (built_ && builtGen_ == state.generation && capacity_ == capacity && !polling_) {
    // Nothing changed since the last list: no handle look-ups.
    n = count_;
    if (n == 1)
      handles[0] = handles_[0];  // the usual list: the wake handle
    else
      std::copy(handles_, handles_ + n, handles);
  } else {
    n = BuildWaitList(handles, capacity, state.generation);
  }

  // The time-out: 0 when work is already waiting, else the next timer.
  dueValid_ = false;
  int t = timeoutMs ? *timeoutMs : -1;
  if (t < -1) t = -1;
  if (state.signal_pending || JS_IsJobPending(rt_) || jobs_.Queued()) {
    t = 0;
  } else if (state.next_timer != INT64_MAX) {
    int64_t d = state.next_timer - state.now;
    if (d <= 0) {
      t = 0;
      dueNow_ = state.now;
      dueValid_ = true;
    } else {
      if (d > INT_MAX) d = INT_MAX;
      if (t < 0 || d < t) t = static_cast<int>(d);
    }
  }
  if (polling_ && (t < 0 || t > 10)) t = 10;
  if (timeoutMs) *timeoutMs = t;
  return n;
}

// ---- serving ---------------------------------------------------------------------------------

void HostLoop::DrainPromiseJobs() {
  for (;;) {
    JSContext* ctx = nullptr;
    int err = JS_ExecutePendingJob(rt_, &ctx);
    if (err == 0) break;
    if (err < 0) js_std_dump_error(ctx);
  }
}

// Serves, without blocking, every source that is ready: used when some could not be put in the
// list. A handler that changes the sources makes the rest stale, and the engine skips them.
void HostLoop::PollSources(JSContext* ctx) {
  const int total = ReadSources();
  if (total == 0) return;
  std::vector<pollfd> pfd(static_cast<size_t>(total));
  for (int i = 0; i < total; i++)
    pfd[static_cast<size_t>(i)] = {sources_[static_cast<size_t>(i)].fd,
                                   static_cast<short>(sources_[static_cast<size_t>(i)].events), 0};
  if (poll(pfd.data(), pfd.size(), 0) <= 0) return;
  // A handler may read the sources anew (a nested loop): serve from a copy.
  std::vector<JSOSWaitSource> ready;
  for (int i = 0; i < total; i++)
    if (pfd[static_cast<size_t>(i)].revents & (POLLIN | POLLOUT | POLLERR | POLLHUP))
      ready.push_back(sources_[static_cast<size_t>(i)]);
  for (const JSOSWaitSource& src : ready) js_os_serve_wait_source(ctx, &src);
}

// What a wait result may ask for besides timers and promise jobs: signals, the signalled slot, jobs
// from other threads, polled sources.
void HostLoop::ServeWaitSources(JSContext* ctx, int waitResult) {
  js_os_run_signal_handlers(ctx);
  // The engine serves a slot only while its sources are those the list was made of.
  const int first = hasWakeSlot_ ? 1 : 0;
  if (waitResult >= first && waitResult < count_) {
    const JSOSWaitSource slot = slots_[waitResult];
    js_os_serve_wait_source(ctx, &slot);
  }
  const bool woken = waitResult == 0 && hasWakeSlot_;
  if (woken || jobs_.MayHaveJobs()) jobs_.Run(woken);
  if (polling_) PollSources(ctx);
}

// The serving half of HandleWaitResult and ServeDueWork, given the time that tells which timers are
// due: only timers that exist and are due at `now`, so a callback that sets a new 0 ms timer does
// not keep this call busy. Inline: as a call of its own it costs a busy script's turn
// (ServeDueWork) 26 more instructions of ~2,050 (callgrind, bench_scriptmodule's timer turn).
inline void HostLoop::ServeWaitResult(JSContext* ctx, int waitResult, int64_t now, const JSOSWaitState& state) {
  // Plain loads decide whether anything but timers needs a look. A job from another thread counts
  // before its wake flag is set; one caught in between leaves the wake handle ready and is run on
  // the next turn.
  if (static_cast<unsigned>(waitResult) < static_cast<unsigned>(count_) || polling_ || jobs_.MayHaveJobs() ||
      state.signal_pending)
    ServeWaitSources(ctx, waitResult);
  if (JS_IsJobPending(rt_)) DrainPromiseJobs();
  // A bounded batch of the timers that existed when the turn began; the promise reactions of each
  // timer run before the next timer.
  if (state.next_timer <= now) js_os_run_timers(ctx, now, state.timers_made, kTimerBatch);
}

void HostLoop::HandleWaitResult(JSContext* ctx, int waitResult) {
  JSOSWaitState state;
  js_os_get_wait_state(rt_, &state);
  const int64_t now = dueValid_ ? dueNow_ : state.now;
  dueValid_ = false;
  ServeWaitResult(ctx, waitResult, now, state);
}

bool HostLoop::ServeDueWork(JSContext* ctx) {
  // Only the usual list (the wake handle alone, nothing polled) as the last PrepareWaitList made
  // it: anything else may need a wait.
  if (!built_ || count_ > 1 || polling_) return false;
  JSOSWaitState state;
  js_os_get_wait_state(rt_, &state);
  if (builtGen_ != state.generation) return false;
  // A due timer first, the usual case of a busy script (the state read the clock only because
  // there are timers).
  if (state.next_timer > state.now && !JS_IsJobPending(rt_) && !jobs_.Queued() && !state.signal_pending) return false;
  dueValid_ = false;
  ServeWaitResult(ctx, -1, state.now, state);
  return true;
}

}  // namespace qjsloop
