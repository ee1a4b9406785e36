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
  constexpr THandleTable() noexcept {}
  ~THandleTable() { delete[] m_slots; }
  THandleTable(const THandleTable&) = delete;
  THandleTable& operator=(const THandleTable&) = delete;

  const V* Find(UINT handle) const {
    size_t i = SlotOf(handle);
    return i == kNoSlot ? nullptr : &m_slots[i].value;
  }
  // Adds the handle, or gives it a new value.
  void Put(UINT handle, V value) {
    if (handle == kEmpty) return;
    Slot& s = Place(handle);
    if (s.handle == kEmpty) {
      s.handle = handle;
      m_live++;
    }
    s.value = value;
  }
  // Adds a handle that is not there yet; false (the table unchanged) when it is there.
  bool Add(UINT handle, V value) {
    if (handle == kEmpty) return false;
    Slot& s = Place(handle);
    if (s.handle != kEmpty) return false;
    s.handle = handle;
    s.value = value;
    m_live++;
    return true;
  }
  void Erase(UINT handle) {
    size_t i = SlotOf(handle);
    if (i == kNoSlot) return;
    const size_t mask = m_mask;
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
    if (!m_slots || handle == kEmpty) return kNoSlot;
    const size_t mask = m_mask;
    for (size_t i = Home(handle, mask);; i = (i + 1) & mask) {
      if (m_slots[i].handle == handle) return i;
      if (m_slots[i].handle == kEmpty) return kNoSlot;
    }
  }
  // The slot of a handle (not 0): its own, else the empty one where it goes (room made first).
  Slot& Place(UINT handle) {
    // Also true for the table without slots (no mask).
    if ((m_live + 1) * 4 > (m_mask + 1) * 3) Grow();
    const size_t mask = m_mask;
    for (size_t i = Home(handle, mask);; i = (i + 1) & mask) {
      Slot& s = m_slots[i];
      if (s.handle == handle || s.handle == kEmpty) return s;
    }
  }
  // Doubles the slots (at most three quarters are live).
  void Grow() {
    const size_t size = m_slots ? (m_mask + 1) * 2 : 64;
    Slot* old = m_slots;
    const size_t oldSize = old ? m_mask + 1 : 0;
    m_slots = new Slot[size]();
    m_mask = size - 1;
    for (size_t k = 0; k < oldSize; k++) {
      const Slot& s = old[k];
      if (s.handle == kEmpty) continue;
      size_t i = Home(s.handle, m_mask);
      while (m_slots[i].handle != kEmpty) i = (i + 1) & m_mask;
      m_slots[i] = s;
    }
    delete[] old;
  }

  Slot* m_slots = nullptr;
  size_t m_mask = 0;  // slots - 1, when there are slots
  size_t m_live = 0;
};

}  // namespace KUVO
