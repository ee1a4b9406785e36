// Per-thread message queues: made on a thread's first use, shut down with the thread; posting,
// peeking and getting messages, and the queue's side of the waits.
#include "queue.h"

#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <unordered_map>

namespace marplo {

namespace {

// Win32 keeps at most this many posted messages per queue; beyond it posting fails.
constexpr size_t kMaxPosted = 10000;
// A receiver that has not looked at its queue for this long counts as hung.
constexpr uint64_t kHungMs = 5000;

// The time of a look at the queue, for the hung-thread check only: the coarse clock is a few
// milliseconds behind now_ms() at most and costs far less, which matters on every loop turn.
uint64_t look_time_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Never destroyed: thread-exit cleanup of the main thread may run after static destructors.
std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>& queues() {
  static auto* q = new std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>>();
  return *q;
}

void shutdown_queue(std::shared_ptr<ThreadQueue> q) {
  std::deque<std::shared_ptr<SentMsg>> pending;
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto it = queues().find(q->tid);
    if (it != queues().end() && it->second == q) queues().erase(it);
    forget_thread_windows(q->tid);
    std::lock_guard<std::mutex> ql(q->m);
    q->dead = true;
    pending.swap(q->sent);
    q->posted.clear();
    q->timers.clear();
    q->note();
  }
  // Senders blocked on this thread get 0 instead of waiting forever.
  for (auto& s : pending) finish(s, 0);
}

// The calling thread's queue. t_queue is a plain pointer (no TLS init guard on the hot path) in
// the static TLS block, so reading it is one load instead of a call into the dynamic loader;
// t_holder owns the queue and shuts it down when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local ThreadQueue* t_queue = nullptr;

struct QueueHolder {
  std::shared_ptr<ThreadQueue> q;
  ~QueueHolder() {
    t_queue = nullptr;
    if (q) shutdown_queue(std::move(q));
  }
};
thread_local QueueHolder t_holder;

ThreadQueue& attach_queue() {
  DWORD tid = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(registry_mutex());
  auto& slot = queues()[tid];
  if (!slot || slot->dead) slot = std::make_shared<ThreadQueue>(tid);
  t_holder.q = slot;
  t_queue = slot.get();
  return *slot;
}

bool has_input(ThreadQueue& q, DWORD mask, const Filter* f, uint64_t now, uint64_t* nextDue) {
  *nextDue = 0;
  // Only read by the hung-thread check, which needs no ordering: no fence on every look.
  q.lastActive.store(now, std::memory_order_relaxed);
  if (!q.maybe_input()) return false;
  std::lock_guard<std::mutex> lock(q.m);
  if ((mask & QS_SENDMESSAGE) && !q.sent.empty()) return true;
  if (mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) {
    if (q.quit) return true;
    for (auto& m : q.posted)
      if (!f || f->matches(reinterpret_cast<uintptr_t>(m.hwnd), m.message)) return true;
  }
  if (mask & QS_TIMER) return due_timer(q, f, now, nextDue) != nullptr;
  return false;
}

bool peek(MSG* out, const Filter& f, bool remove) {
  ThreadQueue* q = &queue_self();
  q->lastActive.store(look_time_ms(), std::memory_order_relaxed);
  if (!q->maybe_input()) return false;
  deliver_sent(*q);
  std::lock_guard<std::mutex> lock(q->m);
  for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
    if (!f.matches(reinterpret_cast<uintptr_t>(it->hwnd), it->message)) continue;
    *out = *it;
    if (remove) {
      q->posted.erase(it);
      q->note();
    }
    return true;
  }
  // WM_QUIT comes once the posted messages are gone, whatever the filter.
  if (q->quit) {
    *out = MSG{};
    out->message = WM_QUIT;
    out->wParam = WPARAM(q->quitCode);
    out->time = GetTickCount();
    if (remove) {
      q->quit = false;
      q->note();
    }
    return true;
  }
  uint64_t now = now_ms();  // after deliver_sent, which may have run for a while
  if (Timer* t = due_timer(*q, &f, now, nullptr)) {
    *out = MSG{};
    out->hwnd = reinterpret_cast<HWND>(t->hwnd);
    out->message = WM_TIMER;
    out->wParam = t->id;
    out->lParam = reinterpret_cast<LPARAM>(t->proc);
    out->time = DWORD(now);
    if (remove) t->due = now + t->interval;
    return true;
  }
  return false;
}

