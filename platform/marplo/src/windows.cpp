// The window registry: window classes, headless windows and their state (styles, rectangles,
// extra bytes, the active window).
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <map>

#include "queue.h"

namespace marplo {

namespace {

// A registered class holds the procedure and extra-byte count that each new window copies. Atoms
// are handed out from 0xC000 upward.
struct WndClass {
  std::string name;
  WNDPROC proc;
  int wndExtra;
  unsigned short atom;
};

// Guarded by registry_mutex(). Never destroyed: thread-exit cleanup may run after static destructors.
struct Registry {
  std::map<uintptr_t, std::shared_ptr<Window>> windows;  // ordered: broadcasts go oldest first
  std::vector<WndClass> classes;
  // The last atom handed out is 0xFFFE. When the counter reaches 0xFFFF, registration stops.
  unsigned short nextAtom = 0xC000;
  // This is the id of the active window, or 0 for none.
  uintptr_t active = 0;
};

Registry& reg() {
  // The registry is allocated once and deliberately leaked.
  static Registry* r = new Registry();
  return *r;
}

LONG clamp32(int64_t v) { return LONG(std::min<int64_t>(INT32_MAX, std::max<int64_t>(INT32_MIN, v))); }

// The window's rectangle into *r, for a call that fills `out`; false with the error set.
bool window_rect(HWND hwnd, const RECT* out, RECT* r) {
  // The window is checked before the output pointer, so a bad handle reports
  // ERROR_INVALID_WINDOW_HANDLE even when out is null. The rectangle is read under the registry
  // lock because MoveWindow writes it under that lock.
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (!out) {
    set_error(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::lock_guard<std::mutex> lock(registry_mutex());
  *r = w->rect;
  return true;
}

}  // namespace

// The returned shared_ptr keeps the Window alive after it is erased from the map. A caller can
// still read its fields, but must take the registry lock for those that change.
std::shared_ptr<Window> find_window(HWND h) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  auto it = reg().windows.find(reinterpret_cast<uintptr_t>(h));
  return it == reg().windows.end() ? nullptr : it->second;
}

WNDPROC proc_of(const std::shared_ptr<Window>& w) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  return w->proc;
}

// The procedure is read under the lock but called with no lock held, so it may create, destroy or
// query windows itself. A missing window or a null procedure yields 0.
LRESULT call_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto w = find_window(hwnd);
  if (!w) return 0;
  WNDPROC p = proc_of(w);
  return p ? p(hwnd, msg, wp, lp) : 0;
}

std::vector<std::shared_ptr<Window>> top_level_windows() {
  // This returns a snapshot; windows made or destroyed afterwards do not change it.
  std::vector<std::shared_ptr<Window>> v;
  std::lock_guard<std::mutex> lock(registry_mutex());
  for (auto& w : reg().windows)
    if (!w.second->parent) v.push_back(w.second);
  return v;
}

// Matching windows are erased directly, with no WM_DESTROY or WM_NCDESTROY. The active window is
// cleared if it belonged to the thread.
void forget_thread_windows(DWORD tid) {
  for (auto w = reg().windows.begin(); w != reg().windows.end();) {
    if (w->second->tid == tid) {
      if (reg().active == w->first) reg().active = 0;
      w = reg().windows.erase(w);
    } else {
      ++w;
    }
  }
}

}  // namespace marplo

using namespace marplo;

