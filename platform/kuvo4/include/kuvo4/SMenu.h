// The framework's menu over a menu handle.
#pragma once
#include <memory>

#include "IMenu.h"

namespace KUVO {

namespace internal {
struct MenuItems;
}

// A menu of items addressed by position (MF_BYPOSITION) or command id (MF_BYCOMMAND, searched
// into sub-menus too). The handle names the item list: another SMenu attached to it sees the same
// items. A popup item holds its sub-menu's handle; a menu is the popup of one menu at most, and
// the menu holding it destroys it with itself. An SMenu destroys the handle it made when it goes,
// unless another menu holds that handle as a popup; handles it was given (Attach, the constructor)
// stay. Templates: the resource "menu:<name>" or an XML node (README). TrackPopupMenu runs the
// popup in a nested loop (README) and holds the menu while it shows. The icon skin is kept with a
// reference; items keep no window or skin (an item's icon handle is only kept, never read).
class KUVO_EXPORT SMenu : public TObjRefImpl<IMenu> {
 public:
  explicit SMenu(unsigned long hMenu = 0);
  virtual ~SMenu();

  BOOL Attach(unsigned long hMenu) override;
  unsigned long Detach() override;
  unsigned long GetHMenu() const override;
  BOOL LoadMenuW(const wchar_t* resId) override;
  BOOL LoadMenu(const char* resId) override;
  BOOL LoadMenu2(IXmlNode* xmlMenu) override;
  void SetIconSkin(ISkinObj* icons) override;
  BOOL InsertMenu(UINT uPosition, UINT uFlags, unsigned long nIDNewItem, const char* strText, int iIcon = -1,
                  _IconObj* hIcon = NULL) override;
  BOOL AppendMenu(UINT uFlags, unsigned long uIDNewItem, const char* lpNewItem, int iIcon = -1,
                  _IconObj* hIcon = NULL) override;
  BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) override;
  BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) override;
  BOOL DeleteMenu(UINT uPosition, UINT uFlags) override;
  UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, const tagRECT* prcRect = NULL,
                      int nScale = 100) override;
  void DestroyMenu() override;
  BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) override;
  BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) override;
  unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) override;
  UINT GetContextHelpId() const override;
  void SetContextHelpId(UINT dwId) override;
  unsigned long GetSubMenu(int nPos) override;

  int GetMenuItemCount() const;
  // The item's text into buf (NUL-terminated, cut to nMax - 1); its full length, -1 when absent.
  int GetMenuStringA(UINT uPosition, UINT uFlags, char* buf, int nMax) const;
  // The item's flags (MF_CHECKED, MF_POPUP ...), or (UINT)-1 when absent.
  UINT GetMenuState(UINT uPosition, UINT uFlags) const;
  // The command of the item at nPos; (UINT)-1 for a popup, a separator or no item.
  UINT GetMenuItemID(int nPos) const;

 private:
  std::shared_ptr<internal::MenuItems> Items(bool create);
  std::shared_ptr<internal::MenuItems> Items() const;

  unsigned long m_hMenu;
  bool m_bAttached;       // the handle was given, not made here
  ISkinObj* m_pIconSkin;  // one reference
};

// Ends the popup menu running on the calling thread (of either menu class) with 0; FALSE when none
// runs.
KUVO_EXPORT BOOL EndMenu();

// The window of the innermost open level of the popup menu running on the calling thread (the
// menu or the sub-menu opened last), NULL when none runs: input posted to it reaches the menu.
KUVO_EXPORT HWND GetPopupMenuWindow();

}  // namespace KUVO
