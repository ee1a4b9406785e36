// A menu's items as one line, for comparing menus in tests: one entry per item, "|" between
// them: "-" for a separator; else the text, "*" when checked, "~" when grayed, then "#<id>" for a
// command or ">(<the sub-menu's items>)" for a popup ("dead" for a sub-menu that is gone).
#pragma once
#include <kuvo4/kuvo4.h>

#include <string>

namespace menutest {

template <class M>
std::string DumpMenu(M* menu, int depth = 0);

inline std::string DumpSubMenu(KUVO::SMenu* menu, int pos, int depth) {
  unsigned long h = menu->GetSubMenu(pos);
  if (!h) return "dead";
  KUVO::SMenu attached(h);
  return DumpMenu(&attached, depth + 1);
}
inline std::string DumpSubMenu(KUVO::SMenuEx* menu, int pos, int depth) {
  return DumpMenu(static_cast<KUVO::SMenuEx*>(menu->GetSubMenu(pos)), depth + 1);
}

template <class M>
std::string DumpMenu(M* menu, int depth) {
  if (!menu || depth > 8) return "?";
  std::string out;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    if (i) out += "|";
    UINT state = menu->GetMenuState(i, KUVO::MF_BYPOSITION);
    if (state & KUVO::MF_SEPARATOR) {
      out += "-";
      continue;
    }
    int len = menu->GetMenuStringA(i, KUVO::MF_BYPOSITION, nullptr, 0);
    std::string text(len > 0 ? (size_t)len + 1 : 1, '\0');
    menu->GetMenuStringA(i, KUVO::MF_BYPOSITION, &text[0], (int)text.size());
    out += text.c_str();
    if (state & KUVO::MF_CHECKED) out += "*";
    if (state & KUVO::MF_GRAYED) out += "~";
    if (state & KUVO::MF_POPUP)
      out += ">(" + DumpSubMenu(menu, i, depth) + ")";
    else
      out += "#" + std::to_string(menu->GetMenuItemID(i));
  }
  return out;
}

}  // namespace menutest
