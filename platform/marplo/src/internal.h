// Internals of libmarplo shared between its source files; not public API.
#pragma once
#include "marplo.h"

#include <memory>
#include <mutex>
#include <string>

namespace marplo {

void set_error(DWORD code);
std::mutex& env_mutex();          // guards getenv/setenv inside this library
uint64_t now_ms();                 // monotonic milliseconds
std::string exe_path();            // absolute path of the running executable, empty if unknown
uintptr_t next_id();               // opaque ids for handles and windows; never a pointer

// ---- handle registry ----
struct Object {
  virtual ~Object() = default;
};
// Something a wait can poll: fd() is polled for events(); consume() is called once poll reports it
// ready and says whether the object really is signalled (an auto-reset event resets itself there).
struct Waitable : Object {
  virtual int fd() const = 0;
  virtual short events() const = 0;
  virtual bool consume() = 0;
};
HANDLE register_object(std::shared_ptr<Object> obj);
std::shared_ptr<Object> find_object(HANDLE h);
template <class T> std::shared_ptr<T> find_as(HANDLE h) { return std::dynamic_pointer_cast<T>(find_object(h)); }

// A child process started by the shell functions; reaped by a helper thread.
HANDLE track_process(int pid, bool wantHandle);

// ---- the calling thread's message queue, as seen by waits ----
int queue_wake_fd();                                   // eventfd of the calling thread's queue
void queue_drain_wake();
bool queue_has_input(DWORD wakeMask, uint64_t* nextTimerDue);  // nextTimerDue: 0 when none
void queue_set_waiting(bool waiting);

// Waits on `count` handles; with withQueue also on the calling thread's input.
DWORD wait_handles(DWORD count, const HANDLE* handles, DWORD ms, bool withQueue, DWORD wakeMask);

}  // namespace marplo
