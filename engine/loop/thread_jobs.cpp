#include "thread_jobs.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "quickjs-libc.h"

namespace qjsloop {

ThreadJobs::ThreadJobs() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadJobs::~ThreadJobs() {
  if (wakeFd_ >= 0) close(wakeFd_);
}

bool ThreadJobs::Post(JSContext* ctx, ThreadJobFunc* func, void* opaque) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({ctx, func, opaque});
    count_.fetch_add(1);
  }
  wakeWritten_.store(1);
  // A thread that looks sees count_: it needs no wake-up (it reads count_ again after it stops).
  if (looking_.load()) return true;
  wakeFdWritten_.store(1);
  const uint64_t one = 1;
  if (wakeFd_ >= 0 && write(wakeFd_, &one, sizeof(one)) < 0) {
    // a saturated counter: it is readable anyway
  }
  return true;
}

bool ThreadJobs::Look(bool looking) {
  // written by this thread only: stored when it changes
  if ((looking_.load(std::memory_order_relaxed) != 0) != looking) looking_.store(looking ? 1 : 0);
  return Queued();
}

void ThreadJobs::DrainWakeFd() {
  uint64_t v;
  if (wakeFd_ < 0) return;
  while (read(wakeFd_, &v, sizeof(v)) < 0 && errno == EINTR) {
  }
}

int ThreadJobs::Run(bool woken) {
  // The wake counter is reset before the queue is taken, so that a job queued meanwhile leaves it
  // readable; the system call is skipped when nothing was written (a write racing with this leaves
  // the descriptor readable, and the next wait reports it as woken).
  if ((wakeWritten_.load(std::memory_order_relaxed) && wakeWritten_.exchange(0) && wakeFdWritten_.exchange(0)) || woken)
    DrainWakeFd();
  if (!Queued()) return 0;
  // A local batch: a job may run a nested loop that runs jobs queued after it.
  std::vector<Job> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(queue_);
    queue_.swap(spare_);
    count_.store(0);
  }
  for (const Job& job : batch) {
    JSValue r = job.func(job.ctx, job.opaque);
    if (JS_IsException(r)) js_std_dump_error(job.ctx);
    JS_FreeValue(job.ctx, r);
  }
  const int ran = static_cast<int>(batch.size());
  batch.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.capacity() < batch.capacity()) spare_.swap(batch);  // its room serves the next batch
  return ran;
}

}  // namespace qjsloop
