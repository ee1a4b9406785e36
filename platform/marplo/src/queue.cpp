// Per-thread message queues, thread timers and headless windows.
//
// Lock order: g_m (queues, windows, classes) may be held while taking a queue's own mutex, never
// the other way round. Window procedures and timer procedures are always called with no lock held.
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "internal.h"

namespace marplo {

namespace {

// Win32 keeps at most this many posted messages per queue; beyond it posting fails.
constexpr size_t kMaxPosted = 10000;
// A receiver that has not looked at its queue for this long counts as hung.
constexpr uint64_t kHungMs = 5000;

struct SentMsg {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  std::shared_ptr<ThreadQueue> sender;
  std::atomic<bool> abandoned{false};
  std::atomic<bool> done{false};
  LRESULT result = 0;
};

struct Timer {
  uintptr_t hwnd;
  unsigned long id;
  UINT interval;
  uint64_t due;
  TIMERPROC proc;
};

}  // namespace

struct ThreadQueue : std::enable_shared_from_this<ThreadQueue> {
  DWORD tid;
  int efd;
  std::mutex m;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMsg>> sent;
  std::vector<Timer> timers;
  bool quit = false;
  int quitCode = 0;
  bool dead = false;
  std::atomic<uint64_t> lastActive{0};
  std::atomic<int> waiting{0};
  // Mirrors of what m guards, so that the owner can see an empty queue without taking m.
  // inbox: posted + sent messages + a pending quit. Written only with m held (see note()).
  std::atomic<size_t> inbox{0};
  std::atomic<size_t> timerCount{0};
  // Set when efd has been (or is about to be) written and not read since: each wake-up costs one
  // write, and a drain with nothing pending costs no read.
  std::atomic<bool> signalled{false};

