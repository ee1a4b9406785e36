// Jobs that other threads queue for the thread that serves a runtime, and the wake descriptor that
// tells that thread about them.
//
// Only an opaque pointer crosses threads: the engine's reference counts are not atomic, so no
// script value may be handed over here; the job makes its values on the serving thread.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "quickjs.h"

namespace qjsloop {

// A job queued from another thread, run on the thread that serves `ctx`'s runtime. An exception it
// returns is written out once (js_std_dump_error) and dropped.
using ThreadJobFunc = JSValue(JSContext* ctx, void* opaque);

class ThreadJobs {
 public:
  ThreadJobs();
  // Jobs still queued are dropped unrun.
  ~ThreadJobs();
  ThreadJobs(const ThreadJobs&) = delete;
  ThreadJobs& operator=(const ThreadJobs&) = delete;

  // Readable while jobs may be queued (an eventfd; -1 when none could be made).
  int wakeFd() const { return wakeFd_; }

  // Any thread: queues the job and wakes the serving thread, unless it is looking.
  bool Post(JSContext* ctx, ThreadJobFunc* func, void* opaque);

  // Serving thread: whether jobs are queued.
  bool Queued() const { return count_.load() != 0; }
  // Serving thread: whether another thread wrote the wake descriptor or queued a job since the last
  // Run (a plain load, for the turn that has nothing else to do).
  bool MayHaveJobs() const {
    return wakeWritten_.load(std::memory_order_relaxed) != 0 || count_.load(std::memory_order_relaxed) != 0;
  }
  // Serving thread: looks for jobs without sleeping (true) or stops looking (false); answers
  // whether jobs are queued. While it looks, Post spares the wake descriptor its write; a thread
  // that stops looking and is told of no jobs may sleep on the descriptor as usual.
  bool Look(bool looking);
  // Serving thread: runs the jobs queued so far (not those they queue); answers how many ran.
  // `woken`: the wait saw the wake descriptor readable, so it is reset whatever the flags say.
  int Run(bool woken);

 private:
  struct Job {
    JSContext* ctx;
    ThreadJobFunc* func;
    void* opaque;
  };

  void DrainWakeFd();

  std::mutex mutex_;
  std::vector<Job> queue_;  // under mutex_
  std::vector<Job> spare_;  // under mutex_: an empty vector with room, for the next batch
  // Jobs in queue_; set under mutex_ before the wake descriptor is written.
  std::atomic<int> count_{0};
  // Set by Post before it writes the wake descriptor (or decides not to).
  std::atomic<int> wakeWritten_{0};
  // Set while the serving thread looks (Look); no job writes the descriptor then.
  std::atomic<int> looking_{0};
  // Set before each write of the descriptor.
  std::atomic<int> wakeFdWritten_{0};
  const int wakeFd_;
};

}  // namespace qjsloop
