// The framework's extended menu.
#pragma once
#include <memory>
#include <vector>

#include "IMenu.h"

namespace KUVO {

namespace internal {
struct MenuItem;
struct MenuItems;
}  // namespace internal

// The extended menu: items with 32-bit ids and no icon objects. An MF_POPUP item gets a new empty
// sub-menu (GetSubMenu), filled through its own IMenuEx; templates nest sub-menus the same way.
// Sub-menus live as long as the menu that made them, even after their item is deleted, so a
// sub-menu handed out stays valid while its menu lives.
class KUVO_EXPORT SMenuEx : public TObjRefImpl<IMenuEx> {
 public:
  SMenuEx();
  virtual ~SMenuEx();

  BOOL LoadMenuW(const wchar_t* resId) override;
  BOOL LoadMenu(const char* resId) override;
  BOOL LoadMenu2(IXmlNode* xmlMenu) override;
  BOOL InsertMenu(UINT uPosition, UINT uFlags, int nIDNewItem, const char* strText, int iIcon = -1) override;
  BOOL AppendMenu(UINT uFlags, int uIDNewItem, const char* lpNewItem, int iIcon = -1) override;
  BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) override;
  BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) override;
  BOOL DeleteMenu(UINT uPosition, UINT uFlags) override;
  UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, int nScale = 100) override;
  void DestroyMenu() override;
  BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) override;
  BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) override;
  unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) override;
  UINT GetContextHelpId() const override;
  void SetContextHelpId(UINT dwId) override;
  IMenuEx* GetSubMenu(int nPos) override;

  int GetMenuItemCount() const;
  int GetMenuStringA(UINT uPosition, UINT uFlags, char* buf, int nMax) const;
  UINT GetMenuState(UINT uPosition, UINT uFlags) const;
  UINT GetMenuItemID(int nPos) const;
  const std::shared_ptr<internal::MenuItems>& ItemList() const { return m_items; }

 private:
  // Keeps the sub-menus of items that go (deleted, destroyed) until this menu goes.
  void Retire(internal::MenuItem& item);

  std::shared_ptr<internal::MenuItems> m_items;
  std::vector<std::shared_ptr<IMenuEx>> m_retired;
};

// Ends the popup of an extended menu running on the calling thread; it returns 0 whatever the
// argument. Nothing happens when none runs.
KUVO_EXPORT void EndMenuEx(int nCmdId);

}  // namespace KUVO
