// What the WebSocket client and server share on the script side: the component's reports go to the
// script thread through one ReportPump while the script object exists, and data-sent reports wait,
// in order, while no onDataSent function listens for them.
#pragma once

#include <atomic>
#include <initializer_list>
#include <utility>

#include "ReportPump.h"
#include "qjsbind.h"

template <class T>
class PumpedCallbacks : public qjsbind::ScriptCallbacks<T> {
 public:
  // Any thread: runs `report` on the script thread while the script object exists; `wake` as
  // ReportPump::Queue's. The report is queued under the posting gate, the script thread woken after.
  bool Post(ReportPump::Report report, bool wake = true) {
    ReportPump::Queued queued = ReportPump::Queued::kRefused;
    this->PostWhileAttached([&] { queued = pump_.Queue(std::move(report), wake); },
                            [&] {
                              if (queued == ReportPump::Queued::kToWake) pump_.WakeForQueued();
                            });
    return queued != ReportPump::Queued::kRefused;
  }
  // Any thread: whether onDataSent is a function.
  bool DataSentHeard() const { return dataSentHeard_.load(std::memory_order_relaxed); }

 protected:
  // `callbacks` are T's callback members; `owner` (T as an IObjRef) is held while its reports run.
  PumpedCallbacks(JSContext* ctx, std::initializer_list<qjsbind::Value*> callbacks, IObjRef* owner)
      : qjsbind::ScriptCallbacks<T>(ctx, qjsbind::CallbackThis::kHandlerOrSelf, callbacks), pump_(ctx, owner) {}

  // Script thread: onDataSent was set to `onDataSent`. Its reports wake the script thread only while
  // it is a function; those made meanwhile wait in order and are served now.
  void DataSentSetTo(const qjsbind::Value& onDataSent) {
    bool heard = onDataSent.IsFunction();
    dataSentHeard_.store(heard, std::memory_order_relaxed);
    if (heard) pump_.Wake();
  }

 private:
  void DropQueuedReports() override { pump_.Clear(); }

  ReportPump pump_;
  std::atomic<bool> dataSentHeard_{false};
};
