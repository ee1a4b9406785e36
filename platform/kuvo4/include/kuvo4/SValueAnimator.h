// The framework's value animator implementation over any interface T that derives from
// IValueAnimator: timing (duration, delay, repeats, reverse play), the interpolator, the listeners
// and the frames from a timeline. A derived class sets its value in onEvaluateValue.
//
// Lifetime: while started the animator holds a reference on itself, so the timeline never runs a
// freed animator; the reference goes when it ends, is cancelled or its timeline ends.
// Ownership: the interpolator (and each one replaced) is kept with a reference. Listeners are not
// counted: each removes itself before it goes (no script can add one). The timeline manager is
// kept while started only: it is the thread's timeline (a script can name no other), which tells
// the animator when it ends (OnTimelineEnd).
// Listeners may add or remove listeners, start, end, cancel or release the animator from inside
// their calls.
#pragma once
#include <algorithm>
#include <vector>

#include "IValueAnimator.h"
#include "SInterpolator.h"
#include "SObjectImpl.h"
#include "STimeline.h"

namespace KUVO {

// Times are kept within a century of milliseconds, so that no sum or product of them overflows.
constexpr long kMaxAnimationMillis = 100L * 365 * 24 * 3600 * 1000;
inline long ClampMillis(long t) { return t < 0 ? 0 : t > kMaxAnimationMillis ? kMaxAnimationMillis : t; }
// A time computed in double, within what a long holds.
inline long MillisOf(double t) { return t >= 9.0e18 ? (long)9.0e18 : t <= -9.0e18 ? (long)-9.0e18 : (long)t; }

// A listener list whose own calls may change it. A call loop runs over the list in place; only a
// change during a loop copies what the loops still running have left to visit, so a frame with no
// change allocates nothing. Each loop calls the listeners listed when it began that are still
// listed when their turn comes.
template <class L>
class TListenerList {
 public:
  TListenerList() = default;
  TListenerList(const TListenerList&) = delete;
  TListenerList& operator=(const TListenerList&) = delete;

  void Add(L* l) {
    if (!l || Contains(l)) return;
    Changing();
    m_items.push_back(l);
  }
  void Remove(L* l) {
    if (!Contains(l)) return;
    Changing();
    m_items.erase(std::remove(m_items.begin(), m_items.end(), l), m_items.end());
  }
  void Clear() {
    if (m_items.empty()) return;
    Changing();
    m_items.clear();
  }
  bool Contains(L* l) const { return std::find(m_items.begin(), m_items.end(), l) != m_items.end(); }

  template <class F>
  void ForEach(F&& call) {
    Loop loop{m_loops, &m_items, {}};
    m_loops = &loop;
    for (size_t i = 0; i < loop.list->size(); ++i) {
      L* l = (*loop.list)[i];
      if (loop.list == &m_items || Contains(l)) call(l);
    }
    m_loops = loop.prev;
  }

 private:
  struct Loop {
    Loop* prev;
    const std::vector<L*>* list;  // m_items until it changes, then the copy
    std::vector<L*> copy;
  };
  // The loops still on the list, the latest ones, go on over a copy of it as it was.
  void Changing() {
    for (Loop* loop = m_loops; loop && loop->list == &m_items; loop = loop->prev) {
      loop->copy = m_items;
      loop->list = &loop->copy;
    }
  }

  std::vector<L*> m_items;
  Loop* m_loops = nullptr;  // the running loops, latest first
};

template <class T>
class TValueAnimator : public TObjRefImpl<TObjectImpl<T>>, public ITimelineHandler, public ITimelineEndHandler {
  typedef TObjRefImpl<TObjectImpl<T>> Base;

 public:
  TValueAnimator() {}
  ~TValueAnimator() override {
    // Only an animator that is not started can lose its last reference.
    if (m_interp) m_interp->Release();
    for (IInterpolator* i : m_oldInterps) i->Release();
  }

  int GetObjectType() const override { return SOT_ValueAnimator; }

