#include "thread_jobs.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "quickjs-libc.h"

namespace qjsloop {

WakeFd::WakeFd() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeFd::~WakeFd() {
  if (fd_ >= 0) close(fd_);
}

void WakeFd::Signal() {
  signalled_.store(1);
  const uint64_t one = 1;
  if (fd_ >= 0 && write(fd_, &one, sizeof(one)) < 0) {
    // a saturated counter: it is readable anyway
  }
}

void WakeFd::Reset(bool woken) {
  // The flag is cleared before the descriptor is read, so that a Signal meanwhile leaves it set or
  // the descriptor readable.
  if (!signalled_.exchange(0) && !woken) return;
  uint64_t v;
  if (fd_ < 0) return;
  while (read(fd_, &v, sizeof(v)) < 0 && errno == EINTR) {
  }
}

ThreadJobs::ThreadJobs() : wake_(std::make_shared<WakeFd>()) {}

ThreadJobs::~ThreadJobs() = default;

std::shared_ptr<WakeFd> ThreadJobs::Queue(JSContext* ctx, ThreadJobFunc* func, void* opaque) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back({ctx, func, opaque});
  count_.fetch_add(1);
  return wake_;
}

int ThreadJobs::Run(bool woken) {
  // The wake descriptor is reset before the queue is taken, so that a job queued meanwhile leaves
  // it readable.
  wake_->Reset(woken);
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
