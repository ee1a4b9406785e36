// Internals of libmarplo shared between its source files; not public API.
#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "marplo.h"

namespace marplo {

void set_error(DWORD code);
DWORD errno_to_error(int e);    // the error code of a failed file or path operation
std::mutex& env_mutex();        // guards getenv/setenv inside this library
uint64_t now_ms();              // monotonic milliseconds
const std::string& exe_path();  // absolute path of the running executable, empty if unknown
uintptr_t next_id();            // opaque ids for handles and windows; never a pointer

// ---- handle registry ----
struct Waitable;
struct Object {
  virtual ~Object() = default;
  // Waits use this instead of a dynamic_cast: they look up every handle on every call.
  virtual Waitable* as_waitable() { return nullptr; }
};
// Something a wait can poll: fd() is polled for events(); consume() is called once poll reports it
// ready and says whether the object really is signalled (an auto-reset event resets itself there).
struct Waitable : Object {
  virtual int fd() const = 0;
  virtual short events() const = 0;
  virtual bool consume() = 0;
  Waitable* as_waitable() override { return this; }
};
HANDLE register_object(std::shared_ptr<Object> obj);
std::shared_ptr<Object> find_object(HANDLE h);
template <class T>
std::shared_ptr<T> find_as(HANDLE h) {
  return std::dynamic_pointer_cast<T>(find_object(h));
}

// A child process started by the shell functions; reaped by a helper thread.
HANDLE track_process(int pid, bool wantHandle);

// ---- the calling thread's message queue, as seen by waits ----
struct ThreadQueue;
ThreadQueue& queue_self();          // the calling thread's queue, made on first use
int queue_wake_fd(ThreadQueue& q);  // eventfd that becomes readable on new input
// Resets the wake-up before the queue is looked at; `polledReady`: the last poll saw the fd readable.
void queue_drain_wake(ThreadQueue& q, bool polledReady);
// A wake-up was written and not reset yet: the next drain resets it whatever a poll saw.
bool queue_wake_pending(ThreadQueue& q);
// `now`: now_ms() of the caller; nextTimerDue: 0 when none.
bool queue_has_input(ThreadQueue& q, DWORD wakeMask, uint64_t now, uint64_t* nextTimerDue);
void queue_set_waiting(ThreadQueue& q, bool waiting);

// Waits on `count` handles; with withQueue also on the calling thread's input.
DWORD wait_handles(DWORD count, const HANDLE* handles, DWORD ms, bool withQueue, DWORD wakeMask);

}  // namespace marplo
