/*
 * Groups child animations so they play as one: the set owns a counted reference to each child and
 * passes duration, start time, reset and initialize on to all of them. Each frame,
 * getTransformation asks every child for its transformation at the same moment and composes the
 * results into the caller's one, so the children act together rather than in turn. The set reports
 * its own start when any child has started, and its stop once all have ended, through its
 * listener. Nested sets are searched recursively so that no addition can make a set contain
 * itself.
 */
#include "kuvo4/SAnimationSet.h"

namespace KUVO {

SAnimationSet::~SAnimationSet() {
  // AddAnimation took one reference per child, so one Release per entry balances it.
  for (IAnimation* a : m_children) a->Release();
}

bool SAnimationSet::Holds(const IAnimation* ani) const {
  for (IAnimation* c : m_children) {
    if (c == ani) return true;
    // Nested sets are searched depth first, so a grandchild also counts as held; identity is by
    // pointer only.
    if (c->IsClass(L"set") && static_cast<const SAnimationSet*>(c)->Holds(ani)) return true;
  }
  return false;
}

bool SAnimationSet::AddAnimation(IAnimation* ani) {
  // Refusing anything already held at any depth keeps each animation in the tree at most once.
  if (!ani || ani == this || Holds(ani)) return false;
  // A set that already contains this one would close a cycle, and Holds and every forwarding loop
  // would then recurse without end.
  if (ani->IsClass(L"set") && static_cast<SAnimationSet*>(ani)->Holds(this)) return false;
  ani->AddRef();
  // Once the set has a duration, each later child inherits it; before that, each child keeps its
  // own.
  if (m_durationSet) ani->setDuration(m_duration);
  m_children.push_back(ani);
  return true;
}

void SAnimationSet::setDuration(long d) {
  // Children receive m_duration as the base class stored it, not d directly.
  SAnimation::setDuration(d);
  m_durationSet = true;
  for (IAnimation* a : m_children) a->setDuration(m_duration);
}

void SAnimationSet::reset() {
  SAnimation::reset();
  for (IAnimation* a : m_children) a->reset();
}

void SAnimationSet::setStartTime(long t) {
  SAnimation::setStartTime(t);
  for (IAnimation* a : m_children) a->setStartTime(t);
}

void SAnimationSet::initialize(int w, int h, int pw, int ph, int nScale) {
  SAnimation::initialize(w, h, pw, ph, nScale);
  for (IAnimation* a : m_children) a->initialize(w, h, pw, ph, nScale);
}

int SAnimationSet::hasAlpha() const {
  for (IAnimation* a : m_children)
    if (a->hasAlpha()) return 1;
  return 0;
}

// Children play together, so the longest hint wins: hints 200, 500 and 300 give 500. Any negative
// child hint makes the whole set -1, and an empty set gives 0.
long SAnimationSet::computeDurationHint() const {
  long most = 0;
  for (IAnimation* a : m_children) {
    long d = a->computeDurationHint();
    if (d < 0) return -1;
    if (d > most) most = d;
  }
  return most;
}

int SAnimationSet::getTransformation(unsigned long currentTime, ITransformation* out) {
  // A start time of -2 makes the set produce nothing and report no further frames; -1 means no
  // start time yet, so the first frame stamps one.
  if (m_startTime == -2) return 0;
  if (m_startTime == -1)
    m_startTime = currentTime > (unsigned long)kMaxAnimationMillis ? kMaxAnimationMillis : (long)currentTime;
  // ended starts true so that a set with no children counts as ended.
  bool more = false, started = false, ended = true;
  for (IAnimation* a : m_children) {
    STransformation t;
    // The child's call comes before "|| more" so every child is evaluated even after one has
    // already reported more frames.
    more = a->getTransformation(currentTime, &t) || more;
    started = started || a->hasStarted();
    ended = ended && a->hasEnded();
    // Children's transformations are composed into out in child order.
    if (out) static_cast<STransformation*>(out)->Compose(&t);
  }
  if (started && !m_started) {
    m_started = true;
    if (m_listener) m_listener->OnAnimationStart(this);
  }
  // A set with no children never reports a start, so the empty case lets it still report its stop
  // once.
  if (ended && !m_ended && (m_started || m_children.empty())) {
    m_ended = true;
    if (m_listener) m_listener->OnAnimationStop(this);
  }
  return more;
}

void SAnimationSet::CopyParams(const IAnimation* src) {
  auto* s = static_cast<const SAnimationSet*>(src);
  for (IAnimation* a : s->m_children) {
    IAnimation* c = a->clone();
    if (c) {
      // AddAnimation takes its own reference, so the reference returned by clone is released here.
      AddAnimation(c);
      c->Release();
    }
  }
  // Copied after the children are added, so the clones keep their own durations unless this set
  // already had a duration.
  m_durationSet = s->m_durationSet;
}

}  // namespace KUVO
