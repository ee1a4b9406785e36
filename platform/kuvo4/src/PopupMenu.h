// The popup of a menu: its windows, its geometry and the nested loop that runs while it shows.
#pragma once
#include <memory>

#include "MenuItems.h"

namespace KUVO {
namespace internal {

enum class MenuKind { kMenu, kMenuEx };

// Shows `items` at (x, y) (screen coordinates, placed by the TPM_ alignment flags, away from
// `exclude` when given) for the window `owner` of the calling thread, and runs the thread's
// message loop until input chooses an item or ends the popup (README: geometry and input).
// Returns the chosen command, 0 for none; without TPM_RETURNCMD the command also goes to the owner
// as a posted WM_COMMAND. A popup already running on the thread, or an owner that is no window of
// the thread, gives 0 at once.
UINT RunPopupMenu(MenuKind kind, const std::shared_ptr<MenuItems>& items, UINT flags, int x, int y, HWND owner,
                  const tagRECT* exclude, int scale);

// Ends the popup running on the calling thread with 0: any popup, or only one of an extended
// menu. False when there is none to end.
bool EndRunningPopup(bool extendedOnly);

// The window of the innermost open level of the popup running on the calling thread, NULL if none.
HWND RunningPopupWindow();

}  // namespace internal
}  // namespace KUVO
