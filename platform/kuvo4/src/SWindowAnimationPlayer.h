// Plays a window's view animation on the thread's timeline: each frame the animation's alpha goes
// to the window, and its start, end and repeats raise EVT_ANIMATION_START, EVT_ANIMATION_STOP and
// EVT_ANIMATION_REPEAT on the window. Counted: a frame holds it while the window's event handlers
// may destroy the window, which detaches it.
#pragma once
#include "kuvo4/STimeline.h"
#include "kuvo4/STransformation.h"

namespace KUVO {

class SWindow;

class SWindowAnimationPlayer final : public ITimelineHandler, public ITimelineEndHandler, public IAnimationListener {
 public:
  explicit SWindowAnimationPlayer(SWindow* wnd) : m_wnd(wnd) {}

  void AddRef() { ++m_refs; }
  void Release() {
    if (--m_refs == 0) delete this;
  }

  // Keeps `ani` (a reference) without playing it.
  void Set(IAnimation* ani);
  IAnimation* Get() const { return m_ani; }
  // Plays the animation set last from now.
  void Start();
  // Stops playing and gives the animation up.
  void Clear();
  // The window goes.
  void Detach();

  void OnNextFrame() override;
  void OnTimelineEnd() override { Stop(); }
  void OnAnimationStart(IAnimation* animation) override;
  void OnAnimationStop(IAnimation* animation) override;
  void OnAnimationRepeat(IAnimation* animation) override;

 private:
  ~SWindowAnimationPlayer() = default;
  void Stop();
  void Raise(int which, IAnimation* animation);

  int m_refs = 1;
  SWindow* m_wnd;
  IAnimation* m_ani = nullptr;
  bool m_playing = false;
  BYTE m_alphaBefore = 255;
};

}  // namespace KUVO
