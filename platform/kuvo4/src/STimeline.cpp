#include "kuvo4/STimeline.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

namespace KUVO {

namespace {

std::mutex& TimelinesLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}
std::map<DWORD, STimeline*>& Timelines() {
  static auto* map = new std::map<DWORD, STimeline*>();
  return *map;
}

STimeline* FindThreadTimeline() {
  std::lock_guard<std::mutex> guard(TimelinesLock());
  auto it = Timelines().find(GetCurrentThreadId());
  return it == Timelines().end() ? nullptr : it->second;
}

// The time of the thread's frame while one runs (-1 otherwise): the clock is read once per frame,
// and every animator of the frame sees the same time.
thread_local int64_t t_frameNow = -1;

int64_t ReadClock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void OnFrameTimer(HWND, UINT, unsigned long, DWORD) {
  if (STimeline* t = FindThreadTimeline()) t->Frame();
}

}  // namespace

STimeline::STimeline() {}
STimeline::~STimeline() {
  if (m_timer) ::KillTimer(NULL, m_timer);
}

STimeline* STimeline::ForThread() {
  std::lock_guard<std::mutex> guard(TimelinesLock());
  STimeline*& t = Timelines()[GetCurrentThreadId()];
  if (!t) t = new STimeline();
  return t;
}

void STimeline::EndThread() {
  STimeline* t;
  {
    std::lock_guard<std::mutex> guard(TimelinesLock());
    auto it = Timelines().find(GetCurrentThreadId());
    if (it == Timelines().end()) return;
    t = it->second;
  }
  // Handlers told of the end unregister themselves, and may register others: repeat until quiet.
  for (int round = 0; round < 16; ++round) {
    std::vector<Entry> left;
    for (const Entry& e : t->m_handlers)
      if (e.handler) left.push_back(e);
    if (left.empty()) break;
    for (const Entry& e : left) {
      bool still = std::any_of(t->m_handlers.begin(), t->m_handlers.end(),
                               [&](const Entry& x) { return x.handler == e.handler; });
      if (!still) continue;
      if (e.end)
        e.end->OnTimelineEnd();
      else
        t->UnregisterTimelineHandler(e.handler);
    }
  }
  {
    std::lock_guard<std::mutex> guard(TimelinesLock());
    Timelines().erase(GetCurrentThreadId());
  }
  if (t->m_inFrame == 0) delete t;  // else the frame's own unwinding cannot reach it again: keep it
}

int64_t STimeline::Now() { return t_frameNow >= 0 ? t_frameNow : ReadClock(); }

BOOL STimeline::RegisterTimelineHandler(ITimelineHandler* pHandler) {
  return RegisterTimelineHandler(pHandler, nullptr);
}

BOOL STimeline::RegisterTimelineHandler(ITimelineHandler* pHandler, ITimelineEndHandler* pEnd) {
  if (!pHandler) return FALSE;
  for (const Entry& e : m_handlers)
    if (e.handler == pHandler) return FALSE;
  m_handlers.push_back({pHandler, pEnd});
  SyncTimer();
  return TRUE;
}

BOOL STimeline::UnregisterTimelineHandler(ITimelineHandler* pHandler) {
  if (!pHandler) return FALSE;
  for (size_t i = 0; i < m_handlers.size(); ++i) {
    if (m_handlers[i].handler != pHandler) continue;
    if (m_inFrame)
      m_handlers[i] = {nullptr, nullptr};  // the running frame's indexes stay valid
    else
      m_handlers.erase(m_handlers.begin() + (long)i);
    SyncTimer();
    return TRUE;
  }
  return FALSE;
}

void STimeline::Frame() {
  // A frame nested in a handler's call reads the clock anew; the outer frame goes on at that time.
  const bool outermost = t_frameNow < 0;
  t_frameNow = ReadClock();
  ++m_inFrame;
  size_t n = m_handlers.size();
  for (size_t i = 0; i < n && i < m_handlers.size(); ++i)
    if (ITimelineHandler* h = m_handlers[i].handler) h->OnNextFrame();
  if (outermost) t_frameNow = -1;
  if (--m_inFrame == 0) {
    m_handlers.erase(std::remove_if(m_handlers.begin(), m_handlers.end(), [](const Entry& e) { return !e.handler; }),
                     m_handlers.end());
    SyncTimer();
  }
}

size_t STimeline::HandlerCount() const {
  return (size_t)std::count_if(m_handlers.begin(), m_handlers.end(), [](const Entry& e) { return e.handler; });
}

void STimeline::SyncTimer() {
  bool busy = HandlerCount() > 0;
  if (busy && !m_timer) {
    m_timer = ::SetTimer(NULL, 0, kFrameMs, &OnFrameTimer);
  } else if (!busy && m_timer) {
    ::KillTimer(NULL, m_timer);
    m_timer = 0;
  }
}

}  // namespace KUVO
