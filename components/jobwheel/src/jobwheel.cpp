// The worker task loop: one thread that runs posted runnables one at a time, in the order they
// were posted. Each posted runnable is cloned; the clone runs once on the worker and is released.
#include <kuvo4/kuvo4.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace KUVO;

struct Task {
  IRunnable* runnable;
  long id;
};

// Everything the worker thread touches. Shared with the thread, so a loop released from one of
// its own tasks leaves the (detached) worker with valid state to finish on.
struct WorkerState {
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable done;
  std::deque<Task> queue;
  bool stopping = false;
  bool running = false;
  long lastDone = 0;
  std::thread::id workerId;

  void Run(const std::string& name) {
    if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    std::unique_lock<std::mutex> guard(lock);
    workerId = std::this_thread::get_id();
    for (;;) {
      wake.wait(guard, [&] { return stopping || !queue.empty(); });
      if (stopping) break;
      Task t = queue.front();
      queue.pop_front();
      guard.unlock();
      t.runnable->run();
      t.runnable->Release();
      guard.lock();
      if (t.id > lastDone) lastDone = t.id;
      done.notify_all();
    }
    workerId = std::thread::id();
  }
};

class STaskLoop : public TObjRefImpl<ITaskLoop> {
 public:
  STaskLoop() : m_state(std::make_shared<WorkerState>()) {}
  ~STaskLoop() override { stop(); }

  long postTask(const IRunnable* runnable, BOOL waitUntilDone, int priority) override {
    (void)priority;  // one worker: tasks run in posting order whatever their priority
    if (!runnable) return -1;
    std::shared_ptr<WorkerState> state = m_state;  // alive until the notify below, whatever stop() does
    WorkerState& s = *state;
    std::unique_lock<std::mutex> guard(s.lock);
    if (s.stopping || (waitUntilDone && !s.running)) return -1;  // nobody would run it
    long id = ++m_lastId;
    if (waitUntilDone && s.workerId == std::this_thread::get_id()) {
      // Waiting on the worker for a task of the worker would wait for ever: run it in place.
      guard.unlock();
      IRunnable* copy = runnable->clone();
      if (!copy) return -1;
      copy->run();
      copy->Release();
      return id;
    }
    IRunnable* copy = runnable->clone();
    if (!copy) return -1;
    s.queue.push_back(Task{copy, id});
    if (!waitUntilDone) {
      // Woken after the unlock, the worker does not block on the lock the poster still holds.
      guard.unlock();
      s.wake.notify_one();
      return id;
    }
    s.wake.notify_one();
    s.done.wait(guard, [&] { return s.lastDone >= id || !s.running || s.stopping; });
    return id;
  }

  void start(const char* name, int priority) override {
    (void)priority;
    WorkerState& s = *m_state;
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.running || m_thread.joinable()) return;
    s.running = true;
    s.stopping = false;
    std::string threadName = name ? name : "";
    std::shared_ptr<WorkerState> state = m_state;
    m_thread = std::thread([state, threadName] { state->Run(threadName); });
  }

  void stop() override {
    WorkerState& s = *m_state;
    std::thread worker;
    std::deque<Task> dropped;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      s.stopping = true;
      s.wake.notify_all();
      s.done.notify_all();
      dropped.swap(s.queue);
      worker.swap(m_thread);
    }
    for (Task& t : dropped) t.runnable->Release();
    if (worker.joinable()) {
      if (worker.get_id() == std::this_thread::get_id()) {
        // Stopped from one of its own tasks: the worker ends after this task, on its own.
        worker.detach();
        m_state = std::make_shared<WorkerState>();
        return;
      }
      worker.join();
    }
    std::lock_guard<std::mutex> guard(s.lock);
    s.running = false;
    s.stopping = false;
  }

  BOOL isRunning() override {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->running && !m_state->stopping;
  }

  int getTaskCount() const override {
    std::lock_guard<std::mutex> guard(m_state->lock);
    return static_cast<int>(m_state->queue.size());
  }

 private:
  std::shared_ptr<WorkerState> m_state;
  std::thread m_thread;
  long m_lastId = 0;  // guarded by m_state->lock
};

}  // namespace

extern "C" __attribute__((visibility("default"))) BOOL SCreateInstance(IObjRef** ppObj) {
  if (!ppObj) return FALSE;
  *ppObj = new STaskLoop();
  return TRUE;
}
