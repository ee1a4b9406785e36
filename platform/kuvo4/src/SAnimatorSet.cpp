/*
 * Arranges value animators into a set that plays them together or one after another, with
 * per-member dependencies: a member may wait for another to end (after) or start as another is
 * launched (with). Each member is a Node with a counted reference, its dependencies and a launched
 * flag. Each frame OnNextFrame calls LaunchDue, which starts every member whose condition is met
 * and tells when all launched members have stopped; the set then drives its own fraction and
 * finishes. Removed members move to m_retired and are released only when the set is destroyed.
 */
#include "kuvo4/SAnimatorSet.h"

#include <map>

namespace KUVO {

SAnimatorSet::SAnimatorSet() {}

SAnimatorSet::~SAnimatorSet() {
  RemoveAllAnimators();
  // Every reference taken by Insert ends here, since removal only moves the pointer into
  // m_retired.
  for (IValueAnimator* a : m_retired) a->Release();
}

int SAnimatorSet::Find(const IValueAnimator* ani) const {
  for (size_t i = 0; i < m_nodes.size(); ++i)
    if (m_nodes[i].ani == ani) return (int)i;
  return -1;
}

// Removed members count: the set still holds them.
bool SAnimatorSet::Contains(const IValueAnimator* ani) const {
  auto holds = [ani](const IValueAnimator* m) {
    // Nested sets are searched recursively, so a member of a member also counts.
    return m == ani || (m->IsClass(L"AnimatorSet") && static_cast<const SAnimatorSet*>(m)->Contains(ani));
  };
  for (const Node& n : m_nodes)
    if (holds(n.ani)) return true;
  for (const IValueAnimator* m : m_retired)
    if (holds(m)) return true;
  return false;
}

bool SAnimatorSet::Insert(IValueAnimator* ani, IValueAnimator* after, IValueAnimator* with) {
  // Find checks only direct members; cycles through nested sets are caught by Contains below.
  if (!ani || ani == this || Find(ani) >= 0) return false;
  // A set that holds this one would hold itself through it.
  if (ani->IsClass(L"AnimatorSet") && static_cast<SAnimatorSet*>(ani)->Contains(this)) return false;
  ani->AddRef();
  // Once setDuration has been called its value, at least 0, overrides each newly inserted member's
  // duration.
  if (m_setDuration >= 0) ani->setDuration(m_setDuration);
  m_nodes.push_back({ani, after, with, false});
  return true;
}

BOOL SAnimatorSet::AddAnimator(IValueAnimator* ani) { return Insert(ani, nullptr, nullptr); }

BOOL SAnimatorSet::AddAnimatorAfter(IValueAnimator* ani, IValueAnimator* after) {
  if (!after || after == ani) return FALSE;
  // A dependency that is not yet a member is first added as a plain member; if that fails, ani is
  // not added.
  if (Find(after) < 0 && !Insert(after, nullptr, nullptr)) return FALSE;
  return Insert(ani, after, nullptr);
}

BOOL SAnimatorSet::AddAnimatorWith(IValueAnimator* ani, IValueAnimator* with) {
  if (!with || with == ani) return FALSE;
  if (Find(with) < 0 && !Insert(with, nullptr, nullptr)) return FALSE;
  return Insert(ani, nullptr, with);
}

BOOL SAnimatorSet::RemoveAnimator(IValueAnimator* ani) {
  int i = Find(ani);
  if (i < 0) return FALSE;
  // Erasing shifts indices, which is why dependents are cleared by pointer below rather than by
  // index.
  m_nodes.erase(m_nodes.begin() + i);
  // Those that waited on it start as the set starts.
  for (Node& n : m_nodes) {
    if (n.after == ani) n.after = nullptr;
    if (n.with == ani) n.with = nullptr;
  }
  m_retired.push_back(ani);
  return TRUE;
}

void SAnimatorSet::RemoveAllAnimators() {
  // The references move into m_retired with the pointers and are released by the destructor.
  for (Node& n : m_nodes) m_retired.push_back(n.ani);
  m_nodes.clear();
}

int SAnimatorSet::GetAnimatorCount() const { return (int)m_nodes.size(); }

IValueAnimator* SAnimatorSet::GetAnimatorAt(int idx) const {
  if (idx < 0 || idx >= (int)m_nodes.size()) return nullptr;
  return m_nodes[(size_t)idx].ani;
}

void SAnimatorSet::SetPlayMode(AnimatorSetPlayMode mode) {
  // Any other value is ignored and the mode stays as it was.
  if (mode == PLAY_TOGETHER || mode == PLAY_SEQUENTIALLY) m_mode = mode;
}
AnimatorSetPlayMode SAnimatorSet::GetPlayMode() const { return m_mode; }

void SAnimatorSet::setDuration(long duration) {
  // A negative duration becomes 0, so -5 is stored as 0.
  m_setDuration = duration < 0 ? 0 : duration;
  for (Node& n : m_nodes) n.ani->setDuration(m_setDuration);
}

// Sequential mode sums member totals, together mode takes the largest, and the start delay is then
// added: totals 100 and 300 with delay 50 give 450 sequentially and 350 together. Any negative
// member total makes the result -1.
long SAnimatorSet::getTotalDuration() const {
  long total = 0;
  for (const Node& n : m_nodes) {
    long t = n.ani->getTotalDuration();
    if (t < 0) return -1;
    if (m_mode == PLAY_SEQUENTIALLY)
      total += t;
    else if (t > total)
      total = t;
  }
  return m_startDelay + total;
}

void SAnimatorSet::OnBegin() {
  // Clearing every flag makes each start relaunch all members.
  for (Node& n : m_nodes) n.launched = false;
}

bool SAnimatorSet::LaunchDue() {
  bool changed = true;
  // Passes repeat because launching one member can make others due in the same frame, such as a
  // with member listed before its partner; they stop as soon as a start callback has stopped the
  // set.
  while (changed && m_started) {
    changed = false;
    for (size_t i = 0; i < m_nodes.size() && m_started; ++i) {
      // A copy is used because the start callback may change m_nodes.
      Node n = m_nodes[i];
      if (n.launched) continue;
      const IValueAnimator* waitEnd = n.after;
      // In sequential mode a member with no dependency of its own waits for the one listed before
      // it.
      if (!waitEnd && !n.with && m_mode == PLAY_SEQUENTIALLY && i > 0) waitEnd = m_nodes[i - 1].ani;
      bool due;
      if (waitEnd) {
        int w = Find(waitEnd);
        // A dependency that is no longer a member counts as met; otherwise the member waits until
        // its dependency has been launched and no longer reports started.
        due = w < 0 || (m_nodes[(size_t)w].launched && !m_nodes[(size_t)w].ani->isStarted());
      } else if (n.with) {
        int w = Find(n.with);
        // A with member waits only for its partner's launch, not its end.
        due = w < 0 || m_nodes[(size_t)w].launched;
      } else {
        due = true;
      }
      if (!due) continue;
      // Marking before start means a reentrant LaunchDue from the start callback does not start it
      // twice.
      m_nodes[i].launched = true;
      changed = true;
      n.ani->AddRef();  // the report of its start may remove it
      n.ani->start(m_mgr);
      n.ani->Release();
    }
  }
  // The set is done only when every member has been launched and none still reports started; a set
  // with no members is done at once.
  for (const Node& n : m_nodes)
    if (!n.launched || n.ani->isStarted()) return false;
  return true;
}

void SAnimatorSet::OnNextFrame() {
  if (!m_started || m_paused) return;
  // The extra reference keeps the set alive while member callbacks run, since they may release it.
  AddRef();
  // Time counts from the start time after the start delay; nothing runs until that is reached.
  int64_t elapsed = STimeline::Now() - m_startTime - m_startDelay;
  if (elapsed >= 0) {
    m_running = true;
    bool done = LaunchDue();
    if (m_started) {
      long total = getTotalDuration() - m_startDelay;
      // Elapsed 150 of a total of 600 gives 0.25; being done, or having no positive total, jumps
      // straight to 1.
      float f = done || total <= 0 ? 1.f : (float)elapsed / (float)total;
      AnimateFrame(f > 1.f ? 1.f : f);
      // m_started is checked again because callbacks during AnimateFrame may already have ended
      // the set.
      if (done && m_started) Finish();
    }
  }
  Release();
}

void SAnimatorSet::end() {
  AddRef();
  // An unstarted set is begun first so its members can be driven to their end values.
  if (!m_started) Begin(m_mgr);
  if (m_started) {
    // A referenced copy is walked because a member's end callback may remove members from the set.
    std::vector<Node> nodes = m_nodes;
    for (Node& n : nodes) n.ani->AddRef();
    for (Node& n : nodes) {
      int i = Find(n.ani);
      // Marking it launched keeps LaunchDue from starting the member again.
      if (i >= 0) m_nodes[(size_t)i].launched = true;
      n.ani->end();
    }
    for (Node& n : nodes) n.ani->Release();
    if (m_started) {
      AnimateFrame(1.f);
      Finish();
    }
  }
  Release();
}

void SAnimatorSet::cancel() {
  if (!m_started) return;
  AddRef();
  std::vector<Node> nodes = m_nodes;
  for (Node& n : nodes) n.ani->AddRef();
  for (Node& n : nodes)
    if (n.launched && n.ani->isStarted()) n.ani->cancel();
  for (Node& n : nodes) n.ani->Release();
  Finish();
  Release();
}

// A set has no direction of its own: reverse plays it from the start.
void SAnimatorSet::reverse() { start(m_mgr); }

void SAnimatorSet::CopyRange(const IValueAnimator* src) {
  // A source that is not an animator set leaves this one unchanged.
  if (!src->IsClass(L"AnimatorSet")) return;
  auto* s = static_cast<const SAnimatorSet*>(src);
  RemoveAllAnimators();
  m_mode = s->m_mode;
  m_setDuration = s->m_setDuration;
  std::map<const IValueAnimator*, IValueAnimator*> copies;
  // All members are cloned before any insert so that dependency pointers can be mapped onto the
  // clones.
  for (const Node& n : s->m_nodes) copies[n.ani] = n.ani->clone();
  for (const Node& n : s->m_nodes) {
    IValueAnimator* c = copies[n.ani];
    if (!c) continue;
    // A dependency outside the source's members, or whose clone failed, becomes no dependency.
    auto map = [&](IValueAnimator* p) -> IValueAnimator* { return p && copies.count(p) ? copies[p] : nullptr; };
    Insert(c, map(n.after), map(n.with));
  }
  for (auto& e : copies)
    if (e.second) e.second->Release();
}

}  // namespace KUVO
