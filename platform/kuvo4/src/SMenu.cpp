#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kuvo4/SWindows.h"

namespace KUVO {
namespace internal {

struct MenuItem {
  UINT flags;
  unsigned long id;  // the sub-menu's handle for MF_POPUP items
  std::string text;
  int icon;
  _IconObj* hIcon;
  unsigned long userData;
};

// The items of one menu. Calls on one menu come from its UI thread; the lock only guards the
// handle table shared by all menus.
struct MenuItems {
  std::vector<MenuItem> items;
  UINT helpId = 0;

  // Index of the item named by (uPosition, uFlags), or -1.
  int Find(UINT uPosition, UINT uFlags) const {
    if (uFlags & MF_BYPOSITION) return uPosition < items.size() ? (int)uPosition : -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (!(items[i].flags & MF_POPUP) && items[i].id == uPosition) return (int)i;
    return -1;
  }

  BOOL Insert(UINT uPosition, UINT uFlags, unsigned long id, const char* text, int icon, _IconObj* hIcon) {
    size_t at;
    if (uFlags & MF_BYPOSITION) {
      at = std::min<size_t>(uPosition, items.size());  // past the end (or -1) appends
    } else {
      int i = Find(uPosition, uFlags);
      if (i < 0) return FALSE;
      at = (size_t)i;
    }
    UINT kept = uFlags & ~MF_BYPOSITION;
    items.insert(items.begin() + at, MenuItem{kept, id, (text && !(kept & MF_SEPARATOR)) ? text : "", icon, hIcon, 0});
    return TRUE;
  }

  BOOL Check(UINT uIdCheckItem, UINT uCheck) {
    int i = Find(uIdCheckItem, uCheck);
    if (i < 0) return -1;
    UINT prev = items[i].flags & MF_CHECKED;
    if (uCheck & MF_CHECKED)
      items[i].flags |= MF_CHECKED;
    else
      items[i].flags &= ~MF_CHECKED;
    return (BOOL)prev;
  }

  BOOL CheckRadio(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) {
    int first = Find(idFirst, uFlags), last = Find(idLast, uFlags), check = Find(idCheck, uFlags);
    if (first < 0 || last < 0 || check < 0) return FALSE;
    if (first > last) std::swap(first, last);
    if (check < first || check > last) return FALSE;
    for (int i = first; i <= last; ++i) {
      if (items[i].flags & MF_SEPARATOR) continue;
      if (i == check)
        items[i].flags |= MF_CHECKED;
      else
        items[i].flags &= ~MF_CHECKED;
    }
    return TRUE;
  }

  int GetString(UINT uPosition, UINT uFlags, char* buf, int nMax) const {
    int i = Find(uPosition, uFlags);
    if (i < 0) return -1;
    const std::string& t = items[i].text;
    if (buf && nMax > 0) {
      size_t n = std::min(t.size(), (size_t)nMax - 1);
      memcpy(buf, t.data(), n);
      buf[n] = 0;
    }
    return (int)t.size();
  }

  UINT GetState(UINT uPosition, UINT uFlags) const {
    int i = Find(uPosition, uFlags);
    return i < 0 ? (UINT)-1 : items[i].flags;
  }
};

}  // namespace internal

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
  if (!items) return FALSE;
  int i = items->Find(uPosition, uFlags);
  if (i < 0) return FALSE;
  internal::MenuItem gone = items->items[i];
  items->items.erase(items->items.begin() + i);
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
  int i = items ? items->Find(uPosition, uFlags) : -1;
  if (i < 0) return FALSE;
  items->items[i].text = lpItemString ? lpItemString : "";
  return TRUE;
}

BOOL SMenu::SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) {
  auto items = Items();
  int i = items ? items->Find(uPosition, uFlags) : -1;
  if (i < 0) return FALSE;
  items->items[i].userData = ulUserData;
  return TRUE;
}

unsigned long SMenu::GetMenuUserData(UINT uPosition, UINT uFlags) {
  auto items = Items();
  int i = items ? items->Find(uPosition, uFlags) : -1;
  return i < 0 ? 0 : items->items[i].userData;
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

SMenuEx::SMenuEx() : m_items(new MenuItems()) {}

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
  int i = m_items->Find(uPosition, uFlags);
  if (i < 0) return FALSE;
  m_items->items.erase(m_items->items.begin() + i);
  return TRUE;
}

UINT SMenuEx::TrackPopupMenu(UINT, int, int, unsigned long, int) { return 0; }

void SMenuEx::DestroyMenu() {
  m_items->items.clear();
  m_items->helpId = 0;
}

BOOL SMenuEx::ModifyMenuString(UINT uPosition, UINT uFlags, const char* lpItemString) {
  int i = m_items->Find(uPosition, uFlags);
  if (i < 0) return FALSE;
  m_items->items[i].text = lpItemString ? lpItemString : "";
  return TRUE;
}

BOOL SMenuEx::SetMenuUserData(UINT uPosition, UINT uFlags, unsigned long ulUserData) {
  int i = m_items->Find(uPosition, uFlags);
  if (i < 0) return FALSE;
  m_items->items[i].userData = ulUserData;
  return TRUE;
}

unsigned long SMenuEx::GetMenuUserData(UINT uPosition, UINT uFlags) {
  int i = m_items->Find(uPosition, uFlags);
  return i < 0 ? 0 : m_items->items[i].userData;
}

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
