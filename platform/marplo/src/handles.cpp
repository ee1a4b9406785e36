// The handle registry, events, fd and process handles, waits and global memory blocks.
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "internal.h"

namespace marplo {

namespace {

std::mutex g_regMutex;
std::unordered_map<uintptr_t, std::shared_ptr<Object>>& registry() {
  static auto* m = new std::unordered_map<uintptr_t, std::shared_ptr<Object>>();  // outlives exit-time waits
  return *m;
}

int make_eventfd() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void signal_fd(int fd) {
  uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool drain_fd(int fd) {
  uint64_t v;
  ssize_t n;
  while ((n = read(fd, &v, sizeof v)) < 0 && errno == EINTR) {
  }
  return n == sizeof v;
}

struct Event : Waitable {
  int efd;
  bool manual;
  Event(int fd, bool m) : efd(fd), manual(m) {}
  ~Event() override { close(efd); }
  int fd() const override { return efd; }
  short events() const override { return POLLIN; }
  // An auto-reset event is taken by the one waiter whose read succeeds; others keep waiting.
  bool consume() override { return manual ? true : drain_fd(efd); }
};

struct FdHandle : Waitable {
  int watched;
  short mask;
  FdHandle(int f, short m) : watched(f), mask(m) {}
  int fd() const override { return watched; }
  short events() const override { return mask; }
  bool consume() override { return true; }
};

struct Process : Waitable {
  int pid;
  int doneFd;
  std::atomic<bool> done{false};
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  Process(int p, int f) : pid(p), doneFd(f) {}
  ~Process() override { close(doneFd); }
  int fd() const override { return doneFd; }
  short events() const override { return POLLIN; }
  bool consume() override { return true; }  // stays signalled once ended
};

struct GlobalBlock : Object {
  std::mutex m;
  std::vector<unsigned char> data;
  size_t size = 0;
  int locks = 0;
  bool fixed = false;
};

}  // namespace

HANDLE register_object(std::shared_ptr<Object> obj) {
  uintptr_t id = next_id();
  std::lock_guard<std::mutex> lock(g_regMutex);
  registry()[id] = std::move(obj);
  return reinterpret_cast<HANDLE>(id);
}

static HANDLE register_at(uintptr_t key, std::shared_ptr<Object> obj) {
  std::lock_guard<std::mutex> lock(g_regMutex);
  registry()[key] = std::move(obj);
  return reinterpret_cast<HANDLE>(key);
}

std::shared_ptr<Object> find_object(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_regMutex);
  auto it = registry().find(reinterpret_cast<uintptr_t>(h));
  return it == registry().end() ? nullptr : it->second;
}

static std::shared_ptr<Object> take_object(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_regMutex);
  auto it = registry().find(reinterpret_cast<uintptr_t>(h));
  if (it == registry().end()) return nullptr;
  auto obj = std::move(it->second);
  registry().erase(it);
  return obj;
}

