// Messages to windows: posting to a window's thread, dispatching to its procedure, and
// synchronous sends that wait for a window of another thread.
#include <limits.h>
#include <poll.h>

#include <algorithm>

#include "queue.h"

namespace marplo {

namespace {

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
  std::shared_ptr<ThreadQueue> target = existing_queue(w->tid);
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

}  // namespace

void finish(const std::shared_ptr<SentMsg>& s, LRESULT r) {
  s->result = r;
  s->done.store(true);
  if (s->sender) s->sender->wake();
}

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

}  // namespace marplo

using namespace marplo;

extern "C" {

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

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure registered with SetTimer on this thread is ever called; a posted
    // WM_TIMER with a made-up lParam is not a way to jump to an arbitrary address.
    if (TIMERPROC proc = registered_timer_proc(*msg)) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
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
