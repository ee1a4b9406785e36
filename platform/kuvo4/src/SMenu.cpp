// The menu over a menu handle: the handle names an item list in a process-wide table, so every
// SMenu attached to it sees the same items.
#include "kuvo4/SMenu.h"

#include <mutex>
#include <unordered_map>

#include "MenuItems.h"
#include "MenuTemplate.h"
#include "PopupMenu.h"
#include "kuvo4/ISkinObj.h"
#include "kuvo4/SObjectImpl.h"

namespace KUVO {
namespace {

using internal::MenuItem;
using internal::MenuItems;
using internal::MenuSpot;

// Menu handles: each names a live item list until it is destroyed.
std::mutex& MenuLock() {
  // Allocated and never deleted, so the lock and the table stay usable by code that runs during
  // static destruction.
  static auto* m = new std::mutex();
  return *m;
}
std::unordered_map<unsigned long, std::shared_ptr<MenuItems>>& MenuTable() {
  static auto* t = new std::unordered_map<unsigned long, std::shared_ptr<MenuItems>>();
  return *t;
}

// Handle 0 never names a menu, as handles start at 0x10000. The shared pointer returned keeps the
// list alive after the lock is dropped, even if the handle is destroyed meanwhile.
std::shared_ptr<MenuItems> LookupMenu(unsigned long h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> guard(MenuLock());
  auto it = MenuTable().find(h);
  return it == MenuTable().end() ? nullptr : it->second;
}

// The resolver each item list is built with: a popup item's id is its sub-menu's handle.
std::shared_ptr<MenuItems> SubMenuByHandle(const MenuItem& item) { return LookupMenu(item.id); }

// Handles only count up, under the lock, and are never reused; parent 0 marks a menu that no other
// menu holds.
unsigned long NewMenuHandle(unsigned long parent = 0) {
  static unsigned long next = 0x10000;
  auto items = std::make_shared<MenuItems>(&SubMenuByHandle);
  std::lock_guard<std::mutex> guard(MenuLock());
  unsigned long h = next++;
  items->handle = h;
  items->parentHandle = parent;
  MenuTable()[h] = items;
  return h;
}

// Frees the handle and, as a menu owns its popups, those of its sub-menus.
void DestroyMenuHandle(unsigned long h) {
  // A work list rather than recursion, and a handle already gone is skipped. Example: A holds
  // popup B and B holds popup C; A is erased and pushes B, B is erased and pushes C, C pushes
  // nothing.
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

// True when `h` is `menu` or one of the menus that hold it, directly or further up.
bool IsSelfOrAncestor(unsigned long h, unsigned long menu) {
  // Climbs parent links upward from menu. Example: h 5 and menu 7 whose parent is 5; step 0
  // compares 7 and moves to 5, step 1 returns true.
  for (int depth = 0; menu && depth <= MenuItems::kMaxDepth; ++depth) {
    if (menu == h) return true;
    std::shared_ptr<MenuItems> items = LookupMenu(menu);
    menu = items ? items->parentHandle : 0;
  }
  return menu != 0;  // a chain that long is refused as if it looped
}

}  // namespace

SMenu::SMenu(unsigned long hMenu) : m_hMenu(0), m_bAttached(false), m_pIconSkin(nullptr) {
  if (hMenu) Attach(hMenu);
}

// Only a menu this object made itself and no other menu holds is destroyed here; an attached
// handle is left alone, and a held sub-menu is freed when its parent is destroyed.
SMenu::~SMenu() {
  if (m_hMenu && !m_bAttached) {
    std::shared_ptr<MenuItems> items = LookupMenu(m_hMenu);
    if (items && !items->parentHandle) DestroyMenuHandle(m_hMenu);
  }
  if (m_pIconSkin) m_pIconSkin->Release();
}

// Writers pass create to get a handle on first use; the const overload never makes one.
std::shared_ptr<MenuItems> SMenu::Items(bool create) {
  if (!m_hMenu && create) {
    m_hMenu = NewMenuHandle();
    m_bAttached = false;
  }
  return LookupMenu(m_hMenu);
}

std::shared_ptr<MenuItems> SMenu::Items() const { return LookupMenu(m_hMenu); }

// Fails when this object already has a handle or hMenu is not live; an attached handle outlives
// this object.
BOOL SMenu::Attach(unsigned long hMenu) {
  if (m_hMenu || !LookupMenu(hMenu)) return FALSE;
  m_hMenu = hMenu;
  m_bAttached = true;
  return TRUE;
}

unsigned long SMenu::Detach() {
  unsigned long h = m_hMenu;
  m_hMenu = 0;
  m_bAttached = false;
  return h;
}

unsigned long SMenu::GetHMenu() const { return m_hMenu; }

BOOL SMenu::LoadMenuW(const wchar_t* resId) {
  if (!resId) return FALSE;
  return LoadMenu(detail::ToUtf8(resId).c_str());
}

BOOL SMenu::LoadMenu(const char* resId) {
  if (m_hMenu) return FALSE;
  IXmlDoc* doc = internal::LoadMenuDoc(resId);
  if (!doc) return FALSE;
  BOOL ok = LoadMenu2(doc->Root());
  doc->Release();
  return ok;
}

BOOL SMenu::LoadMenu2(IXmlNode* xmlMenu) {
  // A template makes a new menu: one that has its handle already keeps it.
  if (m_hMenu) return FALSE;
  IXmlNode* menu = internal::MenuElement(xmlMenu);
  if (!menu) return FALSE;
  // The handle is made first so the template fills the table's list. Each popup gets a child
  // handle whose parent is the list it is read into, and a failed read frees the whole tree.
  unsigned long h = NewMenuHandle();
  bool ok = internal::ReadMenuTemplate(menu, *LookupMenu(h), [](MenuItems& parent, MenuItem& popup) {
    popup.id = NewMenuHandle(parent.handle);
    return LookupMenu(popup.id);
  });
  if (!ok) {
    DestroyMenuHandle(h);
    return FALSE;
  }
  m_hMenu = h;
  m_bAttached = false;
  return TRUE;
}

// AddRef before Release, so passing the skin already held does not free it.
void SMenu::SetIconSkin(ISkinObj* icons) {
  if (icons) icons->AddRef();
  if (m_pIconSkin) m_pIconSkin->Release();
  m_pIconSkin = icons;
}

BOOL SMenu::InsertMenu(UINT uPosition, UINT uFlags, unsigned long nIDNewItem, const char* strText, int iIcon,
                       _IconObj* hIcon) {
  std::shared_ptr<MenuItems> sub;
  if (uFlags & MF_POPUP) {
    // A popup item takes a live menu that no other menu holds yet.
    sub = LookupMenu(nIDNewItem);
    // A sub-menu already held elsewhere is refused, so each sub-menu has one parent.
    if (!sub || sub->parentHandle) return FALSE;
  }
  auto items = Items(true);
  if (!items) return FALSE;
  // The spot names the list the item goes into (at.list), and the cycle check below uses that
  // list's handle rather than this menu's.
  MenuSpot at = items->Where(uPosition, uFlags);
  if (!at) return FALSE;
  // No menu inside itself: the sub-menu may not be the list it goes into, nor hold it.
  if (sub && IsSelfOrAncestor(nIDNewItem, at.list->handle)) return FALSE;
  MenuItems::InsertAt(at, MenuItems::NewItem(uFlags, nIDNewItem, strText, iIcon, hIcon));
  // Set only after every check has passed, so a refused insert leaves the sub-menu without a
  // parent.
  if (sub) sub->parentHandle = at.list->handle;
  return TRUE;
}

BOOL SMenu::AppendMenu(UINT uFlags, unsigned long uIDNewItem, const char* lpNewItem, int iIcon, _IconObj* hIcon) {
  return InsertMenu((UINT)-1, uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem, iIcon, hIcon);
}

BOOL SMenu::CheckMenuItem(UINT uIdCheckItem, UINT uCheck) {
  auto items = Items();
  // With no menu this returns -1 rather than FALSE.
  return items ? items->Check(uIdCheckItem, uCheck) : -1;
}

BOOL SMenu::CheckMenuRadioItem(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) {
  auto items = Items();
  return items ? items->CheckRadio(idFirst, idLast, idCheck, uFlags) : FALSE;
}

BOOL SMenu::DeleteMenu(UINT uPosition, UINT uFlags) {
  auto items = Items();
  MenuItem gone;
  if (!items || !items->Remove(uPosition, uFlags, &gone)) return FALSE;
  // Deleting a popup item also destroys its sub-menu and everything under it.
  if (gone.flags & MF_POPUP) DestroyMenuHandle(gone.id);
  return TRUE;
}

UINT SMenu::TrackPopupMenu(UINT uFlags, int x, int y, unsigned long hWnd, const tagRECT* prcRect, int nScale) {
  auto items = Items();
  if (!items) return 0;
  AddRef();  // a script may let the menu go while it shows
  // The local shared pointer keeps the item list alive for the whole popup, even if the handle is
  // destroyed while it shows.
  UINT command = internal::RunPopupMenu(internal::MenuKind::kMenu, items, uFlags, x, y, (HWND)hWnd, prcRect, nScale);
  Release();  // may end this menu: nothing after it
  return command;
}

// Destroys even an attached handle, with its sub-menus; every other SMenu on that handle then
// finds no items.
void SMenu::DestroyMenu() {
  if (!m_hMenu) return;
  DestroyMenuHandle(m_hMenu);
  m_hMenu = 0;
  m_bAttached = false;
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
  // When there is no menu yet, one is made to hold the id.
  auto items = Items(true);
  if (items) items->helpId = dwId;
}

unsigned long SMenu::GetSubMenu(int nPos) {
  auto items = Items();
  if (!items || nPos < 0 || (size_t)nPos >= items->items.size()) return 0;
  const auto& item = items->items[nPos];
  // Gives 0 when nPos is out of range, the item is not a popup, or its sub-menu is no longer live.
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

UINT SMenu::GetMenuItemID(int nPos) const {
  auto items = Items();
  return items ? items->GetItemID(nPos) : (UINT)-1;
}

BOOL EndMenu() { return internal::EndRunningPopup(false) ? TRUE : FALSE; }

HWND GetPopupMenuWindow() { return internal::RunningPopupWindow(); }

}  // namespace KUVO
