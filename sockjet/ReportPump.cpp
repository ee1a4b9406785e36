#include "ReportPump.h"

#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host_loop.h"
#include "qjsanswer.h"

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
  // With mutex held: asks the engine for a job that serves this line.
  bool ScheduleLocked();
  // With mutex held: the engine takes no job: the line closes, its reports go to `dropped`.
  void FailLocked(std::deque<Entry>& dropped) {
    open = false;
    dropped.swap(queue);
  }

  JSContext* const ctx;
  JSRuntime* const rt;
  const uint64_t id;
  std::mutex mutex;
  std::deque<Entry> queue;
  bool open = true;
  bool scheduled = false;  // a job for this line is in the engine's queue
  static constexpr size_t kMaxWaiting = 256;
  size_t waiting = 0;  // reports queued without a job since the last one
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

// Closes a line: its reports are dropped and no more are taken.
void CloseLine(const std::shared_ptr<ReportPump::Line>& line) {
  std::deque<ReportPump::Line::Entry> dropped;
  std::lock_guard<std::mutex> lock(line->mutex);
  line->open = false;
  dropped.swap(line->queue);  // released after the lock (declared before it)
}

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
  for (auto& line : closing) CloseLine(line);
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
    CloseLine(line_);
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

bool ReportPump::Queue(Report report, bool wake) {
  Line& l = *line_;
  // Made only when the engine refuses the job (a deque allocates as it is made).
  std::optional<std::deque<Line::Entry>> dropped;
  std::lock_guard<std::mutex> lock(l.mutex);
  if (!open_ || !l.open) return false;
  l.queue.push_back({this, std::move(report)});
  if (l.scheduled || (!wake && ++l.waiting < Line::kMaxWaiting) || l.ScheduleLocked()) return true;
  l.FailLocked(dropped.emplace());  // released after the lock (declared before it)
  return false;
}

void ReportPump::Wake() {
  Line& l = *line_;
  std::optional<std::deque<Line::Entry>> dropped;
  std::lock_guard<std::mutex> lock(l.mutex);
  if (!open_ || !l.open || l.scheduled || l.queue.empty() || l.ScheduleLocked()) return;
  l.FailLocked(dropped.emplace());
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
  if (line) CloseLine(line);
}

bool ReportPump::Line::ScheduleLocked() {
  // Under the mutex, so that closing waits for a job being queued: once a line is closed, no
  // thread is inside the engine on its behalf.
  if (qjsloop::PostJob(ctx, &Job, reinterpret_cast<void*>(static_cast<uintptr_t>(id))) != 0) return false;
  scheduled = true;
  waiting = 0;
  return true;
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
  qjsbind::AnswerCame();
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
