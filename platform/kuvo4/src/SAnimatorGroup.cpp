/*
 * Watches a group of value animators and tells one listener when the last running member ends. The
 * group holds a counted reference to each member and registers itself as that member's listener.
 * m_running holds the members that have started and not yet ended: onAnimationStart adds to it,
 * onAnimationEnd removes from it, and when it becomes empty the listener's OnAnimatorGroupEnd
 * receives the group and its id.
 */
#include "kuvo4/SAnimatorGroup.h"

#include <algorithm>

namespace KUVO {

namespace {
bool Contains(const std::vector<IValueAnimator*>& list, IValueAnimator* a) {
  return std::find(list.begin(), list.end(), a) != list.end();
}
void Erase(std::vector<IValueAnimator*>& list, IValueAnimator* a) {
  list.erase(std::remove(list.begin(), list.end(), a), list.end());
}
}  // namespace

SAnimatorGroup::SAnimatorGroup(int nID) : m_nID(nID), m_listener(nullptr) {}
SAnimatorGroup::~SAnimatorGroup() {
  // Swapping the list out first means any callback raised by removeListener or Release sees an
  // empty group rather than a list being walked.
  std::vector<IValueAnimator*> old;
  old.swap(m_animators);
  for (IValueAnimator* a : old) {
    a->removeListener(this);
    a->Release();
  }
}

BOOL SAnimatorGroup::AddAnimator(IValueAnimator* ani) {
  // Refusing duplicates keeps exactly one reference and one listener registration per member.
  if (!ani || Contains(m_animators, ani)) return FALSE;
  ani->AddRef();
  m_animators.push_back(ani);
  ani->addListener(this);
  // One that already plays counts as started.
  if (ani->isStarted()) m_running.push_back(ani);
  return TRUE;
}

BOOL SAnimatorGroup::RemoveAnimator(IValueAnimator* ani) {
  if (!ani || !Contains(m_animators, ani)) return FALSE;
  Erase(m_animators, ani);
  // Removal is silent: dropping the last running member this way does not fire the group end.
  Erase(m_running, ani);
  ani->removeListener(this);
  ani->Release();
  return TRUE;
}

void SAnimatorGroup::SetListener(IAnimatorGroupListerer* listener) { m_listener = listener; }

void SAnimatorGroup::onAnimationStart(IValueAnimator* pAnimator) {
  // Only members are counted, each at most once, so a repeated start report adds nothing.
  if (Contains(m_animators, pAnimator) && !Contains(m_running, pAnimator)) m_running.push_back(pAnimator);
}

void SAnimatorGroup::onAnimationEnd(IValueAnimator* pAnimator) {
  // Ends from animators not in m_running, whether never started, already ended or removed, are
  // ignored.
  if (!Contains(m_running, pAnimator)) return;
  Erase(m_running, pAnimator);
  // The group end fires each time m_running drops to empty, so a later start and end fires it
  // again.
  if (!m_running.empty() || !m_listener) return;
  // The listener may release the group.
  AddRef();
  m_listener->OnAnimatorGroupEnd(this, m_nID);
  Release();
}

}  // namespace KUVO
