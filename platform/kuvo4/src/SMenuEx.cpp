// The extended menu: an item list of its own, 32-bit ids, no icon objects.
#include "kuvo4/SMenuEx.h"

#include "MenuItems.h"

namespace KUVO {

SMenuEx::SMenuEx() : m_items(new internal::MenuItems()) {}

SMenuEx::~SMenuEx() {}

BOOL SMenuEx::LoadMenuW(const wchar_t*) { return FALSE; }
BOOL SMenuEx::LoadMenu(const char*) { return FALSE; }
BOOL SMenuEx::LoadMenu2(IXmlNode*) { return FALSE; }

BOOL SMenuEx::InsertMenu(UINT uPosition, UINT uFlags, int nIDNewItem, const char* strText, int iIcon) {
  // Sub-menus of an extended menu come only from templates.
  if (uFlags & MF_POPUP) return FALSE;
  return m_items->Insert(uPosition, uFlags, (unsigned long)(unsigned int)nIDNewItem, strText, iIcon, nullptr);
}

BOOL SMenuEx::AppendMenu(UINT uFlags, int uIDNewItem, const char* lpNewItem, int iIcon) {
  return InsertMenu((UINT)-1, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem, iIcon);
}

BOOL SMenuEx::CheckMenuItem(UINT uIdCheckItem, UINT uCheck) { return m_items->Check(uIdCheckItem, uCheck); }

BOOL SMenuEx::CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) {
  return m_items->CheckRadio(idFirst, idLast, idCheck, uFlags);
}

BOOL SMenuEx::DeleteMenu(UINT uPosition, UINT uFlags) {
  internal::MenuItem gone;
  return m_items->Remove(uPosition, uFlags, &gone) ? TRUE : FALSE;
}

UINT SMenuEx::TrackPopupMenu(UINT, int, int, unsigned long, int) { return 0; }

void SMenuEx::DestroyMenu() {
  m_items->items.clear();
  m_items->helpId = 0;
}

BOOL SMenuEx::ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) {
  return m_items->SetText(uPosition, uFlags, lpItemString);
}

BOOL SMenuEx::SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) {
  return m_items->SetUserData(uPosition, uFlags, ulUserData);
}

unsigned long SMenuEx::GetMenuUserData(UINT uPosition, UINT uFlags) { return m_items->GetUserData(uPosition, uFlags); }

UINT SMenuEx::GetContextHelpId() const { return m_items->helpId; }
void SMenuEx::SetContextHelpId(UINT dwId) { m_items->helpId = dwId; }

IMenuEx* SMenuEx::GetSubMenu(int) { return nullptr; }

int SMenuEx::GetMenuItemCount() const { return (int)m_items->items.size(); }

int SMenuEx::GetMenuStringA(UINT uPosition, UINT uFlags, char* buf, int nMax) const {
  return m_items->GetString(uPosition, uFlags, buf, nMax);
}

UINT SMenuEx::GetMenuState(UINT uPosition, UINT uFlags) const { return m_items->GetState(uPosition, uFlags); }

void EndMenuEx(int) {}

}  // namespace KUVO
