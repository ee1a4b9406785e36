// A thread's frame timeline: the timelines-handler manager that animators and window animations
// run on when they are given none. While it has handlers it ticks them from a platform thread
// timer, about 60 times a second, through the thread's message loop.
#pragma once
#include <cstdint>
#include <vector>

#include "IValueAnimator.h"

namespace KUVO {

// Told when its timeline ends while it is still registered (the application goes).
struct ITimelineEndHandler {
  virtual void OnTimelineEnd() = 0;
};

class KUVO_EXPORT STimeline final : public ITimelineHandlersMgr {
 public:
  static constexpr unsigned kFrameMs = 16;

  // The calling thread's timeline, made on first use.
  static STimeline* ForThread();
  // Ends the calling thread's timeline: its timer stops and each handler still registered that is
  // also an ITimelineEndHandler is told so.
  static void EndThread();
  // Milliseconds of a steady clock; during a frame of the calling thread, the frame's time.
  static int64_t Now();

  BOOL RegisterTimelineHandler(ITimelineHandler* pHandler) override;
  BOOL UnregisterTimelineHandler(ITimelineHandler* pHandler) override;
  // As RegisterTimelineHandler, with a handler told when the timeline ends before it unregisters.
  BOOL RegisterTimelineHandler(ITimelineHandler* pHandler, ITimelineEndHandler* pEnd);

  // One frame: every handler registered when it begins and still registered when its turn comes.
  void Frame();
  size_t HandlerCount() const;

 private:
  STimeline();
  ~STimeline();
  void SyncTimer();

  struct Entry {
    ITimelineHandler* handler;
    ITimelineEndHandler* end;
  };
  std::vector<Entry> m_handlers;  // null handlers are gaps left during a frame
  int m_inFrame = 0;
  unsigned long m_timer = 0;
};

}  // namespace KUVO
