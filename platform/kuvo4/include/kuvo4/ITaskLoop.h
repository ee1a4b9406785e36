// Worker task loops: threads that run queued runnables.
#pragma once
#include "IRunnable.h"

namespace KUVO {

// A worker thread with a queue of runnables. A new loop is idle until start().
struct ITaskLoop : public IObjRef {
  // Keeps a clone of `runnable`, runs it once on the worker thread and releases it. With
  // `waitUntilDone` the call returns after the run. Returns a task id, -1 when refused.
  virtual long postTask(const IRunnable* runnable, BOOL waitUntilDone, int priority) = 0;
  virtual void start(const char* name, int priority) = 0;
  // Stops the worker after the running task; queued tasks are released without running.
  virtual void stop() = 0;
  virtual BOOL isRunning() = 0;
  virtual int getTaskCount() const = 0;
};

// Creates a worker task loop (one reference for the caller) or returns NULL.
typedef ITaskLoop* (*FunCreateTaskLoop)();

}  // namespace KUVO