  // ---- timing
  // A negative duration counts as 0.
  void setDuration(long duration) override { m_duration = ClampMillis(duration); }
  long getDuration() const override { return m_duration; }
  long getTotalDuration() const override {
    if (m_repeatCount < 0) return -1;
    return MillisOf((double)m_startDelay + (double)m_duration * ((double)m_repeatCount + 1));
  }
  void setCurrentPlayTime(long playTime) override {
    playTime = ClampMillis(playTime);
    if (m_started) m_startTime = STimeline::Now() - m_startDelay - playTime;
    m_playTime = playTime;
    AnimateFrame(RawFractionAt(playTime, nullptr));
  }
  void setCurrentFraction(float fraction) override {
    if (!(fraction >= 0)) fraction = 0;
    setCurrentPlayTime(MillisOf((double)fraction * (double)m_duration));
  }
  long getCurrentPlayTime() const override {
    if (!m_started) return m_playTime;
    long t = (long)(STimeline::Now() - m_startTime - m_startDelay);
    return t < 0 ? 0 : t;
  }
  long getStartDelay() const override { return m_startDelay; }
  void setStartDelay(long startDelay) override { m_startDelay = ClampMillis(startDelay); }
  void setRepeatCount(int value) override { m_repeatCount = value < -1 ? -1 : value; }
  int getRepeatCount() const override { return m_repeatCount; }
  void setRepeatMode(RepeatMode value) override {
    if (value == RepeatMode_Restart || value == RepeatMode_Reverse) m_repeatMode = value;
  }
  RepeatMode getRepeatMode() const override { return m_repeatMode; }

  // ---- listeners
  void addUpdateListener(IAnimatorUpdateListener* l) override { m_updates.Add(l); }
  void removeAllUpdateListeners() override { m_updates.Clear(); }
  void removeUpdateListener(IAnimatorUpdateListener* l) override { m_updates.Remove(l); }
  // One replaced stays alive with the animator: script wrappers of it may remain.
  void setInterpolator(IInterpolator* value) override {
    if (value == m_interp) return;
    if (value) value->AddRef();
    if (m_interp) m_oldInterps.push_back(m_interp);
    m_interp = value;
  }
  IInterpolator* getInterpolator() const override { return m_interp; }
  void addListener(IAnimatorListener* l) override { m_listeners.Add(l); }
  void removeListener(IAnimatorListener* l) override { m_listeners.Remove(l); }

  // ---- playing
  void start(ITimelineHandlersMgr* pContainer) override {
    m_reversing = false;
    Begin(pContainer);
  }
  void end() override {
    this->AddRef();
    if (!m_started) Begin(m_mgr);
    if (m_started) {
      AnimateFrame(FinalRawFraction());
      Finish();
    }
    this->Release();
  }
  BOOL isRunning() const override { return m_started && m_running; }
  BOOL isStarted() const override { return m_started; }
  void reverse() override {
    if (!m_started) {
      m_reversing = true;
      Begin(m_mgr);
      return;
    }
    // Mirror the position within the current repetition and play the other way.
    long d = m_duration;
    long elapsed = (long)(STimeline::Now() - m_startTime - m_startDelay);
    if (elapsed < 0) elapsed = 0;
    long within = d > 0 ? elapsed - (elapsed / d) * d : 0;
    long mirrored = d - within;
    m_startTime = STimeline::Now() - m_startDelay - (m_iteration * d + mirrored);
    m_reversing = !m_reversing;
  }
  void cancel() override {
    if (m_started) Finish();
  }
  float getAnimatedFraction() const override { return m_fraction; }
  IValueAnimator* clone() const override {
    IValueAnimator* made = NewSameKind();
    if (made) made->copy(this);
    return made;
  }
  void copy(const IValueAnimator* src) override {
    if (!src || src == this) return;
    setDuration(src->getDuration());
    setStartDelay(src->getStartDelay());
    setRepeatCount(src->getRepeatCount());
    setRepeatMode(src->getRepeatMode());
    setInterpolator(src->getInterpolator());
    CopyRange(src);
  }
  void pause() override {
    if (m_started && !m_paused) {
      m_paused = true;
      m_pausedAt = STimeline::Now();
    }
  }
  void resume() override {
    if (!m_paused) return;
    m_paused = false;
    m_startTime += STimeline::Now() - m_pausedAt;
  }
  BOOL isPaused() const override { return m_paused; }

  // ---- timeline
  void OnNextFrame() override {
    if (!m_started || m_paused) return;
    this->AddRef();
    Tick();
    this->Release();
  }
  void OnTimelineEnd() override {
    // The application goes: stop without reports.
    if (!m_started) return;
    if (m_mgr) m_mgr->UnregisterTimelineHandler(this);
    m_started = m_running = false;
    m_mgr = nullptr;
    this->Release();
  }

 protected:
  // A new animator of the same class, not started (one reference), for clone.
  virtual IValueAnimator* NewSameKind() const = 0;
  // Copies the value range of an animator of the same class.
  virtual void CopyRange(const IValueAnimator*) {}
  // The frame's work of a derived class after the value is set (sets start their members here).
  virtual void OnFrame() {}
  // Whether a derived class has more to do once the own timing has run out (sets with members
  // still playing).
  virtual bool KeepsRunning() const { return false; }
  // Told when the animator starts and finishes.
  virtual void OnBegin() {}
  virtual void OnFinish() {}