bool make_filter(HWND hwnd, UINT min, UINT max, Filter* f) {
  f->min = min;
  f->max = max;
  if (hwnd == reinterpret_cast<HWND>(-1)) {
    f->hwnd = UINTPTR_MAX;
  } else {
    f->hwnd = reinterpret_cast<uintptr_t>(hwnd);
    if (hwnd && !find_window(hwnd)) {
      set_error(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
  }
  return true;
}

BOOL peek_filtered(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  Filter f;
  if (!msg) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!make_filter(hwnd, filterMin, filterMax, &f)) return FALSE;
  return peek(msg, f, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

}  // namespace

ThreadQueue::ThreadQueue(DWORD t) : tid(t), efd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), lastActive(now_ms()) {}

ThreadQueue::~ThreadQueue() {
  if (efd >= 0) close(efd);
}

bool ThreadQueue::hung() const { return waiting.load() == 0 && now_ms() - lastActive.load() > kHungMs; }

std::mutex& registry_mutex() {
  static std::mutex* m = new std::mutex();
  return *m;
}

std::shared_ptr<ThreadQueue> current_queue() { return queue_self().shared_from_this(); }

std::shared_ptr<ThreadQueue> queue_of(DWORD tid) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  auto it = queues().find(tid);
  if (it != queues().end() && !it->second->dead) return it->second;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%u", unsigned(tid));
  struct stat sb;
  if (tid == 0 || stat(path, &sb) != 0) return nullptr;
  auto q = std::make_shared<ThreadQueue>(tid);
  queues()[tid] = q;
  return q;
}

std::shared_ptr<ThreadQueue> existing_queue(DWORD tid) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  auto it = queues().find(tid);
  return it == queues().end() ? nullptr : it->second;
}

BOOL post_to(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  {
    std::lock_guard<std::mutex> lock(q->m);
    if (q->dead) {
      set_error(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    if (q->posted.size() >= kMaxPosted) {
      set_error(ERROR_NOT_ENOUGH_QUOTA);
      return FALSE;
    }
    MSG m{};
    m.hwnd = hwnd;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = GetTickCount();
    q->posted.push_back(m);
    q->note();
  }
  q->wake();
  return TRUE;
}

void forget_window_messages(ThreadQueue& q, uintptr_t hwnd) {
  std::lock_guard<std::mutex> lock(q.m);
  forget_window_timers(q, hwnd);
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                [&](const MSG& m) { return reinterpret_cast<uintptr_t>(m.hwnd) == hwnd; }),
                 q.posted.end());
  q.note();
}

ThreadQueue& queue_self() {
  ThreadQueue* q = t_queue;
  return q ? *q : attach_queue();
}
int queue_wake_fd(ThreadQueue& q) { return q.efd; }
void queue_drain_wake(ThreadQueue& q, bool polledReady) { q.drain(polledReady); }
bool queue_wake_pending(ThreadQueue& q) { return q.signalled.load(std::memory_order_acquire); }
bool queue_has_input(ThreadQueue& q, DWORD wakeMask, uint64_t now, uint64_t* nextTimerDue) {
  return has_input(q, wakeMask, nullptr, now, nextTimerDue);
}
void queue_set_waiting(ThreadQueue& q, bool w) {
  if (w)
    q.waiting++;
  else {
    q.waiting--;
    q.lastActive = now_ms();
  }
}

}  // namespace marplo

using namespace marplo;

extern "C" {

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wp, LPARAM lp) {
  auto q = threadId == GetCurrentThreadId() ? current_queue() : queue_of(threadId);
  if (!q) {
    set_error(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return post_to(q, nullptr, msg, wp, lp);
}

void PostQuitMessage(int exitCode) {
  auto q = current_queue();
  {
    std::lock_guard<std::mutex> lock(q->m);
    q->quit = true;
    q->quitCode = exitCode;
    q->note();
  }
  q->wake();
}

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  // A message loop looks on every turn, mostly at an empty queue: answered before any filter is
  // made.
  if (msg && !hwnd) {
    ThreadQueue* q = t_queue;
    if (q) {
      q->lastActive.store(look_time_ms(), std::memory_order_relaxed);
      if (!q->maybe_input()) return FALSE;
    }
  }
  return peek_filtered(msg, hwnd, filterMin, filterMax, removeFlags);
}

BOOL GetMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  Filter f;
  if (!msg) {
    set_error(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!make_filter(hwnd, filterMin, filterMax, &f)) return -1;
  ThreadQueue* q = &queue_self();
  bool ready = false;
  for (;;) {
    if (peek(msg, f, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    q->drain(ready);
    uint64_t due = 0;
    uint64_t now = now_ms();
    if (has_input(*q, QS_ALLINPUT, &f, now, &due)) continue;
    int64_t t = due ? (due > now ? int64_t(due - now) : 0) : -1;
    if (t > INT_MAX) t = INT_MAX;
    pollfd p{q->efd, POLLIN, 0};
    q->waiting++;
    ready = poll(&p, 1, int(t)) > 0 && (p.revents & POLLIN);
    q->waiting--;
  }
}

BOOL TranslateMessage(const MSG*) { return FALSE; }  // no keyboard, nothing to translate

}  // extern "C"
