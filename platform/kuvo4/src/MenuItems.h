// The item list shared by the two menu classes.
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kuvo4/IMenu.h"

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

  // The item named by (uPosition, uFlags), or nullptr.
  MenuItem* Item(UINT uPosition, UINT uFlags) {
    int i = Find(uPosition, uFlags);
    return i < 0 ? nullptr : &items[i];
  }

  BOOL SetText(UINT uPosition, UINT uFlags, const char* text) {
    MenuItem* item = Item(uPosition, uFlags);
    if (!item) return FALSE;
    item->text = text ? text : "";
    return TRUE;
  }

  BOOL SetUserData(UINT uPosition, UINT uFlags, unsigned long data) {
    MenuItem* item = Item(uPosition, uFlags);
    if (!item) return FALSE;
    item->userData = data;
    return TRUE;
  }

  unsigned long GetUserData(UINT uPosition, UINT uFlags) {
    MenuItem* item = Item(uPosition, uFlags);
    return item ? item->userData : 0;
  }

  // Takes the item out; false when there is none.
  bool Remove(UINT uPosition, UINT uFlags, MenuItem* removed) {
    int i = Find(uPosition, uFlags);
    if (i < 0) return false;
    *removed = items[i];
    items.erase(items.begin() + i);
    return true;
  }
};

}  // namespace internal

}  // namespace KUVO
