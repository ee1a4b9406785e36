// The extended menu: an item list of its own, 32-bit ids, no icon objects, sub-menus as objects.
#include "kuvo4/SMenuEx.h"

#include "MenuItems.h"
#include "MenuTemplate.h"
#include "PopupMenu.h"
#include "kuvo4/SObjectImpl.h"

namespace KUVO {

using internal::MenuItem;
using internal::MenuItems;
using internal::MenuSpot;

namespace {

// Every subMenu set in this file comes from NewSubMenu, which makes an SMenuEx, so the downcast
// holds for those; a popup item's list is found through its object, not its id.
std::shared_ptr<MenuItems> SubMenuObjectItems(const MenuItem& item) {
  return item.subMenu ? static_cast<SMenuEx*>(item.subMenu.get())->ItemList() : nullptr;
}

// A sub-menu with the reference it starts with, given back when its last holder lets it go.
std::shared_ptr<IMenuEx> NewSubMenu() {
  // The deleter calls Release instead of delete, so the last shared copy gives up the object's
  // starting reference.
  return std::shared_ptr<IMenuEx>(new SMenuEx(), [](IMenuEx* menu) { menu->Release(); });
}

}  // namespace

// Each object owns its own list; nothing is shared through a handle table as in SMenu.
SMenuEx::SMenuEx() : m_items(std::make_shared<MenuItems>(&SubMenuObjectItems)) {}

SMenuEx::~SMenuEx() {}

void SMenuEx::Retire(MenuItem& item) {
  // Moved into m_retired rather than released, so a removed sub-menu lives as long as this menu
  // does.
  if (item.subMenu) m_retired.push_back(std::move(item.subMenu));
}

BOOL SMenuEx::LoadMenuW(const wchar_t* resId) {
  if (!resId) return FALSE;
  return LoadMenu(detail::ToUtf8(resId).c_str());
}

BOOL SMenuEx::LoadMenu(const char* resId) {
  // Loading fills an empty menu only; DestroyMenu empties one for reuse.
  if (!m_items->items.empty()) return FALSE;
  IXmlDoc* doc = internal::LoadMenuDoc(resId);
  if (!doc) return FALSE;
  BOOL ok = LoadMenu2(doc->Root());
  doc->Release();
  return ok;
}

BOOL SMenuEx::LoadMenu2(IXmlNode* xmlMenu) {
  // A template fills an empty menu only.
  if (!m_items->items.empty()) return FALSE;
  IXmlNode* menu = internal::MenuElement(xmlMenu);
  if (!menu) return FALSE;
  bool ok = internal::ReadMenuTemplate(menu, *m_items, [](MenuItems&, MenuItem& popup) {
    popup.subMenu = NewSubMenu();
    return static_cast<SMenuEx*>(popup.subMenu.get())->ItemList();
  });
  // A failed read empties whatever part was already inserted.
  if (!ok) DestroyMenu();
  return ok ? TRUE : FALSE;
}

BOOL SMenuEx::InsertMenu(UINT uPosition, UINT uFlags, int nIDNewItem, const char* strText, int iIcon) {
  MenuSpot at = m_items->Where(uPosition, uFlags);
  if (!at) return FALSE;
  // The id passes through unsigned int, so -1 becomes 0xFFFFFFFF rather than sign-extending across
  // a wider unsigned long.
  MenuItem item = MenuItems::NewItem(uFlags, (unsigned long)(unsigned int)nIDNewItem, strText, iIcon, nullptr);
  // A popup item gets a new empty sub-menu, and its id stays the one given.
  if (item.flags & MF_POPUP) item.subMenu = NewSubMenu();
  MenuItems::InsertAt(at, std::move(item));
  return TRUE;
}

BOOL SMenuEx::AppendMenu(UINT uFlags, int uIDNewItem, const char* lpNewItem, int iIcon) {
  return InsertMenu((UINT)-1, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem, iIcon);
}

BOOL SMenuEx::CheckMenuItem(UINT uIdCheckItem, UINT uCheck) { return m_items->Check(uIdCheckItem, uCheck); }

BOOL SMenuEx::CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) {
  return m_items->CheckRadio(idFirst, idLast, idCheck, uFlags);
}

BOOL SMenuEx::DeleteMenu(UINT uPosition, UINT uFlags) {
  MenuItem gone;
  if (!m_items->Remove(uPosition, uFlags, &gone)) return FALSE;
  Retire(gone);
  return TRUE;
}

UINT SMenuEx::TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, int nScale) {
  AddRef();  // a script may let the menu go while it shows
  UINT command =
      internal::RunPopupMenu(internal::MenuKind::kMenuEx, m_items, uFlags, x, y, (HWND)hWnd, nullptr, nScale);
  Release();  // may end this menu: nothing after it
  return command;
}

// The object stays usable: its sub-menus are retired, the list is emptied and the help id is
// reset.
void SMenuEx::DestroyMenu() {
  for (MenuItem& item : m_items->items) Retire(item);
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

IMenuEx* SMenuEx::GetSubMenu(int nPos) {
  if (nPos < 0 || (size_t)nPos >= m_items->items.size()) return nullptr;
  // A borrowed pointer with no reference added; nullptr for an item that is not a popup.
  return m_items->items[nPos].subMenu.get();
}

int SMenuEx::GetMenuItemCount() const { return (int)m_items->items.size(); }

int SMenuEx::GetMenuStringA(UINT uPosition, UINT uFlags, char* buf, int nMax) const {
  return m_items->GetString(uPosition, uFlags, buf, nMax);
}

UINT SMenuEx::GetMenuState(UINT uPosition, UINT uFlags) const { return m_items->GetState(uPosition, uFlags); }

UINT SMenuEx::GetMenuItemID(int nPos) const { return m_items->GetItemID(nPos); }

// The argument is not used.
void EndMenuEx(int) { internal::EndRunningPopup(true); }

}  // namespace KUVO
