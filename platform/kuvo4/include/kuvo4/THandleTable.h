// Window handles to values in one open-addressed table, so that an entry costs no allocation of its
// own. Handles are never 0 (an empty slot) nor (UINT)-1 (a slot given up).
#pragma once

#include <cstddef>
#include <vector>

#include "kuvo4_def.h"

namespace KUVO {

template <class V>
class THandleTable {
 public:
  const V* Find(UINT handle) const {
    size_t i = SlotOf(handle);
    return i == kNoSlot ? nullptr : &m_slots[i].value;
  }
  // Adds the handle, or gives it a new value.
  void Put(UINT handle, V value) {
    if ((m_used + 1) * 4 > m_slots.size() * 3) Rehash();
    size_t mask = m_slots.size() - 1;
    for (size_t i = Home(handle, mask);; i = (i + 1) & mask) {
      Slot& s = m_slots[i];
      if (s.handle == handle) {
        s.value = value;
        return;
      }
      if (s.handle == kEmpty) {
        s = Slot{handle, value};
        m_used++;
        m_live++;
        return;
      }
    }
  }
  void Erase(UINT handle) {
    size_t i = SlotOf(handle);
    if (i == kNoSlot) return;
    m_slots[i].handle = kGone;
    m_live--;
  }

 private:
  struct Slot {
    UINT handle;
    V value;
  };
  static constexpr UINT kEmpty = 0, kGone = (UINT)-1;

  static constexpr size_t kNoSlot = (size_t)-1;

  static size_t Home(UINT handle, size_t mask) { return (size_t)(handle * 2654435769u) & mask; }
  size_t SlotOf(UINT handle) const {
    if (m_slots.empty() || handle == kEmpty || handle == kGone) return kNoSlot;
    size_t mask = m_slots.size() - 1;
    for (size_t i = Home(handle, mask);; i = (i + 1) & mask) {
      if (m_slots[i].handle == handle) return i;
      if (m_slots[i].handle == kEmpty) return kNoSlot;
    }
  }
  // Grows, or only sweeps the given-up slots, so that at most a quarter of the slots are live: the
  // handles of ended windows leave marks, and a layout ends a thousand at once.
  void Rehash() {
    size_t size = 64;
    while (size < (m_live + 1) * 4) size *= 2;
    std::vector<Slot> old(size, Slot{kEmpty, V()});
    old.swap(m_slots);
    m_used = m_live = 0;
    for (const Slot& s : old)
      if (s.handle != kEmpty && s.handle != kGone) Put(s.handle, s.value);
  }

  std::vector<Slot> m_slots;
  size_t m_used = 0;  // live and given-up slots
  size_t m_live = 0;
};

}  // namespace KUVO
