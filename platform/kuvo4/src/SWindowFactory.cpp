// The window classes that layouts name: a tag is the class name of the window it makes.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "SButton.h"
#include "ctrls/SCtrlFactory.h"

namespace KUVO {

namespace {

const WindowClassRow kButtons[] = {
    {L"button", [] { return static_cast<SWindow*>(new SButton()); }},
    {L"check", [] { return static_cast<SWindow*>(new SCheckBox()); }},
    {L"radio", [] { return static_cast<SWindow*>(new SRadioBox()); }},
};

// Every class by its tag, in an open-addressed table keyed by the tag's first two letters: the
// tag is compared with the one class there, or a few, without measuring it. A name of up to
// seven letters is kept padded with zeros, and a tag is compared with it in two blocks.
class ClassTable {
 public:
  ClassTable() {
    size_t count = 0;
    const WindowClassRow* controls = ControlClasses(&count);
    for (size_t i = 0; i < count; i++) Add(controls[i]);
    for (const WindowClassRow& c : kButtons) Add(c);
  }
  SWindow* (*Find(const wchar_t* tag) const)() {
    if (!*tag) return nullptr;
    // Both blocks of the tag can be read when they lie on its page.
    const bool blocks = (reinterpret_cast<uintptr_t>(tag) & 4095) <= 4096 - sizeof(Slot::padded);
    for (size_t i = Hash(tag) & kMask; m_slots[i].row; i = (i + 1) & kMask) {
      const Slot& slot = m_slots[i];
      if (blocks && slot.lanes ? SameInBlocks(tag, slot) : Same(tag, slot.row->name)) return slot.row->create;
    }
    return nullptr;
  }

 private:
  static constexpr size_t kMask = 63;  // more than twice the classes
  static constexpr size_t kPadded = 8;  // letters and the end of a name compared in blocks
  struct Slot {
    alignas(16) wchar_t padded[kPadded];  // the name and zeros
    unsigned lanes;                        // a bit for each letter and the end; 0 for a longer name
    const WindowClassRow* row;
  };
  static_assert(sizeof(wchar_t) == 4, "four letters a block");
  // A name has a first letter; the second is its end at worst.
  static size_t Hash(const wchar_t* s) { return (size_t)s[0] * 7 + (size_t)s[1]; }
  static bool Same(const wchar_t* a, const wchar_t* b) {
    for (;; a++, b++) {
      if (*a != *b) return false;
      if (!*a) return true;
    }
  }
  // The tag's letters up to the name's end are the name's (its end included). Letters past that
  // are read but not compared: the tag's page holds them.
  __attribute__((no_sanitize_address)) static bool SameInBlocks(const wchar_t* tag, const Slot& slot) {
    const __m128i* t = reinterpret_cast<const __m128i*>(tag);
    const __m128i* n = reinterpret_cast<const __m128i*>(slot.padded);
    const unsigned low = (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(t), n[0])));
    const unsigned high = (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_loadu_si128(t + 1), n[1])));
    return ((low | high << 4) & slot.lanes) == slot.lanes;
  }
  void Add(const WindowClassRow& row) {
    if (!row.name || !*row.name) return;
    size_t i = Hash(row.name) & kMask;
    while (m_slots[i].row) i = (i + 1) & kMask;
    Slot& slot = m_slots[i];
    slot.row = &row;
    const size_t size = std::char_traits<wchar_t>::length(row.name);
    if (size < kPadded) {
      std::copy(row.name, row.name + size, slot.padded);
      slot.lanes = (1u << (size + 1)) - 1;
    }
  }
  Slot m_slots[kMask + 1] = {};
};

}  // namespace

SWindow* SWindow::CreateByClass(const wchar_t* pszClassName) {
  static const ClassTable table;
  if (pszClassName)
    if (SWindow * (*create)() = table.Find(pszClassName)) return create();
  // An unknown tag is a plain window that keeps its class name.
  return new SWindow(pszClassName && *pszClassName ? pszClassName : L"window");
}

}  // namespace KUVO
