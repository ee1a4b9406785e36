// The framework's item views: list, multi-column list, tile and tree views. A view asks its
// adapter (IAdapter.h) for its items and shows each in an item panel (IItemPanel) filled by the
// adapter; an item locator places the items. Only the items in the view's client area have
// panels. Slot orders are binary contracts: append only.
#pragma once
#include "IAdapter.h"
#include "IPanel.h"

namespace KUVO {

struct IHeaderCtrl;

// ---- item locators: where the items of a view are ----
// Locators place items in the view's content (0, 0 is the top-left of the first item); the view
// gives them the item count. A locator may serve several views.

// Rows of one height, top to bottom.
struct IListViewItemLocator : public IObjRef {
  virtual int GetItemHeight() const = 0;
  virtual void SetItemHeight(int nHeight) = 0;
  virtual int GetTotalHeight(int nItems) const = 0;
  virtual int Item2Position(int iItem) const = 0;
  // The row at a position, -1 past the last of nItems.
  virtual int Position2Item(int position, int nItems) const = 0;
  virtual int GetScrollLineSize() const = 0;
};

// Tiles of one size in rows as wide as the view.
struct ITileViewItemLocator : public IObjRef {
  virtual void SetTileViewWidth(int width) = 0;
  virtual void SetTileSize(int cx, int cy) = 0;
  virtual int GetItemLineHeight() const = 0;
  virtual int GetCountInRow() const = 0;
  virtual tagRECT GetItemRect(int iItem) const = 0;
  virtual int GetTotalHeight(int nItems) const = 0;
  // The first item of the row at a position, -1 past the last of nItems.
  virtual int Position2Item(int position, int nItems) const = 0;
  virtual int GetScrollLineSize() const = 0;
};

// Rows of one height for the visible items of a tree, indented by depth.
struct ITreeViewItemLocator : public IObjRef {
  virtual int GetItemHeight() const = 0;
  virtual void SetItemHeight(int nHeight) = 0;
  virtual int GetIndent() const = 0;
  virtual void SetIndent(int nIndent) = 0;
  virtual int GetScrollLineSize() const = 0;
};

// ---- the views ----
// SetAdapter: the view keeps a reference of the adapter and registers as its observer, so that
// a change of data shows at once; 0 shows nothing. Selections raise a "changing" event (which
// may cancel) and a "changed" event when bNotify is set (and on clicks). HitTest answers the
// item panel under a point of the host, NULL when none.

// The slots every view has after those of IPanel, in this order: each view with its own kind of
// adapter and locator, and its items named by position (-1 for none) or, in a tree, by handle
// (0 for none).
template <class Adapter, class Locator, class Item>
struct IItemViewOf : public IPanel {
  virtual BOOL SetAdapter(Adapter* adapter) = 0;
  virtual Adapter* GetAdapter() const = 0;
  virtual void SetItemLocator(Locator* locator) = 0;
  virtual Locator* GetItemLocator() const = 0;
  virtual void EnsureVisible(Item item) = 0;
  // -1 (a tree: 0) clears.
  virtual void SetSel(Item item, BOOL bNotify = FALSE) = 0;
  virtual Item GetSel() const = 0;
  virtual IItemPanel* HitTest(const tagPOINT* pt) const = 0;
};

// EVT_LV_SELCHANGING / EVT_LV_SELCHANGED.
struct IListView : public IItemViewOf<ILvAdapter, IListViewItemLocator, int> {};

// EVT_LC_SELCHANGING / EVT_LC_SELCHANGED.
struct IMcListView : public IItemViewOf<IMcAdapter, IListViewItemLocator, int> {
  // The header control above the rows (NULL while the framework has no header control).
  virtual IHeaderCtrl* GetIHeaderCtrl() const = 0;
  // nIndex -1 (or beyond the end) appends; the new column's index.
  virtual int InsertColumn(int nIndex, const char* pszText, int nWidth, UINT fmt, long lParam, BOOL bDpiAware = TRUE,
                           float fWeight = 0.0f) = 0;
  virtual void DeleteColumn(int iCol) = 0;
  virtual int GetColumnCount() const = 0;
};

// EVT_LV_SELCHANGING / EVT_LV_SELCHANGED.
struct ITileView : public IItemViewOf<ILvAdapter, ITileViewItemLocator, int> {};

// EVT_TV_SELCHANGING / EVT_TV_SELCHANGED. EnsureVisible expands the item's ancestors and scrolls
// it into view.
struct ITreeView : public IItemViewOf<ITvAdapter, ITreeViewItemLocator, HSTREEITEM> {};

}  // namespace KUVO
