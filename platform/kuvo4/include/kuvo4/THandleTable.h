// Window handles to values in one open-addressed table, so that an entry costs no allocation of its
// own. Handles are never 0 (an empty slot).
#pragma once

#include <cstddef>
#include <vector>

#include "kuvo4_def.h"

namespace KUVO {

// Linear probing; an erased entry closes its gap by moving later entries of its run back, so
// that windows ending by the thousand leave no marks that would make the table sweep itself.
template <class V>
class THandleTable {
 public:
  const V* Find(UINT handle) const {
    size_t i = SlotOf(handle);
    return i == kNoSlot ? nullptr : &m_slots[i].value;
  }
  // Adds the handle, or gives it a new value.
  void Put(UINT handle, V value) {
    if (V* v = Insert(handle)) *v = value;
  }
  // Adds a handle that is not there yet; false (the table unchanged) when it is there.
  bool Add(UINT handle, V value) {
    if (handle == kEmpty) return false;
    size_t before = m_live;
    V* v = Insert(handle);
    if (m_live == before) return false;
    *v = value;
    return true;
  }
  void Erase(UINT handle) {
    size_t i = SlotOf(handle);
    if (i == kNoSlot) return;
    const size_t mask = m_slots.size() - 1;
    // Each later entry of the run moves into the gap unless its home lies cyclically after the
    // gap and up to its own slot (then the gap does not hide it from its home).
    for (size_t j = (i + 1) & mask; m_slots[j].handle != kEmpty; j = (j + 1) & mask) {
      size_t home = Home(m_slots[j].handle, mask);
      if (((j - home) & mask) >= ((j - i) & mask)) {
        m_slots[i] = m_slots[j];
        i = j;
      }
    }
    m_slots[i].handle = kEmpty;
    m_live--;
  }
  size_t size() const { return m_live; }

 private:
  struct Slot {
    UINT handle;
    V value;
  };
  static constexpr UINT kEmpty = 0;
  static constexpr size_t kNoSlot = (size_t)-1;

  static size_t Home(UINT handle, size_t mask) { return (size_t)(handle * 2654435769u) & mask; }
  size_t SlotOf(UINT handle) const {
    if (m_slots.empty() || handle == kEmpty) return kNoSlot;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Home(handle, mask);; i = (i + 1) & mask) {
      if (m_slots[i].handle == handle) return i;
      if (m_slots[i].handle == kEmpty) return kNoSlot;
    }
  }
  // The handle's value, added (value-initialized) when it is not there; null for handle 0.
  V* Insert(UINT handle) {
    if (handle == kEmpty) return nullptr;
    if ((m_live + 1) * 4 > m_slots.size() * 3) Grow();
    const size_t mask = m_slots.size() - 1;
    for (size_t i = Home(handle, mask);; i = (i + 1) & mask) {
      Slot& s = m_slots[i];
      if (s.handle == handle) return &s.value;
      if (s.handle == kEmpty) {
        s = Slot{handle, V()};
        m_live++;
        return &s.value;
      }
    }
  }
  // Doubles the slots (at most three quarters are live).
  void Grow() {
    std::vector<Slot> old(m_slots.empty() ? 64 : m_slots.size() * 2, Slot{kEmpty, V()});
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
      if (s.handle == kEmpty) continue;
      size_t i = Home(s.handle, mask);
      while (m_slots[i].handle != kEmpty) i = (i + 1) & mask;
      m_slots[i] = s;
    }
  }

  std::vector<Slot> m_slots;
  size_t m_live = 0;
};

}  // namespace KUVO
