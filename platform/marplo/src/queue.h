// Internals shared by the message queues, timers, window registry and message dispatch of
// libmarplo; not public API.
//
// Lock order: the registry lock (thread queues, windows, window classes) may be held while taking
// a queue's own mutex, never the other way round. Window procedures and timer procedures are
// always called with no lock held.
#pragma once
#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"

namespace marplo {

// A message sent from another thread, waiting for the receiver to run it.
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

  explicit ThreadQueue(DWORD t);
  ~ThreadQueue();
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
  bool hung() const;
};

// Which messages a peek or get lets through.
struct Filter {
  uintptr_t hwnd;  // 0: any; UINTPTR_MAX: thread messages only
  UINT min, max;
  bool matches(uintptr_t h, UINT msg) const {
    if (hwnd == UINTPTR_MAX ? h != 0 : (hwnd != 0 && h != hwnd)) return false;
    return (min == 0 && max == 0) || (msg >= min && msg <= max);
  }
};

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

std::mutex& registry_mutex();

// ---- drag and drop (dragdrop.cpp) ----
// Gives up the drop target of a window that is going.
void revoke_drop_target(uintptr_t hwnd);

// ---- queues (queue.cpp) ----
std::shared_ptr<ThreadQueue> current_queue();
// The queue of another thread of this process, made on first use so that a message posted
// before the receiver's first look at its queue is not lost; null for no such thread.
std::shared_ptr<ThreadQueue> queue_of(DWORD tid);
// The queue a thread has made already, or null.
std::shared_ptr<ThreadQueue> existing_queue(DWORD tid);
BOOL post_to(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// Drops what is queued for a window that is going. Caller holds no lock.
void forget_window_messages(ThreadQueue& q, uintptr_t hwnd);

// ---- timers (timers.cpp); callers hold q.m ----
// The earliest due timer that the filter lets through, or nullptr; nextDue gets the next due time.
Timer* due_timer(ThreadQueue& q, const Filter* f, uint64_t now, uint64_t* nextDue);
void forget_window_timers(ThreadQueue& q, uintptr_t hwnd);
// The procedure a WM_TIMER message names, if the calling thread registered it with SetTimer.
TIMERPROC registered_timer_proc(const MSG& msg);

// ---- windows (windows.cpp) ----
std::shared_ptr<Window> find_window(HWND h);
WNDPROC proc_of(const std::shared_ptr<Window>& w);
LRESULT call_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
std::vector<std::shared_ptr<Window>> top_level_windows();
// Windows die with their thread. Caller holds the registry lock.
void forget_thread_windows(DWORD tid);

// ---- sending (dispatch.cpp) ----
// Runs every message sent to this thread from elsewhere.
void deliver_sent(ThreadQueue& q);
// Hands a sender its result and wakes it.
void finish(const std::shared_ptr<SentMsg>& s, LRESULT r);
// Sends to one window or to every top-level window; false (with the error set) on failure or time-out.
bool send_impl(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT flags, DWORD timeoutMs, LRESULT* out);

}  // namespace marplo
