#include "ReportPump.h"

#include <atomic>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host_loop.h"

// The reports of every pump of one context, in the order they came, and the job that serves them.
struct ReportPump::Line {
  struct Entry {
    ReportPump* pump;  // removes its entries before it goes
    Report report;
  };

  Line(JSContext* c, uint64_t serial) : ctx(c), rt(JS_GetRuntime(c)), id(serial) {}

  static JSValue Job(JSContext* ctx, void* opaque);
  // Script thread: runs the reports queued.
  void Serve();
  // Asks the engine for a job that serves this line, outside the mutex: the job wakes the script
  // thread, which takes the mutex first thing. A refused job closes the line. Called by the one
  // thread that set `scheduled` and counted itself in `enqueuing`.
  bool Schedule();
  // Closes the line: its reports are dropped, no more are taken, and no thread is inside the
  // engine on its behalf once it returns.
  void Close();

  JSContext* const ctx;
  JSRuntime* const rt;
  const uint64_t id;
  std::mutex mutex;
  std::condition_variable left;  // the last thread queuing a job has left the engine
  std::deque<Entry> queue;
  std::atomic<bool> open{true};  // written under mutex
  bool scheduled = false;        // a job for this line is queued or being queued
  static constexpr size_t kMaxWaiting = 256;
  size_t waiting = 0;               // reports queued without a job since the last one
  std::atomic<int> enqueuing{0};  // threads queuing a job in the engine
};

namespace {

// Every line of the process by serial number and by context, and the runtimes whose handler
// teardown closes theirs. Never destroyed: jobs may still look a number up while the process ends.
struct Registry {
  std::mutex mutex;
  std::unordered_map<uint64_t, std::weak_ptr<ReportPump::Line>> byId;
  std::unordered_map<JSContext*, std::weak_ptr<ReportPump::Line>> byContext;
  std::unordered_set<JSRuntime*> hooked;
  uint64_t next = 1;
};

Registry& Lines() {
  static Registry* registry = new Registry;
  return *registry;
}

void OnFreeHandlers(JSRuntime* rt, void*);

void OnFreeHandlers(JSRuntime* rt, void*) {
  std::vector<std::shared_ptr<ReportPump::Line>> closing;
  {
    Registry& r = Lines();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.hooked.erase(rt);
    for (auto& e : r.byId)
      if (auto line = e.second.lock())
        if (line->rt == rt) closing.push_back(line);
  }
  for (auto& line : closing) line->Close();
}

}  // namespace

ReportPump::ReportPump(JSContext* ctx, IObjRef* owner) : owner_(owner) {
  Registry& r = Lines();
  JSRuntime* rt = JS_GetRuntime(ctx);
  bool hook;
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    line_ = r.byContext[ctx].lock();
    if (!line_ || !line_->open) {  // a closed line belongs to a context that went
      line_ = std::make_shared<Line>(ctx, r.next++);
      r.byContext[ctx] = line_;
      r.byId[line_->id] = line_;
    }
    hook = r.hooked.insert(rt).second;
  }
  // A runtime without the engine's handlers serves no jobs: nothing could ever be reported.
  if (hook && qjsloop::AtTeardown(rt, &OnFreeHandlers, nullptr) != 0) {
    {
      std::lock_guard<std::mutex> lock(r.mutex);
      r.hooked.erase(rt);
    }
    line_->Close();
  }
}

ReportPump::~ReportPump() {
  Close();
  uint64_t id = line_->id;
  JSContext* ctx = line_->ctx;
  line_.reset();
  // The last pump of its line lets it go (a job being served still holds it, and leaves a name).
  Registry& r = Lines();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto byId = r.byId.find(id);
  if (byId != r.byId.end() && byId->second.expired()) r.byId.erase(byId);
  auto byContext = r.byContext.find(ctx);
  if (byContext != r.byContext.end() && byContext->second.expired()) r.byContext.erase(byContext);
}

