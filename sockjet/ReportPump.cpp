#include "ReportPump.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "quickjs-libc.h"

namespace {

// Every pump of the process by serial number, and the runtimes whose handler teardown closes
// theirs. Never destroyed: jobs may still look a number up while the process ends.
struct Registry {
  std::mutex mutex;
  std::unordered_map<uint64_t, ReportPump*> pumps;
  std::unordered_set<JSRuntime*> hooked;
  uint64_t next = 1;
};

Registry& Pumps() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

ReportPump::ReportPump(JSContext* ctx, IObjRef* owner) : ctx_(ctx), rt_(JS_GetRuntime(ctx)), owner_(owner) {
  Registry& r = Pumps();
  bool hook;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    id_ = r.next++;
    r.pumps[id_] = this;
    hook = r.hooked.insert(rt_).second;
  }
  // A runtime without the engine's handlers serves no jobs: nothing could ever be reported.
  if (hook && js_std_add_free_hook(rt_, &OnFreeHandlers, nullptr) != 0) {
    std::lock_guard<std::mutex> lock(r.mutex);
    r.hooked.erase(rt_);
    open_ = false;
  }
}

ReportPump::~ReportPump() {
  {
    Registry& r = Pumps();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.pumps.erase(id_);
  }
  Close();
}

bool ReportPump::Queue(Report report, bool wake) {
  std::deque<Report> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) return false;
  queue_.push_back(std::move(report));
  if (scheduled_ || (!wake && ++waiting_ < kMaxWaiting) || ScheduleLocked()) return true;
  open_ = false;
  dropped.swap(queue_);  // released after the lock (declared before it)
  return false;
}

void ReportPump::Wake() {
  std::deque<Report> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || scheduled_ || queue_.empty() || ScheduleLocked()) return;
  open_ = false;
  dropped.swap(queue_);
}

bool ReportPump::ScheduleLocked() {
  // Under the mutex, so that closing waits for a job being queued: once a pump is closed, no
  // thread is inside the engine on its behalf.
  if (JS_EnqueueJob2(ctx_, &Job, 0, nullptr, reinterpret_cast<void*>(static_cast<uintptr_t>(id_))) != 0) return false;
  scheduled_ = true;
  waiting_ = 0;
  return true;
}

void ReportPump::Clear() {
  std::deque<Report> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  dropped.swap(queue_);
}

void ReportPump::Close() {
  std::deque<Report> dropped;
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
  dropped.swap(queue_);
}

JSValue ReportPump::Job(JSContext*, int, JSValueConst*, void* opaque) {
  uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(opaque));
  ReportPump* pump = nullptr;
  {
    Registry& r = Pumps();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.pumps.find(id);
    if (it != r.pumps.end()) pump = it->second;
  }
  // A pump goes only on the thread that runs its jobs, so it stays while it is served.
  if (pump) pump->Serve();
  return JS_UNDEFINED;
}

void ReportPump::Serve() {
  size_t count;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    scheduled_ = false;
    count = queue_.size();
  }
  // One at a time, up to those queued now (later ones have a job of their own), so that a report
  // whose callback runs a nested loop leaves the rest in order.
  owner_->AddRef();
  for (size_t i = 0; i < count; i++) {
    Report report;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) break;
      report = std::move(queue_.front());
      queue_.pop_front();
    }
    report();
  }
  owner_->Release();  // may end the owner, and this pump with it
}

void ReportPump::CloseAll(JSContext* ctx) {
  std::vector<ReportPump*> closing;
  {
    Registry& r = Pumps();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto& e : r.pumps)
      if (e.second->ctx_ == ctx) closing.push_back(e.second);
  }
  for (ReportPump* p : closing) p->Close();
}

void ReportPump::OnFreeHandlers(JSRuntime* rt, void*) {
  std::vector<ReportPump*> closing;
  {
    Registry& r = Pumps();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.hooked.erase(rt);
    for (auto& e : r.pumps)
      if (e.second->rt_ == rt) closing.push_back(e.second);
  }
  for (ReportPump* p : closing) p->Close();
}

// ---- Decision --------------------------------------------------------------------------------------

void Decision::Answer(bool yes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (answered_) return;
  answered_ = true;
  yes_ = yes;
  changed_.notify_all();
}

bool Decision::answered() {
  std::lock_guard<std::mutex> lock(mutex_);
  return answered_;
}

bool Decision::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return answered_; });
  return yes_;
}
