// Reports of the websocket component's threads, carried to the script thread of one client or
// server.
//
// Component threads queue reports of plain data (texts, bytes, counted connections); the script
// thread runs them, in the order they came, from an engine job (qjsloop::PostJob), and only there are
// callbacks read and script values made. The pumps of one context share one line of reports: one
// job serves every report queued since the last one ran, whichever client or server it is for, so a
// round trip between a client and a server of one script wakes the script thread once per message.
// A job names its line by a serial number, not by address: a job that the engine frees unrun at
// its end holds nothing, and one that runs after its line has gone finds none and does nothing. A
// line closes when its runtime frees its handlers or its context goes, so no thread queues a job
// into an engine that is being torn down.
#pragma once

#include <nollia4/objref.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "qjsbind.h"

class ReportPump {
 public:
  using Report = std::function<void()>;

  // On the script thread of `ctx`; `owner` is held while its reports run.
  ReportPump(JSContext* ctx, IObjRef* owner);
  // On the script thread: drops what is still queued.
  ~ReportPump();
  ReportPump(const ReportPump&) = delete;
  ReportPump& operator=(const ReportPump&) = delete;

  // Any thread: queues `report` to run on the script thread; kRefused, with the report dropped,
  // once the pump is closed. A report that wakes nobody (`wake` false: no callback listens for it
  // now) waits, in its place, for the next report that wakes the script thread, for Wake, or for
  // kMaxWaiting such reports, whichever comes first; it then runs like any other, so a callback
  // set meanwhile hears it. kToWake: the caller must then call WakeForQueued once, after leaving
  // whatever lock it queued under, so that the woken script thread never waits for that lock.
  enum class Queued { kRefused, kQueued, kToWake };
  Queued Queue(Report report, bool wake = true);
  void WakeForQueued();
  // Script thread: serves the reports waiting (a callback for them was set).
  void Wake();
  // Drops this pump's reports still queued; later ones still queue.
  void Clear();
  // Drops this pump's queued reports and queues no more.
  void Close();

  // The runtime frees its handlers, or the context goes: its pumps close (script thread).
  static void CloseAll(JSContext* ctx);

  struct Line;

 private:
  // With the line's mutex held: moves this pump's queued reports into `dropped`.
  void TakeMineLocked(std::vector<Report>& dropped);

  std::shared_ptr<Line> line_;
  IObjRef* owner_;
  bool open_ = true;  // under the line's mutex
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
