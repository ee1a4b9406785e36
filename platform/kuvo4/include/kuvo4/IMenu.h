// Menus: the menu over a menu handle and the extended menu. Slot orders are binary contracts:
// append only.
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

struct ISkinObj;

// Works over a menu handle carried as an unsigned long: Attach takes one, Detach and GetHMenu give
// it back. In the item calls, uPosition is read as a command id or as a position, depending on the
// MF_BYCOMMAND or MF_BYPOSITION bit in uFlags.
struct IMenu : public IObjRef {
  virtual BOOL Attach(unsigned long hMenu) = 0;
  virtual unsigned long Detach() = 0;
  virtual unsigned long GetHMenu() const = 0;
  virtual BOOL LoadMenuW(const wchar_t* resId) = 0;
  virtual BOOL LoadMenu(const char* resId) = 0;
  virtual BOOL LoadMenu2(IXmlNode* xmlMenu) = 0;
  virtual void SetIconSkin(ISkinObj* icons) = 0;
  virtual BOOL InsertMenu(UINT uPosition, UINT uFlags, unsigned long nIDNewItem, const char* strText, int iIcon = -1,
                          _IconObj* hIcon = NULL) = 0;
  virtual BOOL AppendMenu(UINT uFlags, unsigned long uIDNewItem, const char* lpNewItem, int iIcon = -1,
                          _IconObj* hIcon = NULL) = 0;
  virtual BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) = 0;
  virtual BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) = 0;
  virtual BOOL DeleteMenu(UINT uPosition, UINT uFlags) = 0;
  virtual UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, const tagRECT* prcRect = NULL,
                              int nScale = 100) = 0;
  virtual void DestroyMenu() = 0;
  virtual BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) = 0;
  virtual BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) = 0;
  virtual unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) = 0;
  virtual UINT GetContextHelpId() const = 0;
  virtual void SetContextHelpId(UINT dwId) = 0;
  // Answers the submenu as a raw handle, where IMenuEx::GetSubMenu answers an interface. The
  // handle can be given to Attach of another IMenu.
  virtual unsigned long GetSubMenu(int nPos) = 0;
};

// Has no handle calls (Attach, Detach, GetHMenu) and no SetIconSkin. Its item ids are int rather
// than unsigned long, and its TrackPopupMenu takes no rectangle.
struct IMenuEx : public IObjRef {
  virtual BOOL LoadMenuW(const wchar_t* resId) = 0;
  virtual BOOL LoadMenu(const char* resId) = 0;
  virtual BOOL LoadMenu2(IXmlNode* xmlMenu) = 0;
  virtual BOOL InsertMenu(UINT uPosition, UINT uFlags, int nIDNewItem, const char* strText, int iIcon = -1) = 0;
  virtual BOOL AppendMenu(UINT uFlags, int uIDNewItem, const char* lpNewItem, int iIcon = -1) = 0;
  virtual BOOL CheckMenuItem(UINT uIdCheckItem, UINT uCheck) = 0;
  virtual BOOL CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) = 0;
  virtual BOOL DeleteMenu(UINT uPosition, UINT uFlags) = 0;
  virtual UINT TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, int nScale = 100) = 0;
  virtual void DestroyMenu() = 0;
  virtual BOOL ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) = 0;
  virtual BOOL SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) = 0;
  virtual unsigned long GetMenuUserData(UINT uPosition, UINT uFlags) = 0;
  virtual UINT GetContextHelpId() const = 0;
  virtual void SetContextHelpId(UINT dwId) = 0;
  virtual IMenuEx* GetSubMenu(int nPos) = 0;
};

// Menu item flags (position addressing and item kinds).
enum : UINT {
  // MF_BYCOMMAND, MF_STRING, MF_ENABLED and MF_UNCHECKED are all 0: they are the defaults, and
  // testing for them with & always gives 0. Addressing by position needs MF_BYPOSITION. For
  // example, MF_BYPOSITION | MF_GRAYED is 0x0401.
  MF_BYCOMMAND = 0x0000,
  MF_STRING = 0x0000,
  MF_ENABLED = 0x0000,
  MF_UNCHECKED = 0x0000,
  MF_GRAYED = 0x0001,
  MF_DISABLED = 0x0002,
  MF_CHECKED = 0x0008,
  MF_POPUP = 0x0010,
  MF_SEPARATOR = 0x0800,
  MF_BYPOSITION = 0x0400,
};

// TrackPopupMenu flags: where the menu goes relative to (x, y), which buttons choose, and whether
// the chosen command is only returned (TPM_RETURNCMD) or also sent to the owner as WM_COMMAND.
enum : UINT {
  // The zero values are the defaults, so TPM_LEFTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN is 0. Flags
  // from different groups combine by OR: TPM_RIGHTALIGN | TPM_BOTTOMALIGN | TPM_RETURNCMD is
  // 0x0128.
  TPM_LEFTBUTTON = 0x0000,
  TPM_RIGHTBUTTON = 0x0002,
  TPM_LEFTALIGN = 0x0000,
  TPM_CENTERALIGN = 0x0004,
  TPM_RIGHTALIGN = 0x0008,
  TPM_TOPALIGN = 0x0000,
  TPM_VCENTERALIGN = 0x0010,
  TPM_BOTTOMALIGN = 0x0020,
  TPM_NONOTIFY = 0x0080,
  TPM_RETURNCMD = 0x0100,
};

}  // namespace KUVO
