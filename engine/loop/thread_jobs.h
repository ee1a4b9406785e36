// Jobs that other threads queue for the thread that serves a runtime, and the wake descriptor that
// tells that thread about them.
//
// Only an opaque pointer crosses threads: the engine's reference counts are not atomic, so no
// script value may be handed over here; the job makes its values on the serving thread.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "quickjs.h"

namespace qjsloop {

// A job queued from another thread, run on the thread that serves `ctx`'s runtime. An exception it
// returns is written out once (js_std_dump_error) and dropped.
using ThreadJobFunc = JSValue(JSContext* ctx, void* opaque);

// The wake descriptor (an eventfd). A thread that queued a job writes it after letting go of its
// locks, when the serving thread may already be tearing the runtime down: it holds the descriptor
// shared, so the descriptor stays open until that write is done and the write never reaches a
// number the process has meanwhile reused.
class WakeFd {
 public:
  WakeFd();
  ~WakeFd();
  WakeFd(const WakeFd&) = delete;
  WakeFd& operator=(const WakeFd&) = delete;

  // -1 when none could be made.
  int fd() const { return fd_; }
  // Any thread: makes the descriptor readable.
  void Signal();
  // Serving thread: whether Signal was called since the last Reset (a plain load).
  bool signalled() const { return signalled_.load(std::memory_order_relaxed) != 0; }
  // Serving thread: reads the descriptor back to unreadable when Signal was called since the last
  // Reset, or when `woken` (a wait saw it readable). A Signal racing with this leaves it readable,
  // and the next wait reports it as woken.
  void Reset(bool woken);

 private:
  std::atomic<int> signalled_{0};  // set before each write
  const int fd_;
};

class ThreadJobs {
 public:
  ThreadJobs();
  // Jobs still queued are dropped unrun.
  ~ThreadJobs();
  ThreadJobs(const ThreadJobs&) = delete;
  ThreadJobs& operator=(const ThreadJobs&) = delete;

  // Readable while jobs may be queued (-1 when no descriptor could be made).
  int wakeFd() const { return wake_->fd(); }

  // Any thread: queues the job; answers the wake descriptor, which the caller signals once it holds
  // no lock that the serving thread may want.
  std::shared_ptr<WakeFd> Queue(JSContext* ctx, ThreadJobFunc* func, void* opaque);

  // Serving thread: whether jobs are queued.
  bool Queued() const { return count_.load() != 0; }
  // Serving thread: whether another thread queued a job or wrote the wake descriptor since the last
  // Run (plain loads, for the turn that has nothing else to do).
  bool MayHaveJobs() const { return wake_->signalled() || count_.load(std::memory_order_relaxed) != 0; }
  // Serving thread: runs the jobs queued so far (not those they queue); answers how many ran.
  // `woken`: the wait saw the wake descriptor readable, so it is reset whatever the flags say.
  int Run(bool woken);

 private:
  struct Job {
    JSContext* ctx;
    ThreadJobFunc* func;
    void* opaque;
  };

  std::mutex mutex_;
  std::vector<Job> queue_;  // under mutex_
  std::vector<Job> spare_;  // under mutex_: an empty vector with room, for the next batch
  // Jobs in queue_; set under mutex_ before the wake descriptor is written.
  std::atomic<int> count_{0};
  const std::shared_ptr<WakeFd> wake_;
};

}  // namespace qjsloop
