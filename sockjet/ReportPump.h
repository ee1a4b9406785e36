// Reports of the websocket component's threads, carried to the script thread of one client or
// server.
//
// Component threads queue reports of plain data (texts, bytes, counted connections); the script
// thread runs them, in the order they came, from an engine job (JS_EnqueueJob2), and only there are
// callbacks read and script values made. A job names its pump by a serial number, not by address:
// a job that the engine frees unrun at its end holds nothing, and one that runs after its pump has
// gone finds none and does nothing. A pump closes when its runtime frees its handlers or its
// context goes, so no thread queues a job into an engine that is being torn down.
#pragma once

#include <nollia4/objref.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "qjsbind.h"

class ReportPump {
 public:
  using Report = std::function<void()>;

  // On the script thread of `ctx`; `owner` is held while reports run.
  ReportPump(JSContext* ctx, IObjRef* owner);
  // On the script thread: drops what is still queued.
  ~ReportPump();
  ReportPump(const ReportPump&) = delete;
  ReportPump& operator=(const ReportPump&) = delete;

  // Any thread: queues `report` to run on the script thread. False, with the report dropped, once
  // the pump is closed. A report that wakes nobody (`wake` false: no callback listens for it now)
  // waits, in its place, for the next report that wakes the script thread, for Wake, or for
  // kMaxWaiting such reports, whichever comes first; it then runs like any other, so a callback
  // set meanwhile hears it.
  bool Queue(Report report, bool wake = true);
  // Script thread: serves the reports waiting (a callback for them was set).
  void Wake();
  // Drops the reports still queued; later ones still queue.
  void Clear();
  // Drops the queued reports and queues no more.
  void Close();

  // The runtime frees its handlers, or the context goes: its pumps close (script thread).
  static void CloseAll(JSContext* ctx);

 private:
  static JSValue Job(JSContext* ctx, int argc, JSValueConst* argv, void* opaque);
  static void OnFreeHandlers(JSRuntime* rt, void* opaque);
  void Serve();
  // With mutex_ held: asks the engine for a job that serves this pump.
  bool ScheduleLocked();

  JSContext* ctx_;
  JSRuntime* rt_;
  IObjRef* owner_;
  uint64_t id_;
  std::mutex mutex_;
  std::deque<Report> queue_;
  bool open_ = true;
  bool scheduled_ = false;  // a job for this pump is in the engine's queue
  static constexpr size_t kMaxWaiting = 256;
  size_t waiting_ = 0;  // reports queued without a job since the last one
};

// One answer that a component thread waits for, given on the script thread (or refused by
// whoever stops the wait). The first answer counts.
class Decision {
 public:
  void Answer(bool yes);
  bool answered();
  // Waits for the answer.
  bool Wait();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool answered_ = false;
  bool yes_ = false;
};
