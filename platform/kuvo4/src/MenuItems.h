// The item list shared by the two menu classes and their popups.
#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kuvo4/IMenu.h"

namespace KUVO {
namespace internal {

struct MenuItem;
struct MenuItems;

// The item list of an MF_POPUP item's sub-menu, null when it has none (any more).
typedef std::shared_ptr<MenuItems> (*SubMenuOf)(const MenuItem& item);

struct MenuItem {
  UINT flags = 0;
  unsigned long id = 0;  // the command; for MF_POPUP items of SMenu, the sub-menu's handle
  std::string text;
  int icon = -1;
  _IconObj* hIcon = nullptr;  // kept, never read: nothing is drawn
  unsigned long userData = 0;
  std::shared_ptr<IMenuEx> subMenu;  // SMenuEx: the sub-menu of an MF_POPUP item (released at the end)
};

// Where an item is (or goes): its list and index.
struct MenuSpot {
  MenuItems* list = nullptr;
  int index = -1;
  explicit operator bool() const { return list != nullptr; }
  MenuItem& item() const;
};

// The items of one menu. Calls on a menu come from its UI thread.
struct MenuItems {
  // Sub-menus nest at most this deep, so a search or a template never recurses without end.
  static constexpr int kMaxDepth = 32;

  explicit MenuItems(SubMenuOf sub) : subOf(sub) {}

  std::vector<MenuItem> items;
  UINT helpId = 0;
  SubMenuOf subOf;
  unsigned long handle = 0;        // SMenu: the handle naming this list
  unsigned long parentHandle = 0;  // SMenu: the menu that holds this one as a popup, 0 if none

  std::shared_ptr<MenuItems> Sub(const MenuItem& item) const {
    return (item.flags & MF_POPUP) && subOf ? subOf(item) : nullptr;
  }

  // The item named by (uPosition, uFlags): by position in this list; by command in this list,
  // then depth-first in its sub-menus (popups and separators carry no command).
  MenuSpot Locate(UINT uPosition, UINT uFlags, int depth = 0) {
    if (uFlags & MF_BYPOSITION) return uPosition < items.size() ? MenuSpot{this, (int)uPosition} : MenuSpot{};
    for (size_t i = 0; i < items.size(); ++i)
      if (!(items[i].flags & (MF_POPUP | MF_SEPARATOR)) && items[i].id == uPosition) return MenuSpot{this, (int)i};
    if (depth >= kMaxDepth) return MenuSpot{};
    for (const MenuItem& item : items) {
      std::shared_ptr<MenuItems> sub = Sub(item);  // the sub-menu's owner keeps it past this call
      if (!sub) continue;
      MenuSpot found = sub->Locate(uPosition, uFlags, depth + 1);
      if (found) return found;
    }
    return MenuSpot{};
  }

  // Where a new item goes: before the named item; by position, past the end appends.
  MenuSpot Where(UINT uPosition, UINT uFlags) {
    if (uFlags & MF_BYPOSITION) return MenuSpot{this, (int)std::min<size_t>(uPosition, items.size())};
    return Locate(uPosition, uFlags);
  }

  static MenuItem& InsertAt(const MenuSpot& at, MenuItem&& item) {
    auto& list = at.list->items;
    return *list.insert(list.begin() + at.index, std::move(item));
  }

  // The item to insert: the flags without addressing, no text for a separator.
  static MenuItem NewItem(UINT uFlags, unsigned long id, const char* text, int icon, _IconObj* hIcon) {
    MenuItem item;
    item.flags = uFlags & ~MF_BYPOSITION;
    item.id = id;
    if (text && !(item.flags & MF_SEPARATOR)) item.text = text;
    item.icon = icon;
    item.hIcon = hIcon;
    return item;
  }

  // The previous check state (MF_CHECKED or MF_UNCHECKED), -1 when there is no such item.
  BOOL Check(UINT uIdCheckItem, UINT uCheck) {
    MenuSpot at = Locate(uIdCheckItem, uCheck);
    if (!at) return -1;
    MenuItem& item = at.item();
    UINT prev = item.flags & MF_CHECKED;
    if (uCheck & MF_CHECKED)
      item.flags |= MF_CHECKED;
    else
      item.flags &= ~MF_CHECKED;
    return (BOOL)prev;
  }

  // Checks idCheck and unchecks the rest of idFirst..idLast; the three must be in one list.
  BOOL CheckRadio(UINT idFirst, UINT idLast, UINT idCheck, UINT uFlags) {
    MenuSpot first = Locate(idFirst, uFlags), last = Locate(idLast, uFlags), check = Locate(idCheck, uFlags);
    if (!first || !last || !check || first.list != last.list || first.list != check.list) return FALSE;
    int lo = std::min(first.index, last.index), hi = std::max(first.index, last.index);
    if (check.index < lo || check.index > hi) return FALSE;
    auto& list = first.list->items;
    for (int i = lo; i <= hi; ++i) {
      if (list[i].flags & MF_SEPARATOR) continue;
      if (i == check.index)
        list[i].flags |= MF_CHECKED;
      else
        list[i].flags &= ~MF_CHECKED;
    }
    return TRUE;
  }

  // The item's text into buf (NUL-terminated, cut to nMax - 1); its full length, -1 when absent.
  int GetString(UINT uPosition, UINT uFlags, char* buf, int nMax) {
    MenuSpot at = Locate(uPosition, uFlags);
    if (!at) return -1;
    const std::string& t = at.item().text;
    if (buf && nMax > 0) {
      size_t n = std::min(t.size(), (size_t)nMax - 1);
      memcpy(buf, t.data(), n);
      buf[n] = 0;
    }
    return (int)t.size();
  }

  UINT GetItemID(int nPos) const {
    if (nPos < 0 || (size_t)nPos >= items.size() || (items[nPos].flags & (MF_POPUP | MF_SEPARATOR))) return (UINT)-1;
    return (UINT)items[nPos].id;
  }

  UINT GetState(UINT uPosition, UINT uFlags) {
    MenuSpot at = Locate(uPosition, uFlags);
    return at ? at.item().flags : (UINT)-1;
  }

  BOOL SetText(UINT uPosition, UINT uFlags, const char* text) {
    MenuSpot at = Locate(uPosition, uFlags);
    if (!at) return FALSE;
    at.item().text = text ? text : "";
    return TRUE;
  }

  BOOL SetUserData(UINT uPosition, UINT uFlags, unsigned long data) {
    MenuSpot at = Locate(uPosition, uFlags);
    if (!at) return FALSE;
    at.item().userData = data;
    return TRUE;
  }

  unsigned long GetUserData(UINT uPosition, UINT uFlags) {
    MenuSpot at = Locate(uPosition, uFlags);
    return at ? at.item().userData : 0;
  }

  // Takes the item out; false when there is none.
  bool Remove(UINT uPosition, UINT uFlags, MenuItem* removed) {
    MenuSpot at = Locate(uPosition, uFlags);
    if (!at) return false;
    auto& list = at.list->items;
    *removed = std::move(list[at.index]);
    list.erase(list.begin() + at.index);
    return true;
  }
};

inline MenuItem& MenuSpot::item() const { return list->items[index]; }

}  // namespace internal
}  // namespace KUVO