HANDLE track_process(int pid, bool wantHandle) {
  int fd = make_eventfd();
  if (fd < 0) {
    // Without a descriptor the child still has to be reaped.
    std::thread([pid] {
      int st;
      while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto proc = std::make_shared<Process>(pid, fd);
  // One reaper per child: it collects the exit status (no zombies, even when nobody waits) and
  // signals the handle. It holds its own reference, so closing the handle early is safe.
  std::thread([proc] {
    int st = 0;
    pid_t r;
    while ((r = waitpid(proc->pid, &st, 0)) < 0 && errno == EINTR) {
    }
    DWORD code = 0;
    if (r == proc->pid) {
      if (WIFEXITED(st))
        code = DWORD(WEXITSTATUS(st));
      else if (WIFSIGNALED(st))
        code = DWORD(128 + WTERMSIG(st));
    }
    proc->exitCode = code;
    proc->done = true;
    signal_fd(proc->doneFd);
  }).detach();
  return wantHandle ? register_object(proc) : nullptr;
}

namespace {

// The references one wait holds, kept on the stack: a wait must not cost a heap allocation.
class HeldWaitables {
 public:
  HeldWaitables() = default;
  HeldWaitables(const HeldWaitables&) = delete;
  HeldWaitables& operator=(const HeldWaitables&) = delete;
  ~HeldWaitables() {
    for (DWORD i = 0; i < n_; ++i) slot(i).~shared_ptr();
  }
  void push(std::shared_ptr<Waitable> p) { new (&slots_[n_++]) std::shared_ptr<Waitable>(std::move(p)); }
  Waitable* operator[](DWORD i) { return slot(i).get(); }

 private:
  using Ptr = std::shared_ptr<Waitable>;
  Ptr& slot(DWORD i) { return *std::launder(reinterpret_cast<Ptr*>(&slots_[i])); }
  typename std::aligned_storage<sizeof(Ptr), alignof(Ptr)>::type slots_[MAXIMUM_WAIT_OBJECTS];
  DWORD n_ = 0;
};

// Looks up all handles of a wait under one lock; false when one is not a waitable handle.
bool find_waitables(DWORD count, const HANDLE* handles, HeldWaitables& out) {
  std::lock_guard<std::mutex> lock(g_regMutex);
  auto& reg = registry();
  for (DWORD i = 0; i < count; ++i) {
    auto it = reg.find(reinterpret_cast<uintptr_t>(handles[i]));
    Waitable* w = it == reg.end() ? nullptr : it->second->as_waitable();
    if (!w) return false;
    out.push(std::shared_ptr<Waitable>(it->second, w));
  }
  return true;
}

}  // namespace

DWORD wait_handles(DWORD count, const HANDLE* handles, DWORD ms, bool withQueue, DWORD wakeMask) {
  if (count > (withQueue ? DWORD(MAXIMUM_WAIT_OBJECTS - 1) : DWORD(MAXIMUM_WAIT_OBJECTS)) || (count && !handles)) {
    set_error(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // References are held for the whole wait, so a CloseHandle elsewhere cannot close a polled descriptor.
  HeldWaitables objs;
  if (!find_waitables(count, handles, objs)) {
    set_error(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  pollfd fds[MAXIMUM_WAIT_OBJECTS + 1];
  for (DWORD i = 0; i < count; ++i) fds[i] = pollfd{objs[i]->fd(), objs[i]->events(), 0};
  ThreadQueue* q = withQueue ? &queue_self() : nullptr;
  if (q) fds[count] = pollfd{queue_wake_fd(*q), POLLIN, 0};
  const nfds_t nfds = count + (q ? 1 : 0);
  const bool infinite = ms == INFINITE;
  uint64_t now = now_ms();
  const uint64_t deadline = now + (infinite ? 0 : ms);
  bool wakeSeen = false;
  for (bool first = true;; first = false) {
    if (!first) now = now_ms();
    bool input = false;
    uint64_t due = 0;
    if (q) {
      queue_drain_wake(*q, wakeSeen);
      input = queue_has_input(*q, wakeMask, now, &due);
    }
    int64_t timeout = infinite ? -1 : (deadline > now ? int64_t(deadline - now) : 0);
    if (due) {
      int64_t untilDue = due > now ? int64_t(due - now) : 0;
      if (timeout < 0 || untilDue < timeout) timeout = untilDue;
    }
    if (input) timeout = 0;
    if (timeout > INT_MAX) timeout = INT_MAX;
    // Only a wait that can block marks the queue as waited on (for hung-thread checks).
    const bool blocking = q && timeout != 0;
    if (blocking) queue_set_waiting(*q, true);
    int n = poll(fds, nfds, int(timeout));
    if (blocking) queue_set_waiting(*q, false);
    if (n < 0) {
      if (errno == EINTR) continue;  // the deadline is absolute, so the retry waits only what remains
      set_error(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    if (n > 0) {
      for (DWORD i = 0; i < count; ++i) {
        if ((fds[i].revents & (fds[i].events | POLLERR | POLLHUP | POLLNVAL)) && objs[i]->consume())
          return WAIT_OBJECT_0 + i;
      }
    }
    if (input) return count;
    wakeSeen = q && (fds[count].revents & POLLIN);
    if (wakeSeen) {
      // The handles were polled just now and none was ready: input that arrived wins without
      // another poll. A wake-up whose flag is still set is reset by the next wait's drain, so the
      // input is handed over first and the reset runs while the waker works on.
      if (queue_wake_pending(*q) && queue_has_input(*q, wakeMask, now_ms(), &due)) return count;
      queue_drain_wake(*q, true);
      wakeSeen = false;
      if (queue_has_input(*q, wakeMask, now_ms(), &due)) return count;
      continue;
    }
    if (!infinite && (deadline <= now || now_ms() >= deadline)) {
      // A timer that fell due exactly now still counts as input.
      if (q && queue_has_input(*q, wakeMask, now_ms(), &due)) return count;
      return WAIT_TIMEOUT;
    }
  }
}

}  // namespace marplo

using namespace marplo;

extern "C" {

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, const char*) {
  int fd = make_eventfd();
  if (fd < 0) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto ev = std::make_shared<Event>(fd, manualReset != FALSE);
  if (initialState) signal_fd(fd);
  return register_object(ev);
}

BOOL SetEvent(HANDLE event) {
  auto ev = find_as<Event>(event);
  if (!ev) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  signal_fd(ev->efd);
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto ev = find_as<Event>(event);
  if (!ev) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  drain_fd(ev->efd);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  auto obj = find_as<Waitable>(handle);
  if (!obj || !take_object(handle)) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return wait_handles(1, &handle, milliseconds, false, 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (waitAll || count == 0) {
    set_error(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return wait_handles(count, handles, milliseconds, false, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  if (waitAll) {
    set_error(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  return wait_handles(count, handles, milliseconds, true, wakeMask);
}

HANDLE MarploHandleFromFd(int fd, int events) {
  short mask = short(events & (POLLIN | POLLOUT));
  if (fd < 0 || mask == 0) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return register_object(std::make_shared<FdHandle>(fd, mask));
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode) {
  auto p = find_as<Process>(process);
  if (!p || !exitCode) {
    set_error(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = p->done ? p->exitCode.load() : DWORD(STILL_ACTIVE);
  return TRUE;
}

HANDLE GlobalAlloc(UINT flags, size_t bytes) {
  if (bytes > (size_t(1) << 40)) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto block = std::make_shared<GlobalBlock>();
  try {
    block->data.assign(bytes ? bytes : 1, 0);
  } catch (const std::bad_alloc&) {
    set_error(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block->size = bytes;
  if (!(flags & GMEM_MOVEABLE)) {
    // A fixed block's handle is its address, as callers of the Win32 form expect.
    block->fixed = true;
    return register_at(reinterpret_cast<uintptr_t>(block->data.data()), block);
  }
  return register_object(block);
}

void* GlobalLock(HANDLE mem) {
  auto b = find_as<GlobalBlock>(mem);
  if (!b) {
    set_error(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(b->m);
  if (!b->fixed) ++b->locks;
  return b->data.data();
}

BOOL GlobalUnlock(HANDLE mem) {
  auto b = find_as<GlobalBlock>(mem);
  if (!b) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(b->m);
  if (b->fixed || b->locks == 0) {
    set_error(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks == 0) {
    set_error(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

size_t GlobalSize(HANDLE mem) {
  auto b = find_as<GlobalBlock>(mem);
  if (!b) {
    set_error(ERROR_INVALID_HANDLE);
    return 0;
  }
  return b->size;
}

HANDLE GlobalFree(HANDLE mem) {
  if (!mem) return nullptr;
  if (!find_as<GlobalBlock>(mem) || !take_object(mem)) {
    set_error(ERROR_INVALID_HANDLE);
    return mem;
  }
  return nullptr;
}

}  // extern "C"
