// The window classes that layouts name: a tag is the class name of the window it makes.
#include <cwchar>
#include <string_view>
#include <unordered_map>

#include "SButton.h"
#include "ctrls/SCtrlFactory.h"

namespace KUVO {

namespace {

const WindowClassRow kButtons[] = {
    {L"button", [] { return static_cast<SWindow*>(new SButton()); }},
    {L"check", [] { return static_cast<SWindow*>(new SCheckBox()); }},
    {L"radio", [] { return static_cast<SWindow*>(new SRadioBox()); }},
};

// Tags are short: every character counts, cheaply.
struct TagHash {
  size_t operator()(std::wstring_view tag) const noexcept {
    size_t h = tag.size();
    for (wchar_t c : tag) h = h * 131 + (size_t)c;
    return h;
  }
};

// Every class by its tag, looked up once per element of a layout.
const std::unordered_map<std::wstring_view, SWindow* (*)(), TagHash>& ClassesByTag() {
  static const auto* byTag = [] {
    auto* m = new std::unordered_map<std::wstring_view, SWindow* (*)(), TagHash>();
    size_t count = 0;
    const WindowClassRow* controls = ControlClasses(&count);
    for (size_t i = 0; i < count; i++) m->emplace(controls[i].name, controls[i].create);
    for (const WindowClassRow& c : kButtons) m->emplace(c.name, c.create);
    return m;
  }();
  return *byTag;
}

}  // namespace

SWindow* SWindow::CreateByClass(const wchar_t* pszClassName) {
  if (pszClassName) {
    const auto& byTag = ClassesByTag();
    auto it = byTag.find(pszClassName);
    if (it != byTag.end()) return it->second();
  }
  // An unknown tag is a plain window that keeps its class name.
  return new SWindow(pszClassName && *pszClassName ? pszClassName : L"window");
}

}  // namespace KUVO
