// The item panels of a view.
#include "SItemPanels.h"

#include <algorithm>

#include "Geometry.h"

namespace KUVO {

void SItemPanels::Place(SItemPanel* panel, const Slot& slot) {
  panel->SetHostOffset(POINT{slot.rc.left, slot.rc.top});
  RECT own = {0, 0, RectWidth(slot.rc), RectHeight(slot.rc)};
  panel->Move(&own);
}

void SItemPanels::Show(const std::vector<Slot>& slots, bool refill, const FillFn& fill) {
  // The new set is made first, without calling out. Then the panels hear of it (their state, size
  // and fill run script, which may end the panels or the view): each is held by a reference of
  // this pass meanwhile, and the pass walks a list of its own.
  // The wanted slots by key, to find the items that stay.
  m_wanted.clear();
  for (size_t i = 0; i < slots.size(); i++) m_wanted.emplace_back(slots[i].key, i);
  std::sort(m_wanted.begin(), m_wanted.end());
  m_next.assign(slots.size(), Shown{Slot{}, nullptr, false});
  // Panels whose items stay (with the same view type) keep them; the rest go to the pool.
  std::vector<SItemPanel*> left;
  for (Shown& s : m_shown) {
    auto it = std::lower_bound(m_wanted.begin(), m_wanted.end(), std::make_pair(s.slot.key, size_t(0)));
    if (it != m_wanted.end() && it->first == s.slot.key && slots[it->second].type == s.slot.type &&
        !m_next[it->second].panel) {
      m_next[it->second].panel = s.panel;
      continue;
    }
    m_pool.push_back(Pooled{s.slot.type, s.panel});
    left.push_back(s.panel);
  }
  for (size_t i = 0; i < slots.size(); i++) {
    Shown& next = m_next[i];
    next.slot = slots[i];
    if (!next.panel) {
      next.panel = FromPool(slots[i].type);
      if (!next.panel) next.panel = new SItemPanel(m_pFrame);
      next.fresh = true;
    }
  }
  m_shown.swap(m_next);
  m_next.clear();
  struct Step {
    Slot slot;
    SItemPanel* panel;  // one reference of the pass
    bool fill;
  };
  std::vector<Step> work;
  work.reserve(m_shown.size());
  for (Shown& s : m_shown) {
    s.panel->AddRef();
    work.push_back(Step{s.slot, s.panel, s.fresh || refill});
    s.fresh = false;
  }
  for (SItemPanel* panel : left) panel->AddRef();
  for (SItemPanel* panel : left) panel->ModifyState(0, WndState_Check | WndState_Hover | WndState_PushDown);
  for (Step& w : work) {
    w.panel->SetItemIndex(static_cast<long>(w.slot.key));
    Place(w.panel, w.slot);
  }
  for (Step& w : work)
    if (w.fill) fill(w.slot, w.panel);
  for (Step& w : work) w.panel->Release();
  for (SItemPanel* panel : left) panel->Release();
}

SItemPanel* SItemPanels::FromPool(int type) {
  for (auto it = m_pool.begin(); it != m_pool.end(); ++it) {
    if (it->type != type) continue;
    SItemPanel* panel = it->panel;
    m_pool.erase(it);
    return panel;
  }
  return nullptr;
}

void SItemPanels::Refill(ULONG_PTR key, const FillFn& fill) {
  for (Shown& s : m_shown)
    if (s.slot.key == key) {
      SItemPanel* panel = s.panel;
      Slot slot = s.slot;
      panel->AddRef();
      fill(slot, panel);
      panel->Release();
      return;
    }
}

void SItemPanels::End(SItemPanel* panel) {
  panel->DetachFrame();
  panel->Destroy();
  panel->Release();
}

void SItemPanels::Clear() {
  std::vector<Shown> shown;
  shown.swap(m_shown);
  std::vector<Pooled> pool;
  pool.swap(m_pool);
  for (Shown& s : shown) End(s.panel);
  for (Pooled& p : pool) End(p.panel);
}

SItemPanel* SItemPanels::Find(ULONG_PTR key) const {
  for (const Shown& s : m_shown)
    if (s.slot.key == key) return s.panel;
  return nullptr;
}

SItemPanel* SItemPanels::FromPoint(POINT pt, Slot* slot) const {
  for (const Shown& s : m_shown)
    if (PtInRect(&s.slot.rc, pt)) {
      if (slot) *slot = s.slot;
      return s.panel;
    }
  return nullptr;
}

bool SItemPanels::Keeps(const std::vector<Slot>& slots, const Slot& slot) {
  for (const Slot& s : slots)
    if (s.key == slot.key) return s.type == slot.type;
  return false;
}

std::vector<ULONG_PTR> SItemPanels::Keys() const {
  std::vector<ULONG_PTR> out;
  for (const Shown& s : m_shown) out.push_back(s.slot.key);
  return out;
}

}  // namespace KUVO