void ReportPump::TakeMineLocked(std::vector<Report>& dropped) {
  std::deque<Line::Entry>& queue = line_->queue;
  for (auto it = queue.begin(); it != queue.end();) {
    if (it->pump == this) {
      dropped.push_back(std::move(it->report));
      it = queue.erase(it);
    } else {
      ++it;
    }
  }
}

ReportPump::Queued ReportPump::Queue(Report report, bool wake) {
  Line& l = *line_;
  std::lock_guard<std::mutex> lock(l.mutex);
  if (!open_ || !l.open) return Queued::kRefused;
  l.queue.push_back({this, std::move(report)});
  if (l.scheduled || (!wake && ++l.waiting < Line::kMaxWaiting)) return Queued::kQueued;
  l.scheduled = true;
  l.waiting = 0;
  l.enqueuing++;  // a closing thread waits for the job below to be asked for
  return Queued::kToWake;
}

void ReportPump::WakeForQueued() { line_->Schedule(); }

void ReportPump::Wake() {
  Line& l = *line_;
  {
    std::lock_guard<std::mutex> lock(l.mutex);
    if (!open_ || !l.open || l.scheduled || l.queue.empty()) return;
    l.scheduled = true;
    l.waiting = 0;
    l.enqueuing++;
  }
  l.Schedule();
}

void ReportPump::Clear() {
  std::vector<Report> dropped;
  std::lock_guard<std::mutex> lock(line_->mutex);
  TakeMineLocked(dropped);
}

void ReportPump::Close() {
  std::vector<Report> dropped;
  std::lock_guard<std::mutex> lock(line_->mutex);
  open_ = false;
  TakeMineLocked(dropped);
}

void ReportPump::CloseAll(JSContext* ctx) {
  std::shared_ptr<Line> line;
  {
    Registry& r = Lines();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byContext.find(ctx);
    if (it != r.byContext.end()) line = it->second.lock();
  }
  if (line) line->Close();
}

bool ReportPump::Line::Schedule() {
  bool queued = qjsloop::PostJob(ctx, &Job, reinterpret_cast<void*>(static_cast<uintptr_t>(id))) == 0;
  if (!queued) {
    // The engine takes no job: nothing queued here would ever run.
    std::deque<Entry> dropped;  // released after the lock (declared before it)
    std::lock_guard<std::mutex> lock(mutex);
    open = false;
    dropped.swap(queue);
  }
  // The last one out tells a closing thread (which set `open` false before it looked at the count).
  if (enqueuing.fetch_sub(1) == 1 && !open) {
    std::lock_guard<std::mutex> lock(mutex);
    left.notify_all();
  }
  return queued;
}

void ReportPump::Line::Close() {
  std::deque<Entry> dropped;  // released after the lock (declared before it)
  std::unique_lock<std::mutex> lock(mutex);
  open = false;
  dropped.swap(queue);
  left.wait(lock, [this] { return enqueuing == 0; });
}

JSValue ReportPump::Line::Job(JSContext*, void* opaque) {
  uint64_t id = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(opaque));
  std::shared_ptr<Line> line;
  {
    Registry& r = Lines();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.byId.find(id);
    if (it != r.byId.end()) line = it->second.lock();
  }
  if (line) line->Serve();  // held while it serves: its last pump may go meanwhile
  return JS_UNDEFINED;
}

void ReportPump::Line::Serve() {
  size_t count;
  {
    std::lock_guard<std::mutex> lock(mutex);
    scheduled = false;
    count = queue.size();
  }
  // One at a time, up to those queued now (later ones have a job of their own), so that a report
  // whose callback runs a nested loop leaves the rest in order.
  for (size_t i = 0; i < count; i++) {
    Entry entry;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (queue.empty()) break;
      entry = std::move(queue.front());
      queue.pop_front();
    }
    // A pump goes only on this thread, and takes its reports with it: the owner is alive.
    IObjRef* owner = entry.pump->owner_;
    owner->AddRef();
    entry.report();
    entry.report = nullptr;
    owner->Release();  // may end the owner, and its pump with it
  }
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
