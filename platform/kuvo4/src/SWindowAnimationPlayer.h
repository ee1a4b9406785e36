// Plays a window's view animation on the thread's timeline: each frame the animation's alpha goes
// to the window, and its start, end and repeats raise EVT_ANIMATION_START, EVT_ANIMATION_STOP and
// EVT_ANIMATION_REPEAT on the window.
//
// Ownership: the window owns its player (its extras hold one reference). The player keeps the
// animation with a reference, and its window by the window's handle: a player that outlives its
// window (a frame holds it while the window's event handlers destroy the window) finds none. An
// animation names one listener, the player that started it last: a player is the listener of its
// own animation only, and takes itself off whenever it stops or lets the animation go, never
// another player (the same animation may play on several windows at once). A player whose
// animation tells another player raises the stop on its own window when its frame sees the end.
#pragma once
#include "kuvo4/STimeline.h"
#include "kuvo4/STransformation.h"
#include "kuvo4/SWndHandle.h"

namespace KUVO {

class SWindow;

class SWindowAnimationPlayer final : public ITimelineHandler, public ITimelineEndHandler, public IAnimationListener {
 public:
  explicit SWindowAnimationPlayer(SWindow* wnd);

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
  // Leaves the timeline, and the animation's listener when that is this player.
  void Stop();
  // Whether the animation tells this player of its start, end and repeats.
  bool IsListenerOf(IAnimation* ani) const;
  void Raise(int which, IAnimation* animation);
  // The window, NULL once it has been destroyed or the player was detached.
  SWindow* Window() const;

  int m_refs = 1;
  SWndHandle m_wnd;
  IAnimation* m_ani = nullptr;
  bool m_playing = false;
  BYTE m_alphaBefore = 255;
};

}  // namespace KUVO
