#include "SWindowAnimationPlayer.h"

#include <cmath>

#include "Geometry.h"
#include "kuvo4/SAnimation.h"
#include "kuvo4/SEvents.h"
#include "kuvo4/SWindow.h"

namespace KUVO {

SWindowAnimationPlayer::SWindowAnimationPlayer(SWindow* wnd) : m_wnd(wnd) {}

SWindow* SWindowAnimationPlayer::Window() const { return m_wnd.As<SWindow>(); }

void SWindowAnimationPlayer::Set(IAnimation* ani) {
  if (ani == m_ani) return;
  Stop();
  if (ani) ani->AddRef();
  if (m_ani) m_ani->Release();
  m_ani = ani;
}

void SWindowAnimationPlayer::Start() {
  SWindow* wnd = Window();
  if (!m_ani || !wnd) return;
  Stop();
  RECT rc{}, prc{};
  wnd->GetWindowRect(&rc);
  if (SWindow* parent = wnd->GetParentWnd()) parent->GetWindowRect(&prc);
  m_ani->initialize(RectWidth(rc), RectHeight(rc), RectWidth(prc), RectHeight(prc), wnd->GetScale());
  m_ani->setAnimationListener(this);
  m_ani->startNow();
  m_alphaBefore = wnd->GetAlpha();
  m_playing = STimeline::ForThread()->RegisterTimelineHandler(this, this) != FALSE;
  if (!m_playing) Stop();  // not played: no listener left behind either
}

void SWindowAnimationPlayer::Stop() {
  if (m_playing) {
    m_playing = false;
    STimeline::ForThread()->UnregisterTimelineHandler(this);
  }
  // Another window that started the same animation since is its listener now, and stays so.
  if (m_ani && IsListenerOf(m_ani)) m_ani->setAnimationListener(nullptr);
}

bool SWindowAnimationPlayer::IsListenerOf(IAnimation* ani) const {
  // The framework's animations say whom they tell; one of another kind was set by this player last.
  const SAnimation* known = dynamic_cast<const SAnimation*>(ani);
  return !known || known->GetAnimationListener() == static_cast<const IAnimationListener*>(this);
}

void SWindowAnimationPlayer::Clear() { Set(nullptr); }

void SWindowAnimationPlayer::Detach() {
  Clear();
  m_wnd.Reset();
}

void SWindowAnimationPlayer::OnNextFrame() {
  if (!m_playing || !m_ani || !Window()) return;
  AddRef();
  IAnimation* ani = m_ani;
  ani->AddRef();
  STransformation t;
  // The listener hears the end inside the animation; a player that is not hears it from its frame.
  const bool told = IsListenerOf(ani);
  BOOL more = ani->getTransformation((unsigned long)STimeline::Now(), &t);
  // The reports of the frame may have destroyed the window or given the animation up.
  SWindow* wnd = Window();
  if (wnd && m_ani == ani && m_playing) {
    if (ani->hasAlpha()) {
      long a = lroundf(t.GetAlpha() * (float)m_alphaBefore);
      wnd->SetAlpha((BYTE)(a < 0 ? 0 : a > 255 ? 255 : a));
    }
    if (!more) {
      if (ani->hasAlpha() && !ani->getFillAfter()) wnd->SetAlpha(m_alphaBefore);
      Stop();
      if (!told) Raise(EVT_ANIMATION_STOP, ani);
    }
  }
  ani->Release();
  Release();
}

void SWindowAnimationPlayer::Raise(int which, IAnimation* animation) {
  SWindow* wnd = Window();
  if (!wnd) return;
  // The handlers may destroy the window, which lets its player go.
  AddRef();
  wnd->AddRef();
  if (which == EVT_ANIMATION_START) {
    EventSwndAnimationStart evt(wnd);
    evt.pAni = animation;
    wnd->FireEvent(&evt);
  } else if (which == EVT_ANIMATION_STOP) {
    EventSwndAnimationStop evt(wnd);
    evt.pAni = animation;
    wnd->FireEvent(&evt);
  } else {
    EventSwndAnimationRepeat evt(wnd);
    evt.pAni = animation;
    wnd->FireEvent(&evt);
  }
  wnd->Release();
  Release();
}

void SWindowAnimationPlayer::OnAnimationStart(IAnimation* a) { Raise(EVT_ANIMATION_START, a); }
void SWindowAnimationPlayer::OnAnimationStop(IAnimation* a) { Raise(EVT_ANIMATION_STOP, a); }
void SWindowAnimationPlayer::OnAnimationRepeat(IAnimation* a) { Raise(EVT_ANIMATION_REPEAT, a); }

}  // namespace KUVO
