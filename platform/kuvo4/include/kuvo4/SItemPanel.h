// The framework's item panel class as adapters see it: the window of class "ItemPanel" in which an
// item view shows one item. Its inner working stays inside the framework.
#pragma once
#include "ISkinObj.h"
#include "IWindow.h"

namespace KUVO {

class SItemPanel;

// The item panel behind a window; NULL for NULL and for a window of any other class.
SItemPanel* ItemPanelFromWindow(IWindow* pWnd);
// The panel's window (NULL for NULL).
IWindow* ItemPanelWindow(SItemPanel* pPanel);
// The skin the panel shows its item on (SetSkin, or its "skin" attribute); NULL for none.
ISkinObj* ItemPanelSkin(SItemPanel* pPanel);

}  // namespace KUVO
