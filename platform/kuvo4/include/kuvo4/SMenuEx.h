// The framework's extended menu.
#pragma once
#include <memory>

#include "IMenu.h"

namespace KUVO {

namespace internal {
struct MenuItems;
}

// The extended menu: items with 32-bit ids and no icon objects.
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

 private:
  std::unique_ptr<internal::MenuItems> m_items;
};

// Closes the extended menu popup that is running, with the given command; headless none runs.
KUVO_EXPORT void EndMenuEx(int nCmdId);

}  // namespace KUVO