extern "C" {

unsigned short RegisterClassExA(const WNDCLASSEXA* wc) {
  // A name pointer below 0x10000 is refused because CreateWindowExA reads such values as atoms.
  // cbWndExtra must lie in 0..40000.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEXA) || !wc->lpfnWndProc || !wc->lpszClassName ||
      reinterpret_cast<uintptr_t>(wc->lpszClassName) < 0x10000 || !wc->lpszClassName[0] || wc->cbWndExtra < 0 ||
      wc->cbWndExtra > 40000) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::mutex> lock(registry_mutex());
  for (auto& c : reg().classes)
    if (strcasecmp(c.name.c_str(), wc->lpszClassName) == 0) {
      set_error(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  if (reg().nextAtom == 0xFFFF) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  unsigned short atom = reg().nextAtom++;
  reg().classes.push_back(WndClass{wc->lpszClassName, wc->lpfnWndProc, wc->cbWndExtra, atom});
  return atom;
}

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  auto w = std::make_shared<Window>();
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    const WndClass* found = nullptr;
    uintptr_t asAtom = reinterpret_cast<uintptr_t>(className);
    for (auto& c : reg().classes) {
      // A value below 0x10000, including a null name, is looked up as an atom. Atoms start at
      // 0xC000, so a null name matches nothing.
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
    // The extra bytes start zeroed, with the size taken from the class.
    w->extra.assign(size_t(found->wndExtra), 0);
  }
  // A message-only parent is stored as no parent, so such a window counts as top-level.
  if (parent == HWND_MESSAGE) parent = nullptr;
  if (parent && !find_window(parent)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A default x places the window at (0, 0), overriding y. A default width also replaces height,
  // giving 640x480.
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
  // The right and bottom edges are clamped. For example, x = INT32_MAX - 5 with width 640 gives
  // right = INT32_MAX.
  w->rect = RECT{x, y, clamp32(int64_t(x) + width), clamp32(int64_t(y) + height)};
  w->title = windowName ? windowName : "";
  w->parent = reinterpret_cast<uintptr_t>(parent);
  current_queue();  // other threads can send to it from now on
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    // The window is registered before WM_CREATE so that the procedure can already use its handle.
    reg().windows[w->id] = w;
  }
  HWND hwnd = reinterpret_cast<HWND>(w->id);
  CREATESTRUCTA cs{param, instance, menu,        parent,     height,         width,
                   y,     x,        LONG(style), windowName, w->cls.c_str(), exStyle};
  LRESULT r = call_proc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs));
  // A WM_CREATE result of -1 destroys the window and fails the call.
  if (r == -1) {
    DestroyWindow(hwnd);
    return nullptr;
  }
  // The procedure may have destroyed the window during WM_CREATE; null is then returned.
  return find_window(hwnd) ? hwnd : nullptr;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Only the owning thread may destroy a window. This also makes current_queue() further down the
  // window's own queue.
  if (w->tid != GetCurrentThreadId()) {
    set_error(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    // The flag turns a nested call into a no-op that returns TRUE, for example DestroyWindow from
    // within WM_DESTROY.
    if (w->destroying) return TRUE;
    w->destroying = true;
    if (reg().active == w->id) reg().active = 0;
  }
  call_proc(hwnd, WM_DESTROY, 0, 0);
  std::vector<std::shared_ptr<Window>> children;
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    for (auto& c : reg().windows)
      if (c.second->parent == w->id) children.push_back(c.second);
  }
  // Children on this thread are destroyed depth-first, between the parent's WM_DESTROY and
  // WM_NCDESTROY. Children owned by another thread cannot be destroyed from here, so they are
  // detached and become top-level.
  for (auto& c : children) {
    if (c->tid == w->tid) {
      DestroyWindow(reinterpret_cast<HWND>(c->id));
    } else {
      std::lock_guard<std::mutex> lock(registry_mutex());
      c->parent = 0;
    }
  }
  call_proc(hwnd, WM_NCDESTROY, 0, 0);
  revoke_drop_target(w->id);
  auto q = current_queue();
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    // The window is erased only after WM_NCDESTROY, so the procedure can still find it there.
    // Queued messages are dropped after the lock is released, as forget_window_messages requires.
    reg().windows.erase(w->id);
  }
  forget_window_messages(*q, w->id);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return find_window(hwnd) ? TRUE : FALSE; }

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Every window lives in this process, so the process id is always the caller's own.
  if (processId) *processId = GetCurrentProcessId();
  return w->tid;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> lock(registry_mutex());
  LONG_PTR old;
  // The error is cleared first, so a caller can tell a stored value of 0 from a failure.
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
    // A null procedure is refused, so a window always keeps a callable procedure.
    case GWLP_WNDPROC:
      if (!value) {
        set_error(ERROR_INVALID_PARAMETER);
        return 0;
      }
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      return old;
    default:
      // Other indexes are byte offsets into the extra bytes. With 16 extra bytes and an 8-byte
      // LONG_PTR, offsets 0 to 8 are accepted and 9 is refused. memcpy is used so that unaligned
      // offsets work.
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
  std::lock_guard<std::mutex> lock(registry_mutex());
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
      // Extra-byte reads use the same byte-offset rule as SetWindowLongPtrA.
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
  RECT r;
  if (!window_rect(hwnd, rc, &r)) return FALSE;
  *rc = r;
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rc) {
  RECT r;
  if (!window_rect(hwnd, rc, &r)) return FALSE;
  *rc = RECT{0, 0, clamp32(int64_t(r.right) - r.left), clamp32(int64_t(r.bottom) - r.top)};
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  auto w = find_window(hwnd);
  if (!w) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Negative sizes become 0, and the stored rectangle and the WM_SIZE values use the same numbers.
  width = std::max(width, 0);
  height = std::max(height, 0);
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    w->rect = RECT{x, y, clamp32(int64_t(x) + width), clamp32(int64_t(y) + height)};
  }
  LRESULT ignored;
  // The messages go through send_impl, so a window owned by another thread gets them through its
  // queue. The call waits without limit and ignores the results and failures.
  send_impl(hwnd, WM_MOVE, 0, MAKELPARAM(x, y), 0, INFINITE, &ignored);
  send_impl(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height), 0, INFINITE, &ignored);
  return TRUE;
}

