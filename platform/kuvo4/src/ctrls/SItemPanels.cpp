// The item panels of a view.
#include "SItemPanels.h"

#include <unordered_map>

namespace KUVO {

void SItemPanels::Place(SItemPanel* panel, const Slot& slot) {
  panel->SetHostOffset(POINT{slot.rc.left, slot.rc.top});
  RECT own = {0, 0, slot.rc.right - slot.rc.left, slot.rc.bottom - slot.rc.top};
  panel->Move(&own);
}

void SItemPanels::Show(const std::vector<Slot>& slots, bool refill, const FillFn& fill) {
  std::unordered_map<ULONG_PTR, SItemPanel*> kept;
  for (Shown& s : m_shown) kept.emplace(s.slot.key, s.panel);
  std::vector<Shown> next;
  std::vector<bool> fresh;
  next.reserve(slots.size());
  // Panels whose items stay (with the same view type) keep them; the rest go to the pool.
  std::unordered_map<ULONG_PTR, int> wanted;
  for (const Slot& slot : slots) wanted.emplace(slot.key, slot.type);
  for (Shown& s : m_shown) {
    auto it = wanted.find(s.slot.key);
    if (it == wanted.end() || it->second != s.slot.type) {
      kept.erase(s.slot.key);
      s.panel->ModifyState(0, WndState_Check | WndState_Hover | WndState_PushDown);
      m_pool.emplace(s.slot.type, s.panel);
    }
  }
  for (const Slot& slot : slots) {
    SItemPanel* panel = nullptr;
    bool isNew = false;
    auto it = kept.find(slot.key);
    if (it != kept.end()) {
      panel = it->second;
      kept.erase(it);
    } else {
      auto pooled = m_pool.find(slot.type);
      if (pooled != m_pool.end()) {
        panel = pooled->second;
        m_pool.erase(pooled);
      } else {
        panel = new SItemPanel(m_pFrame);
      }
      isNew = true;
    }
    panel->SetItemIndex(static_cast<long>(slot.key));
    Place(panel, slot);
    next.push_back(Shown{slot, panel});
    fresh.push_back(isNew);
  }
  m_shown.swap(next);
  // Filling runs script: take what to fill first, and keep each panel while it is filled.
  std::vector<std::pair<Slot, SItemPanel*>> work;
  for (size_t i = 0; i < m_shown.size(); i++)
    if (fresh[i] || refill) {
      m_shown[i].panel->AddRef();
      work.emplace_back(m_shown[i].slot, m_shown[i].panel);
    }
  for (auto& w : work) {
    fill(w.first, w.second);
    w.second->Release();
  }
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
  std::multimap<int, SItemPanel*> pool;
  pool.swap(m_pool);
  for (Shown& s : shown) End(s.panel);
  for (auto& p : pool) End(p.second);
}

SItemPanel* SItemPanels::Find(ULONG_PTR key) const {
  for (const Shown& s : m_shown)
    if (s.slot.key == key) return s.panel;
  return nullptr;
}

SItemPanel* SItemPanels::FromPoint(POINT pt) const {
  for (const Shown& s : m_shown)
    if (PtInRect(&s.slot.rc, pt)) return s.panel;
  return nullptr;
}

std::vector<ULONG_PTR> SItemPanels::Keys() const {
  std::vector<ULONG_PTR> out;
  for (const Shown& s : m_shown) out.push_back(s.slot.key);
  return out;
}

}  // namespace KUVO
