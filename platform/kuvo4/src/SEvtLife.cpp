#include "kuvo4/SEvtLife.h"

#include <algorithm>

namespace KUVO {

namespace {
// The innermost event alive on this thread; each links to the one made before it.
thread_local SEvtLife* t_innermost = nullptr;
}  // namespace

SEvtLife::SEvtLife(const IEvtArgs* e) : m_evt(e), m_outer(t_innermost), m_inner(nullptr) {
  if (m_outer) m_outer->m_inner = this;
  t_innermost = this;
}

SEvtLife::~SEvtLife() {
  // Events end in the reverse order of their making, but the chain does not rely on it.
  if (m_inner)
    m_inner->m_outer = m_outer;
  else
    t_innermost = m_outer;
  if (m_outer) m_outer->m_inner = m_inner;
  if (!m_watchers) return;
  // A watcher may raise events of its own (what it lets go of may end windows): the list is
  // taken first, so nothing reaches this event any more.
  std::vector<IEvtEndWatcher*>* watchers = m_watchers;
  m_watchers = nullptr;
  for (IEvtEndWatcher* w : *watchers) w->OnEvtEnd(m_evt);
  delete watchers;
}

SEvtLife* SEvtLife::Find(const IEvtArgs* e) {
  if (!e) return nullptr;
  for (SEvtLife* l = t_innermost; l; l = l->m_outer)
    if (l->m_evt == e) return l;
  return nullptr;
}

BOOL SEvtLife::IsAlive(const IEvtArgs* e) { return Find(e) ? TRUE : FALSE; }

BOOL SEvtLife::Outlives(const IEvtArgs* e, const IEvtArgs* than) {
  if (!e) return FALSE;
  for (SEvtLife* l = Find(than); l; l = l->m_outer)
    if (l->m_evt == e) return TRUE;
  return FALSE;
}

BOOL SEvtLife::Watch(const IEvtArgs* e, IEvtEndWatcher* w) {
  SEvtLife* l = Find(e);
  if (!l || !w) return FALSE;
  if (!l->m_watchers) l->m_watchers = new std::vector<IEvtEndWatcher*>();
  l->m_watchers->push_back(w);
  return TRUE;
}

void SEvtLife::Unwatch(const IEvtArgs* e, IEvtEndWatcher* w) {
  SEvtLife* l = Find(e);
  if (!l || !l->m_watchers) return;
  auto& list = *l->m_watchers;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

}  // namespace KUVO