int GetWindowScale(HWND hwnd) {
  if (!find_window(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  char buf[16];
  // A value must fit in the buffer; one longer than 15 characters is ignored.
  DWORD n = GetEnvironmentVariableA("MARPLO_SCALE", buf, sizeof buf);
  int scale = n > 0 && n < sizeof buf ? atoi(buf) : 0;
  // A missing, non-numeric, zero or negative value gives 100. For example, "150" gives 150 and
  // "abc" gives 100.
  return scale > 0 ? scale : 100;
}

BOOL MarploIsWindowDestroying(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> lock(registry_mutex());
  // The flag is set at the start of DestroyWindow and stays set until the window leaves the
  // registry.
  return w->destroying ? TRUE : FALSE;
}

HWND GetActiveWindow(void) {
  std::lock_guard<std::mutex> lock(registry_mutex());
  return reinterpret_cast<HWND>(reg().active);
}

HWND SetActiveWindow(HWND hwnd) {
  // A null handle is allowed and clears the active window.
  if (hwnd && !find_window(hwnd)) {
    set_error(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  uintptr_t old;
  {
    std::lock_guard<std::mutex> lock(registry_mutex());
    old = reg().active;
    reg().active = reinterpret_cast<uintptr_t>(hwnd);
  }
  HWND oldHwnd = reinterpret_cast<HWND>(old);
  // Setting the window that is already active sends nothing.
  if (old == reinterpret_cast<uintptr_t>(hwnd)) return oldHwnd;
  // Activation news goes to windows of the calling thread only; a blocked thread cannot stall it.
  DWORD me = GetCurrentThreadId();
  auto oldW = find_window(oldHwnd);
  // The old window hears WA_INACTIVE before the new one hears WA_ACTIVE. Each is told the other's
  // handle, and a window of another thread hears nothing.
  if (oldW && oldW->tid == me) call_proc(oldHwnd, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
  auto newW = find_window(hwnd);
  if (newW && newW->tid == me) call_proc(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(oldHwnd));
  return oldHwnd;
}

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  // WM_CLOSE destroys the window; every other message is ignored, and the result is always 0.
  if (msg == WM_CLOSE) DestroyWindow(hwnd);
  return 0;
}

}  // extern "C"