  float Interpolate(float raw) const {
    if (m_interp) return m_interp->getInterpolation(raw);
    static SInterpolator* fallback = new SInterpolator(SInterpolator::AccelerateDecelerate);
    return fallback->getInterpolation(raw);
  }

  void Begin(ITimelineHandlersMgr* mgr) {
    this->AddRef();
    if (m_started) Finish();  // a restart ends the current run first
    ITimelineHandlersMgr* target = mgr ? mgr : STimeline::ForThread();
    STimeline* own = target == STimeline::ForThread() ? STimeline::ForThread() : nullptr;
    bool ok = own ? own->RegisterTimelineHandler(this, this) : target->RegisterTimelineHandler(this);
    if (ok) {
      m_mgr = target;
      m_started = true;
      m_running = m_startDelay == 0;
      m_paused = false;
      m_iteration = 0;
      m_startTime = STimeline::Now();
      this->AddRef();  // the running reference
      OnBegin();
      Notify(&IAnimatorListener::onAnimationStart);
      if (m_started && m_startDelay == 0) AnimateFrame(m_reversing ? 1.f : 0.f);
    }
    this->Release();
  }

  void Finish() {
    if (!m_started) return;
    if (m_mgr) m_mgr->UnregisterTimelineHandler(this);
    m_started = m_running = m_paused = false;
    m_mgr = nullptr;
    m_playTime = 0;
    OnFinish();
    // The report may start the animator again; the running reference of this run goes after it.
    Notify(&IAnimatorListener::onAnimationEnd);
    this->Release();
  }

  void Notify(void (IAnimatorListener::*report)(IValueAnimator*)) {
    m_listeners.ForEach([&](IAnimatorListener* l) { (l->*report)(this); });
  }

  // The raw (not interpolated) fraction at `elapsed` ms past the delay; `iteration` receives the
  // repetition it falls in.
  float RawFractionAt(long elapsed, long* iteration) const {
    long d = m_duration;
    long it = 0;
    float f = 1.f;
    if (d > 0) {
      it = elapsed / d;
      f = (float)(elapsed - it * d) / (float)d;
    }
    if (m_repeatCount >= 0 && it > m_repeatCount) {
      it = m_repeatCount;
      f = 1.f;
    }
    if (m_repeatMode == RepeatMode_Reverse && (it & 1)) f = 1.f - f;
    if (m_reversing) f = 1.f - f;
    if (iteration) *iteration = it;
    return f;
  }
  float FinalRawFraction() const {
    float f = 1.f;
    if (m_repeatMode == RepeatMode_Reverse && m_repeatCount > 0 && (m_repeatCount & 1)) f = 0.f;
    return m_reversing ? 1.f - f : f;
  }

  void AnimateFrame(float raw) {
    m_fraction = Interpolate(raw);
    this->onEvaluateValue(m_fraction);
    m_updates.ForEach([&](IAnimatorUpdateListener* l) { l->onAnimationUpdate(this); });
  }

  void Tick() {
    long elapsed = (long)(STimeline::Now() - m_startTime - m_startDelay);
    if (elapsed < 0) return;
    m_running = true;
    long d = m_duration;
    bool done = m_repeatCount >= 0 && (d == 0 || (double)elapsed >= (double)d * ((double)m_repeatCount + 1));
    if (done) {
      if (m_iteration < m_repeatCount) {
        m_iteration = m_repeatCount;
        Notify(&IAnimatorListener::onAnimationRepeat);
        if (!m_started) return;
      }
      AnimateFrame(FinalRawFraction());
      if (!m_started) return;
      OnFrame();
      if (m_started && !KeepsRunning()) Finish();
      return;
    }
    long it = 0;
    float raw = RawFractionAt(elapsed, &it);
    if (it > m_iteration) {
      m_iteration = it;
      Notify(&IAnimatorListener::onAnimationRepeat);
      if (!m_started) return;
    }
    AnimateFrame(raw);
    if (m_started) OnFrame();
  }

  long m_duration = 300;
  long m_startDelay = 0;
  int m_repeatCount = 0;
  RepeatMode m_repeatMode = RepeatMode_Restart;
  IInterpolator* m_interp = nullptr;
  std::vector<IInterpolator*> m_oldInterps;  // replaced ones, each with a reference
  TListenerList<IAnimatorListener> m_listeners;
  TListenerList<IAnimatorUpdateListener> m_updates;

  ITimelineHandlersMgr* m_mgr = nullptr;
  bool m_started = false;
  bool m_running = false;
  bool m_paused = false;
  bool m_reversing = false;
  long m_iteration = 0;
  int64_t m_startTime = 0;
  int64_t m_pausedAt = 0;
  long m_playTime = 0;
  float m_fraction = 0.f;
};

}  // namespace KUVO
