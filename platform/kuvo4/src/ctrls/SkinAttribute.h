// The layout attribute "skin" of the controls that show a skin: it names a skin of the
// application's skin pool, which the control then shows.
#pragma once
#include <cwchar>

#include "kuvo4/SSkinPool.h"
#include "kuvo4/SWindow.h"

namespace KUVO {

inline bool IsSkinAttribute(const wchar_t* pszAttr, size_t nameSize) {
  return nameSize == 4 && std::wcscmp(pszAttr, L"skin") == 0;
}

// The pool's skin of that name at the window's scale; NULL when no skin has that name.
inline ISkinObj* SkinNamed(const SWindow* wnd, const wchar_t* pszName) {
  return SSkinPool::GetSkin(pszName, wnd->GetScale());
}

}  // namespace KUVO
