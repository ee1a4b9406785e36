// The application's skin pool: the skins that windows and scripts name.
#pragma once
#include "ISkinObj.h"

namespace KUVO {

// Skins by name. A name's skin is read once from the resource "skin:<name>" (XML whose root
// element names the skin class, attributes as SSkinObj reads them; README) through the
// application's resource providers, and kept, with its copies at other scales, until the process
// ends, so a skin handed out never goes away under its user. A name no resource defines gives
// NULL, and is looked up again next time.
class KUVO_EXPORT SSkinPool {
 public:
  // The skin of that name at `nScale` percent (100 for the definition itself), without a
  // reference added; NULL when there is none.
  static ISkinObj* GetSkin(const wchar_t* pszName, int nScale = 100);
  static ISkinObj* GetSkinA(const char* pszName, int nScale = 100);
};

}  // namespace KUVO
