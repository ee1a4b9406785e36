// Thread timers: kept in the calling thread's queue, due timers read as WM_TIMER messages.
#include <algorithm>

#include "queue.h"

namespace marplo {

// Only due timers with a due time at or before now are candidates, and the smallest due time wins.
// On a tie, the timer earlier in the vector is kept. For timers not yet due, *nextDue takes the
// earliest future due time, with 0 read as "none yet", so the caller seeds it with 0 or an upper
// bound. The filter is checked as for a WM_TIMER message aimed at the timer's window.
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

void forget_window_timers(ThreadQueue& q, uintptr_t hwnd) {
  // Every timer of the window is removed, whatever its id.
  q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                 q.timers.end());
}

// A timer matches only if its window, its id and the procedure carried in lParam all agree. A
// WM_TIMER whose lParam names no timer of this thread gives null.
TIMERPROC registered_timer_proc(const MSG& msg) {
  auto q = current_queue();
  std::lock_guard<std::mutex> lock(q->m);
  for (auto& t : q->timers)
    if (t.hwnd == reinterpret_cast<uintptr_t>(msg.hwnd) && t.id == msg.wParam &&
        reinterpret_cast<LPARAM>(t.proc) == msg.lParam)
      return t.proc;
  return nullptr;
}

}  // namespace marplo

using namespace marplo;

extern "C" {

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
    // A window timer is kept in the calling thread's queue, so it is refused for a window owned by
    // another thread.
    if (w->tid != q->tid) {
      set_error(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  // The requested interval is clamped into [USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM] before the due
  // time is computed.
  UINT interval = std::min(std::max(elapseMs, USER_TIMER_MINIMUM), USER_TIMER_MAXIMUM);
  std::lock_guard<std::mutex> lock(q->m);
  auto find = [&](unsigned long want) {
    return std::find_if(q->timers.begin(), q->timers.end(),
                        [&](const Timer& t) { return t.hwnd == h && t.id == want; });
  };
  // A thread timer with id 0, or with an id this thread does not hold, gets a fresh id. The id
  // comes from a process-wide counter starting at 0x7000, skipping 0 and any id already in use in
  // this queue.
  if (!hwnd && (id == 0 || find(id) == q->timers.end())) {
    do id = nextId++;
    while (id == 0 || find(id) != q->timers.end());
  }
  Timer t{h, id, interval, now_ms() + interval, proc};
  auto it = find(id);
  // Setting an existing (window, id) pair replaces it: the procedure and interval are updated and
  // the due time restarts from now.
  if (it != q->timers.end())
    *it = t;
  else
    q->timers.push_back(t);
  q->note();
  // A window timer asked for with id 0 is stored under id 0 but reported as 1, so the caller never
  // sees the failure value.
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, unsigned long id) {
  // Only the calling thread's queue is searched, so a timer set by another thread is not found
  // here.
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

}  // extern "C"
