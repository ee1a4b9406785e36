// The window classes that layouts name: a tag is the class name of the window it makes.
#include <algorithm>
#include <cwchar>

#include "SButton.h"
#include "ctrls/SCtrlFactory.h"

namespace KUVO {

namespace {

const WindowClassRow kButtons[] = {
    {L"button", [] { return static_cast<SWindow*>(new SButton()); }},
    {L"check", [] { return static_cast<SWindow*>(new SCheckBox()); }},
    {L"radio", [] { return static_cast<SWindow*>(new SRadioBox()); }},
};

// Every class by its tag, in an open-addressed table: one pass over the tag finds its slot,
// comparing it with the one class there, or a few.
class ClassTable {
 public:
  ClassTable() {
    size_t count = 0;
    const WindowClassRow* controls = ControlClasses(&count);
    for (size_t i = 0; i < count; i++) Add(controls[i]);
    for (const WindowClassRow& c : kButtons) Add(c);
  }
  SWindow* (*Find(const wchar_t* tag) const)() {
    size_t size;
    for (size_t i = Hash(tag, &size) & kMask; m_slots[i].row; i = (i + 1) & kMask)
      if (m_slots[i].size == size && std::equal(tag, tag + size, m_slots[i].row->name)) return m_slots[i].row->create;
    return nullptr;
  }

 private:
  static constexpr size_t kMask = 63;  // more than twice the classes
  struct Slot {
    const WindowClassRow* row;
    size_t size;
  };
  // The length and the two ends tell the classes apart well enough.
  static size_t Hash(const wchar_t* s, size_t* size) {
    const size_t n = wcslen(s);
    *size = n;
    return n ? n * 7 + (size_t)s[0] * 31 + (size_t)s[n - 1] : 0;
  }
  void Add(const WindowClassRow& row) {
    size_t size, i = Hash(row.name, &size) & kMask;
    while (m_slots[i].row) i = (i + 1) & kMask;
    m_slots[i] = {&row, size};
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
