// The menu over a menu handle: the handle names an item list in a process-wide table, so every
// SMenu attached to it sees the same items.
#include "kuvo4/SMenu.h"

#include <mutex>
#include <unordered_map>

#include "MenuItems.h"

namespace KUVO {
namespace {

using internal::MenuItems;

// Menu handles: each names a live item list until DestroyMenu.
std::mutex& MenuLock() {
  static auto* m = new std::mutex();
  return *m;
}
std::unordered_map<unsigned long, std::shared_ptr<MenuItems>>& MenuTable() {
  static auto* t = new std::unordered_map<unsigned long, std::shared_ptr<MenuItems>>();
  return *t;
}

unsigned long NewMenuHandle() {
  static unsigned long next = 0x10000;
  auto items = std::make_shared<MenuItems>();
  std::lock_guard<std::mutex> guard(MenuLock());
  unsigned long h = next++;
  MenuTable()[h] = items;
  return h;
}

std::shared_ptr<MenuItems> LookupMenu(unsigned long h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> guard(MenuLock());
  auto it = MenuTable().find(h);
  return it == MenuTable().end() ? nullptr : it->second;
}

// Frees the handle and, as a menu owns its popups, those of its sub-menus.
void DestroyMenuHandle(unsigned long h) {
  std::vector<unsigned long> pending{h};
  while (!pending.empty()) {
    unsigned long cur = pending.back();
    pending.pop_back();
    std::shared_ptr<MenuItems> items;
    {
      std::lock_guard<std::mutex> guard(MenuLock());
      auto it = MenuTable().find(cur);
      if (it == MenuTable().end()) continue;
      items = it->second;
      MenuTable().erase(it);
    }
    for (const auto& item : items->items)
      if (item.flags & MF_POPUP) pending.push_back(item.id);
  }
}

}  // namespace

SMenu::SMenu(unsigned long hMenu) : m_hMenu(0), m_pIconSkin(nullptr) {
  if (hMenu) Attach(hMenu);
}

SMenu::~SMenu() { DestroyMenu(); }

std::shared_ptr<MenuItems> SMenu::Items(bool create) {
  if (!m_hMenu && create) m_hMenu = NewMenuHandle();
  return LookupMenu(m_hMenu);
}

std::shared_ptr<MenuItems> SMenu::Items() const { return LookupMenu(m_hMenu); }

BOOL SMenu::Attach(unsigned long hMenu) {
  if (m_hMenu || !LookupMenu(hMenu)) return FALSE;
  m_hMenu = hMenu;
  return TRUE;
}

unsigned long SMenu::Detach() {
  unsigned long h = m_hMenu;
  m_hMenu = 0;
  return h;
}

unsigned long SMenu::GetHMenu() const { return m_hMenu; }

// Menu templates come from the UI definition, which the window layer loads.
BOOL SMenu::LoadMenuW(const wchar_t*) { return FALSE; }
BOOL SMenu::LoadMenu(const char*) { return FALSE; }
BOOL SMenu::LoadMenu2(IXmlNode*) { return FALSE; }

void SMenu::SetIconSkin(ISkinObj* icons) { m_pIconSkin = icons; }

BOOL SMenu::InsertMenu(UINT uPosition, UINT uFlags, unsigned long nIDNewItem, const char* strText, int iIcon,
                       _IconObj* hIcon) {
  // A popup item needs a live sub-menu: its handle is what the item holds.
  if ((uFlags & MF_POPUP) && (!LookupMenu(nIDNewItem) || nIDNewItem == m_hMenu)) return FALSE;
  auto items = Items(true);
  return items ? items->Insert(uPosition, uFlags, nIDNewItem, strText, iIcon, hIcon) : FALSE;
}

BOOL SMenu::AppendMenu(UINT uFlags, unsigned long uIDNewItem, const char* lpNewItem, int iIcon, _IconObj* hIcon) {
  return InsertMenu((UINT)-1, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem, iIcon, hIcon);
}

BOOL SMenu::CheckMenuItem(UINT uIdCheckItem, UINT uCheck) {
  auto items = Items();
  return items ? items->Check(uIdCheckItem, uCheck) : -1;
}

BOOL SMenu::CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) {
  auto items = Items();
  return items ? items->CheckRadio(idFirst, idLast, idCheck, uFlags) : FALSE;
}

BOOL SMenu::DeleteMenu(UINT uPosition, UINT uFlags) {
  auto items = Items();
  internal::MenuItem gone;
  if (!items || !items->Remove(uPosition, uFlags, &gone)) return FALSE;
  if (gone.flags & MF_POPUP) DestroyMenuHandle(gone.id);
  return TRUE;
}

UINT SMenu::TrackPopupMenu(UINT, int, int, unsigned long, const tagRECT*, int) { return 0; }

void SMenu::DestroyMenu() {
  if (!m_hMenu) return;
  DestroyMenuHandle(m_hMenu);
  m_hMenu = 0;
}

BOOL SMenu::ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) {
  auto items = Items();
  return items ? items->SetText(uPosition, uFlags, lpItemString) : FALSE;
}

BOOL SMenu::SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) {
  auto items = Items();
  return items ? items->SetUserData(uPosition, uFlags, ulUserData) : FALSE;
}

unsigned long SMenu::GetMenuUserData(UINT uPosition, UINT uFlags) {
  auto items = Items();
  return items ? items->GetUserData(uPosition, uFlags) : 0;
}

UINT SMenu::GetContextHelpId() const {
  auto items = Items();
  return items ? items->helpId : 0;
}

void SMenu::SetContextHelpId(UINT dwId) {
  auto items = Items(true);
  if (items) items->helpId = dwId;
}

unsigned long SMenu::GetSubMenu(int nPos) {
  auto items = Items();
  if (!items || nPos < 0 || (size_t)nPos >= items->items.size()) return 0;
  const auto& item = items->items[nPos];
  return (item.flags & MF_POPUP) && LookupMenu(item.id) ? item.id : 0;
}

int SMenu::GetMenuItemCount() const {
  auto items = Items();
  return items ? (int)items->items.size() : 0;
}

int SMenu::GetMenuStringA(UINT uPosition, UINT uFlags, char* buf, int nMax) const {
  auto items = Items();
  return items ? items->GetString(uPosition, uFlags, buf, nMax) : -1;
}

UINT SMenu::GetMenuState(UINT uPosition, UINT uFlags) const {
  auto items = Items();
  return items ? items->GetState(uPosition, uFlags) : (UINT)-1;
}

}  // namespace KUVO
