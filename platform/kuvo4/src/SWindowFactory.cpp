// The window classes that layouts name: a tag is the class name of the window it makes.
#include <cstddef>
#include <new>

#include "SButton.h"
#include "ctrls/SCtrlFactory.h"

namespace KUVO {

namespace {

template <class W>
SWindow* MakeWindow() {
  return new W();
}

const WindowClassRow kButtons[] = {
    {L"button", &MakeWindow<SButton>},
    {L"check", &MakeWindow<SCheckBox>},
    {L"radio", &MakeWindow<SRadioBox>},
};

// Every class by its tag, in an open-addressed table keyed by the tag's first two letters: the
// tag is compared with the one class there, or a few, without measuring it.
class ClassTable {
 public:
  ClassTable() {
    size_t count = 0;
    const WindowClassRow* controls = ControlClasses(&count);
    for (size_t i = 0; i < count; i++) Add(controls[i]);
    for (const WindowClassRow& c : kButtons) Add(c);
  }
  WindowClassRow::Maker Find(const wchar_t* tag) const {
    if (!*tag) return nullptr;
    for (size_t i = Hash(tag) & kMask; m_rows[i]; i = (i + 1) & kMask)
      if (Same(tag, m_rows[i]->name)) return m_rows[i]->create;
    return nullptr;
  }

 private:
  static constexpr size_t kMask = 63;  // more than twice the classes
  // A name has a first letter; the second is its end at worst.
  static size_t Hash(const wchar_t* s) { return (size_t)s[0] * 7 + (size_t)s[1]; }
  static bool Same(const wchar_t* a, const wchar_t* b) {
    for (;; a++, b++) {
      if (*a != *b) return false;
      if (!*a) return true;
    }
  }
  void Add(const WindowClassRow& row) {
    if (!row.name || !*row.name) return;
    size_t i = Hash(row.name) & kMask;
    while (m_rows[i]) i = (i + 1) & kMask;
    m_rows[i] = &row;
  }
  const WindowClassRow* m_rows[kMask + 1] = {};
};

}  // namespace

SWindow* SWindow::CreateByClass(const wchar_t* pszClassName) {
  static const ClassTable table;
  if (const WindowClassRow::Maker make = pszClassName ? table.Find(pszClassName) : nullptr) return make();
  // An unknown tag is a plain window that keeps its class name.
  return new SWindow(pszClassName && *pszClassName ? pszClassName : L"window");
}

}  // namespace KUVO
