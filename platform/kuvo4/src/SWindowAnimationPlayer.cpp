#include "SWindowAnimationPlayer.h"

#include <cmath>

#include "Geometry.h"
#include "kuvo4/SEvents.h"
#include "kuvo4/SWindow.h"

namespace KUVO {

void SWindowAnimationPlayer::Set(IAnimation* ani) {
  if (ani == m_ani) return;
  Stop();
  if (ani) ani->AddRef();
  if (m_ani) m_ani->Release();
  m_ani = ani;
}

void SWindowAnimationPlayer::Start() {
  if (!m_ani || !m_wnd) return;
  Stop();
  RECT rc{}, prc{};
  m_wnd->GetWindowRect(&rc);
  if (SWindow* parent = m_wnd->GetParentWnd()) parent->GetWindowRect(&prc);
  m_ani->initialize(RectWidth(rc), RectHeight(rc), RectWidth(prc), RectHeight(prc), m_wnd->GetScale());
  m_ani->setAnimationListener(this);
  m_ani->startNow();
  m_alphaBefore = m_wnd->GetAlpha();
  m_playing = STimeline::ForThread()->RegisterTimelineHandler(this, this) != FALSE;
}

void SWindowAnimationPlayer::Stop() {
  if (!m_playing) return;
  m_playing = false;
  STimeline::ForThread()->UnregisterTimelineHandler(this);
  if (m_ani) m_ani->setAnimationListener(nullptr);
}

void SWindowAnimationPlayer::Clear() { Set(nullptr); }

void SWindowAnimationPlayer::Detach() {
  Clear();
  m_wnd = nullptr;
}

void SWindowAnimationPlayer::OnNextFrame() {
  if (!m_playing || !m_ani || !m_wnd) return;
  AddRef();
  IAnimation* ani = m_ani;
  ani->AddRef();
  STransformation t;
  BOOL more = ani->getTransformation((unsigned long)STimeline::Now(), &t);
  if (m_wnd && m_ani == ani && m_playing) {
    if (ani->hasAlpha()) {
      long a = lroundf(t.GetAlpha() * (float)m_alphaBefore);
      m_wnd->SetAlpha((BYTE)(a < 0 ? 0 : a > 255 ? 255 : a));
    }
    if (!more) {
      if (ani->hasAlpha() && !ani->getFillAfter()) m_wnd->SetAlpha(m_alphaBefore);
      Stop();
    }
  }
  ani->Release();
  Release();
}

void SWindowAnimationPlayer::Raise(int which, IAnimation* animation) {
  if (!m_wnd) return;
  SWindow* wnd = m_wnd;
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
}

void SWindowAnimationPlayer::OnAnimationStart(IAnimation* a) { Raise(EVT_ANIMATION_START, a); }
void SWindowAnimationPlayer::OnAnimationStop(IAnimation* a) { Raise(EVT_ANIMATION_STOP, a); }
void SWindowAnimationPlayer::OnAnimationRepeat(IAnimation* a) { Raise(EVT_ANIMATION_REPEAT, a); }

}  // namespace KUVO