  explicit ThreadQueue(DWORD t) : tid(t), efd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), lastActive(now_ms()) {}
  ~ThreadQueue() {
    if (efd >= 0) close(efd);
  }
  // Caller holds m and has just changed posted, sent, quit or timers.
  void note() {
    inbox.store(posted.size() + sent.size() + (quit ? 1 : 0), std::memory_order_release);
    timerCount.store(timers.size(), std::memory_order_release);
  }
  // True when something may be there; false means posted, sent, quit and timers are all empty.
  bool maybe_input() const {
    return inbox.load(std::memory_order_acquire) != 0 || timerCount.load(std::memory_order_acquire) != 0;
  }
  // Callers change the queue (and note() it) before waking, so a drain that sees the flag also sees
  // the change.
  void wake() {
    if (efd < 0 || signalled.exchange(true, std::memory_order_acq_rel)) return;
    uint64_t one = 1;
    while (write(efd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }
  // Called before looking at the queue. `polledReady`: poll reported efd readable, which can happen
  // with the flag clear when a waker's write lands after our read; the fd is then read regardless,
  // or every later poll would return at once.
  void drain(bool polledReady = false) {
    if (efd < 0) return;
    if (!signalled.exchange(false, std::memory_order_acq_rel) && !polledReady) return;
    uint64_t v;
    while (read(efd, &v, sizeof v) < 0 && errno == EINTR) {
    }
  }
  bool hung() const { return waiting.load() == 0 && now_ms() - lastActive.load() > kHungMs; }
};

namespace {

struct Window {
  uintptr_t id;
  DWORD tid;
  WNDPROC proc;
  LONG_PTR userdata = 0;
  LONG_PTR style = 0, exStyle = 0;
  RECT rect{};
  std::string cls, title;
  uintptr_t parent = 0;
  std::vector<unsigned char> extra;
  bool destroying = false;
};

struct WndClass {
  std::string name;
  WNDPROC proc;
  int wndExtra;
  unsigned short atom;
};

struct State {
  std::mutex m;
  std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::map<uintptr_t, std::shared_ptr<Window>> windows;  // ordered: broadcasts go oldest first
  std::vector<WndClass> classes;
  unsigned short nextAtom = 0xC000;
  uintptr_t active = 0;
};

// Never destroyed: thread-exit cleanup of the main thread may run after static destructors.
State& st() {
  static State* s = new State();
  return *s;
}

void shutdown_queue(std::shared_ptr<ThreadQueue> q);

// The calling thread's queue. t_queue is a plain pointer (no TLS init guard on the hot path);
// t_holder owns the queue and shuts it down when the thread ends.
thread_local ThreadQueue* t_queue = nullptr;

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
  std::lock_guard<std::mutex> lock(st().m);
  auto& slot = st().queues[tid];
  if (!slot || slot->dead) slot = std::make_shared<ThreadQueue>(tid);
  t_holder.q = slot;
  t_queue = slot.get();
  return *slot;
}

std::shared_ptr<ThreadQueue> current_queue() { return queue_self().shared_from_this(); }

// The queue of another thread of this process, made on first use so that a message posted
// before the receiver's first look at its queue is not lost.
std::shared_ptr<ThreadQueue> queue_of(DWORD tid) {
  std::lock_guard<std::mutex> lock(st().m);
  auto it = st().queues.find(tid);
  if (it != st().queues.end() && !it->second->dead) return it->second;
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%u", unsigned(tid));
  struct stat sb;
  if (tid == 0 || stat(path, &sb) != 0) return nullptr;
  auto q = std::make_shared<ThreadQueue>(tid);
  st().queues[tid] = q;
  return q;
}

void finish(const std::shared_ptr<SentMsg>& s, LRESULT r) {
  s->result = r;
  s->done.store(true);
  if (s->sender) s->sender->wake();
}

void shutdown_queue(std::shared_ptr<ThreadQueue> q) {
  std::deque<std::shared_ptr<SentMsg>> pending;
  {
    std::lock_guard<std::mutex> lock(st().m);
    auto it = st().queues.find(q->tid);
    if (it != st().queues.end() && it->second == q) st().queues.erase(it);
    // Windows die with their thread.
    for (auto w = st().windows.begin(); w != st().windows.end();) {
      if (w->second->tid == q->tid) {
        if (st().active == w->first) st().active = 0;
        w = st().windows.erase(w);
      } else {
        ++w;
      }
    }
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

std::shared_ptr<Window> find_window(HWND h) {
  std::lock_guard<std::mutex> lock(st().m);
  auto it = st().windows.find(reinterpret_cast<uintptr_t>(h));
  return it == st().windows.end() ? nullptr : it->second;
}

WNDPROC proc_of(const std::shared_ptr<Window>& w) {
  std::lock_guard<std::mutex> lock(st().m);
  return w->proc;
}

LRESULT call_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  WNDPROC p = proc_of(w);
  return p ? p(hwnd, msg, wp, lp) : 0;
}

// Runs every message sent to this thread from elsewhere.
void deliver_sent(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentMsg> s;
    {
      std::lock_guard<std::mutex> lock(q.m);
      if (q.sent.empty()) return;
      s = std::move(q.sent.front());
      q.sent.pop_front();
      q.note();
    }
    LRESULT r = s->abandoned.load() ? 0 : call_proc(s->hwnd, s->msg, s->wp, s->lp);
    finish(s, r);
  }
}

struct Filter {
  uintptr_t hwnd;  // 0: any; UINTPTR_MAX: thread messages only
  UINT min, max;
  bool matches(uintptr_t h, UINT msg) const {
    if (hwnd == UINTPTR_MAX ? h != 0 : (hwnd != 0 && h != hwnd)) return false;
    return (min == 0 && max == 0) || (msg >= min && msg <= max);
  }
};

// Caller holds q->m. The earliest due timer that the filter lets through, or nullptr.
Timer* due_timer(ThreadQueue& q, const Filter* f, uint64_t now, uint64_t* nextDue) {
  Timer* best = nullptr;
  for (auto& t : q.timers) {
    if (f && !f->matches(t.hwnd, WM_TIMER)) continue;
    if (t.due <= now) {
      if (!best || t.due < best->due) best = &t;
    } else if (nextDue && (*nextDue == 0 || t.due < *nextDue)) {
      *nextDue = t.due;
    }
  }
  return best;
}

bool has_input(ThreadQueue& q, DWORD mask, const Filter* f, uint64_t now, uint64_t* nextDue) {
  *nextDue = 0;
  q.lastActive = now;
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

std::vector<std::shared_ptr<Window>> top_level_windows() {
  std::vector<std::shared_ptr<Window>> v;
  std::lock_guard<std::mutex> lock(st().m);
  for (auto& w : st().windows)
    if (!w.second->parent) v.push_back(w.second);
  return v;
}

// Sends to one window; false (with the error set) on failure or time-out.
bool send_one(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, DWORD timeoutMs, LRESULT* out) {
  *out = 0;
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (w->tid == GetCurrentThreadId()) {
    *out = call_proc(hwnd, msg, wp, lp);
    return true;
  }
  std::shared_ptr<ThreadQueue> target;
  {
    std::lock_guard<std::mutex> lock(st().m);
    auto it = st().queues.find(w->tid);
    if (it != st().queues.end()) target = it->second;
  }
  if (!target) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if ((flags & SMTO_ABORTIFHUNG) && target->hung()) {
    set_error(ERROR_TIMEOUT);
    return false;
  }
  auto me = current_queue();
  auto s = std::make_shared<SentMsg>();
  s->hwnd = hwnd;
  s->msg = msg;
  s->wp = wp;
  s->lp = lp;
  s->sender = me;
  {
    std::lock_guard<std::mutex> lock(target->m);
    if (target->dead) {
      set_error(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    target->sent.push_back(s);
    target->note();
  }
  target->wake();
  const bool infinite = timeoutMs == INFINITE;
  const uint64_t deadline = now_ms() + (infinite ? 0 : timeoutMs);
  bool ready = false;
  for (;;) {
    me->drain(ready);
    if (s->done.load()) {
      *out = s->result;
      return true;
    }
    // Messages sent to this thread meanwhile are served, so two threads sending to each other
    // cannot block each other.
    deliver_sent(*me);
    if (s->done.load()) continue;
    uint64_t now = now_ms();
    if (!infinite && now >= deadline) {
      s->abandoned.store(true);
      std::lock_guard<std::mutex> lock(target->m);
      auto it = std::find(target->sent.begin(), target->sent.end(), s);
      if (it != target->sent.end()) target->sent.erase(it);
      target->note();
      set_error(ERROR_TIMEOUT);
      return false;
    }
    int64_t t = infinite ? -1 : int64_t(deadline - now);
    if (t > INT_MAX) t = INT_MAX;
    pollfd p{me->efd, POLLIN, 0};
    me->waiting++;
    ready = poll(&p, 1, int(t)) > 0 && (p.revents & POLLIN);
    me->waiting--;
  }
}

bool send_impl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, DWORD timeoutMs, LRESULT* out) {
  if (hwnd == HWND_BROADCAST) {
    *out = 0;
    for (auto& w : top_level_windows()) {
      LRESULT ignored;
      send_one(reinterpret_cast<HWND>(w->id), msg, wp, lp, flags, timeoutMs, &ignored);
    }
    set_error(ERROR_SUCCESS);
    return true;
  }
  return send_one(hwnd, msg, wp, lp, flags, timeoutMs, out);
}

bool peek(MSG* out, const Filter& f, bool remove) {
  ThreadQueue* q = &queue_self();
  uint64_t now = now_ms();
  q->lastActive = now;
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
  now = now_ms();  // deliver_sent may have run for a while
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

LONG clamp32(int64_t v) { return LONG(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, v))); }

}  // namespace

ThreadQueue& queue_self() {
  ThreadQueue* q = t_queue;
  return q ? *q : attach_queue();
}
int queue_wake_fd(ThreadQueue& q) { return q.efd; }
void queue_drain_wake(ThreadQueue& q, bool polledReady) { q.drain(polledReady); }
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

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (!hwnd) return post_to(current_queue(), nullptr, msg, wp, lp);
  if (hwnd == HWND_BROADCAST) {
    for (auto& w : top_level_windows()) {
      auto q = queue_of(w->tid);
      if (q) post_to(q, reinterpret_cast<HWND>(w->id), msg, wp, lp);
    }
    return TRUE;
  }
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  auto q = w->tid == GetCurrentThreadId() ? current_queue() : queue_of(w->tid);
  if (!q) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return post_to(q, hwnd, msg, wp, lp);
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
  Filter f;
  if (!msg) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!make_filter(hwnd, filterMin, filterMax, &f)) return FALSE;
  return peek(msg, f, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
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

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure registered with SetTimer on this thread is ever called; a posted
    // WM_TIMER with a made-up lParam is not a way to jump to an arbitrary address.
    TIMERPROC proc = nullptr;
    {
      auto q = current_queue();
      std::lock_guard<std::mutex> lock(q->m);
      for (auto& t : q->timers)
        if (t.hwnd == reinterpret_cast<uintptr_t>(msg->hwnd) && t.id == msg->wParam &&
            reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
          proc = t.proc;
    }
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = find_window(msg->hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  WNDPROC p = proc_of(w);
  return p ? p(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

unsigned long SetTimer(HWND hwnd, unsigned long id, UINT elapseMs, TIMERPROC proc) {
  static std::atomic<unsigned long> nextId{0x7000};
  auto q = current_queue();
  uintptr_t h = reinterpret_cast<uintptr_t>(hwnd);
  if (hwnd) {
    auto w = find_window(hwnd);
    if (!w) {
      set_error(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (w->tid != q->tid) {
      set_error(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  UINT interval = std::min(std::max(elapseMs, USER_TIMER_MINIMUM), USER_TIMER_MAXIMUM);
  std::lock_guard<std::mutex> lock(q->m);
  auto find = [&](unsigned long want) {
    return std::find_if(q->timers.begin(), q->timers.end(),
                        [&](const Timer& t) { return t.hwnd == h && t.id == want; });
  };
  if (!hwnd && (id == 0 || find(id) == q->timers.end())) {
    do id = nextId++;
    while (id == 0 || find(id) != q->timers.end());
  }
  Timer t{h, id, interval, now_ms() + interval, proc};
  auto it = find(id);
  if (it != q->timers.end())
    *it = t;
  else
    q->timers.push_back(t);
  q->note();
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, unsigned long id) {
  auto q = current_queue();
  std::lock_guard<std::mutex> lock(q->m);
  uintptr_t h = reinterpret_cast<uintptr_t>(hwnd);
  auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == h && t.id == id; });
  if (it == q->timers.end()) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  q->timers.erase(it);
  q->note();
  return TRUE;
}

unsigned short RegisterClassExA(const WNDCLASSEXA* wc) {
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName ||
      reinterpret_cast<uintptr_t>(wc->lpszClassName) < 0x10000 || !wc->lpszClassName[0] || wc->cbWndExtra < 0 ||
      wc->cbWndExtra > 40000) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(st().m);
  for (auto& c : st().classes)
    if (strcasecmp(c.name.c_str(), wc->lpszClassName) == 0) {
      set_error(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  if (st().nextAtom == 0xFFFF) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  unsigned short atom = st().nextAtom++;
  st().classes.push_back(WndClass{wc->lpszClassName, wc->lpfnWndProc, wc->cbWndExtra, atom});
  return atom;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  auto w = std::make_shared<Window>();
  {
    std::lock_guard<std::mutex> lock(st().m);
    const WndClass* found = nullptr;
    uintptr_t asAtom = reinterpret_cast<uintptr_t>(className);
    for (auto& c : st().classes) {
      if (asAtom < 0x10000 ? c.atom == asAtom : (className && strcasecmp(c.name.c_str(), className) == 0)) {
        found = &c;
        break;
      }
    }
    if (!found) {
      set_error(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    w->cls = found->name;
    w->proc = found->proc;
    w->extra.assign(size_t(found->wndExtra), 0);
  }
  if (parent == HWND_MESSAGE) parent = nullptr;
  if (parent && !find_window(parent)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
  w->id = next_id();
  w->tid = GetCurrentThreadId();
  w->style = LONG_PTR(style);
  w->exStyle = LONG_PTR(exStyle);
  w->rect = RECT{x, y, clamp32(int64_t(x) + width), clamp32(int64_t(y) + height)};
  w->title = windowName ? windowName : "";
  w->parent = reinterpret_cast<uintptr_t>(parent);
  current_queue();  // other threads can send to it from now on
  {
    std::lock_guard<std::mutex> lock(st().m);
    st().windows[w->id] = w;
  }
  HWND hwnd = reinterpret_cast<HWND>(w->id);
  CREATESTRUCTA cs{param, instance, menu,        parent,     height,         width,
                   y,     x,        LONG(style), windowName, w->cls.c_str(), exStyle};
  LRESULT r = call_proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  if (r == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  return find_window(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (w->tid != GetCurrentThreadId()) {
    set_error(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(st().m);
    if (w->destroying) return TRUE;
    w->destroying = true;
    if (st().active == w->id) st().active = 0;
  }
  call_proc(hwnd, WM_DESTROY, 0, 0);
  std::vector<std::shared_ptr<Window>> children;
  {
    std::lock_guard<std::mutex> lock(st().m);
    for (auto& c : st().windows)
      if (c.second->parent == w->id) children.push_back(c.second);
  }
  for (auto& c : children) {
    if (c->tid == w->tid) {
      DestroyWindow(reinterpret_cast<HWND>(c->id));
    } else {
      std::lock_guard<std::mutex> lock(st().m);
      c->parent = 0;
    }
  }
  call_proc(hwnd, WM_NCDESTROY, 0, 0);
  auto q = current_queue();
  {
    std::lock_guard<std::mutex> lock(st().m);
    st().windows.erase(w->id);
  }
  std::lock_guard<std::mutex> lock(q->m);
  q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == w->id; }),
                  q->timers.end());
  q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                 [&](const MSG& m) { return reinterpret_cast<uintptr_t>(m.hwnd) == w->id; }),
                  q->posted.end());
  q->note();
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find_window(hwnd) ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId) *processId = GetCurrentProcessId();
  return w->tid;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> lock(st().m);
  LONG_PTR old;
  set_error(ERROR_SUCCESS);
  switch (index) {
    case GWLP_USERDATA:
      old = w->userdata;
      w->userdata = value;
      return old;
    case GWL_STYLE:
      old = w->style;
      w->style = value;
      return old;
    case GWL_EXSTYLE:
      old = w->exStyle;
      w->exStyle = value;
      return old;
    case GWLP_WNDPROC:
      if (!value) {
        set_error(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        memcpy(&old, &w->extra[size_t(index)], sizeof old);
        memcpy(&w->extra[size_t(index)], &value, sizeof value);
        return old;
      }
      set_error(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> lock(st().m);
  switch (index) {
    case GWLP_USERDATA:
      return w->userdata;
    case GWL_STYLE:
      return w->style;
    case GWL_EXSTYLE:
      return w->exStyle;
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    default:
      if (index >= 0 && size_t(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR v;
        memcpy(&v, &w->extra[size_t(index)], sizeof v);
        return v;
      }
      set_error(ERROR_INVALID_INDEX);
      return 0;
  }
}

BOOL GetWindowRect(HWND hwnd, RECT* rc) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rc) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(st().m);
  *rc = w->rect;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!rc) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(st().m);
  *rc = RECT{0, 0, clamp32(int64_t(w->rect.right) - w->rect.left), clamp32(int64_t(w->rect.bottom) - w->rect.top)};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  width = std::max(width, 0);
  height = std::max(height, 0);
  {
    std::lock_guard<std::mutex> lock(st().m);
    w->rect = RECT{x, y, clamp32(int64_t(x) + width), clamp32(int64_t(y) + height)};
  }
  LRESULT ignored;
  send_impl(hwnd, WM_MOVE, 0, MAKELPARAM(x, y), 0, INFINITE, &ignored);
  send_impl(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height), 0, INFINITE, &ignored);
  return TRUE;
}

HWND GetActiveWindow(void) {
  std::lock_guard<std::mutex> lock(st().m);
  return reinterpret_cast<HWND>(st().active);
}

HWND SetActiveWindow(HWND hwnd) {
  if (hwnd && !find_window(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uintptr_t old;
  {
    std::lock_guard<std::mutex> lock(st().m);
    old = st().active;
    st().active = reinterpret_cast<uintptr_t>(hwnd);
  }
  HWND oldHwnd = reinterpret_cast<HWND>(old);
  if (old == reinterpret_cast<uintptr_t>(hwnd)) return oldHwnd;
  // Activation news goes to windows of the calling thread only; a blocked thread cannot stall it.
  DWORD me = GetCurrentThreadId();
  auto oldW = find_window(oldHwnd);
  if (oldW && oldW->tid == me) call_proc(oldHwnd, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  auto newW = find_window(hwnd);
  if (newW && newW->tid == me) call_proc(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(oldHwnd));
  return oldHwnd;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = 0;
  send_impl(hwnd, msg, wp, lp, 0, INFINITE, &r);
  return r;
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, UINT timeoutMs, ULONG_PTR* result) {
  if (result) *result = 0;
  LRESULT r = 0;
  // A time-out of INFINITE's value is a long finite wait here, as in Win32.
  DWORD t = timeoutMs == INFINITE ? INFINITE - 1 : timeoutMs;
  if (!send_impl(hwnd, msg, wp, lp, flags, t, &r)) return 0;
  if (result) *result = ULONG_PTR(r);
  return 1;
}

}  // extern "C"
