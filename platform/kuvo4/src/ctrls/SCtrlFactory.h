// The controls that layouts create by window class name.
#pragma once
#include "kuvo4/SWindow.h"

namespace KUVO {

// A new control of that window class (one reference for the caller), NULL for a class that is no
// control.
SWindow* CreateControlByClass(const wchar_t* pszClassName);

}  // namespace KUVO
