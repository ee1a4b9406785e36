// The framework's adapters: what the item views (IItemViews.h) ask for their items, and the
// observers through which an adapter tells its views that its data changed. Applications
// implement the adapters, the views implement the observers. Slot orders are binary contracts:
// append only.
#pragma once
#include "IWindow.h"

namespace KUVO {

// A tree item: the tree control's and the tree adapter's handle of one item; 0 is no item.
typedef ULONG_PTR HSTREEITEM;
// Reserved handles: the invisible root above the top-level items, and the insert positions
// "first child" and "last child".
constexpr HSTREEITEM STVI_ROOT = 0xFFFF0000ul;
constexpr HSTREEITEM STVI_FIRST = 0xFFFF0001ul;
constexpr HSTREEITEM STVI_LAST = 0xFFFF0002ul;

// Expand codes (ITreeCtrl::Expand, ITvAdapter::ExpandItem).
enum : UINT {
  TVC_COLLAPSE = 1,
  TVC_EXPAND = 2,
  TVC_TOGGLE = 3,
};

// The per-item user data slots of a tree adapter; slot 4 holds whether the item is expanded.
enum DATA_INDEX : int {
  DATA_INDEX_ITEM_HEIGHT = 0,
  DATA_INDEX_ITEM_WIDTH,
  DATA_INDEX_ITEM_OFFSET,
  DATA_INDEX_ITEM_USER,
  DATA_INDEX_ITEM_EXPANDED,
  DATA_INDEX_ITEM_VISIBLE,
  DATA_INDEX_ITEM_LAST,
};

// ---- list adapters ----

// Implemented by the list views: the adapter's data changed.
struct ILvDataSetObserver : public IObjRef {
  virtual void onDataSetChanged() = 0;
  // The items are no longer valid: views drop what they show.
  virtual void onDataSetInvalidated() = 0;
  virtual void onItemDataChanged(int iItem) = 0;
};

// The items of a list or tile view, by position.
struct ILvAdapter : public IObjRef {
  // An observer is kept with a reference until it is unregistered.
  virtual void registerDataSetObserver(ILvDataSetObserver* observer) = 0;
  virtual void unregisterDataSetObserver(ILvDataSetObserver* observer) = 0;
  virtual int getCount() = 0;
  // Fills the item panel `pItem` for the item at `position`; `xmlTemplate` is the view's item
  // template (its <template> element).
  virtual void getView(int position, IWindow* pItem, IXmlNode* xmlTemplate) = 0;
  virtual int getItemViewType(int position, DWORD dwState) = 0;
  virtual int getViewTypeCount() = 0;
  virtual void getViewDesiredSize(tagSIZE* ret, int position, IWindow* pItem, int wid, int hei) = 0;
  virtual BOOL isEmpty() = 0;
  virtual void getItemDesc(int position, IStringW* pDesc) = 0;
  virtual void InitByTemplate(IXmlNode* xmlTemplate) = 0;
  virtual HRESULT QueryInterface(REFGUID id, IObjRef** ppObj) = 0;
};

// The items of a multi-column list view: a list adapter that also names and sorts its columns.
struct IMcAdapter : public ILvAdapter {
  virtual void GetColumnName(int iCol, IStringW* pName) const = 0;
  virtual BOOL IsColumnVisible(int iCol) const = 0;
  // pFmts: the columns' sort flags (nCols of them); TRUE when the adapter sorted.
  virtual BOOL OnSort(int iCol, UINT* pFmts, int nCols) = 0;
  virtual void SetColumnsWidth(int* pColWid, int nCols) = 0;
};

// ---- tree adapters ----

// Implemented by the tree views.
struct ITvDataSetObserver : public IObjRef {
  // The children of the item changed.
  virtual void onBranchChanged(HSTREEITEM hBranch) = 0;
  virtual void onBranchInvalidated(HSTREEITEM hBranch, BOOL bInvalidParents, BOOL bInvalidChildren) = 0;
  virtual void onBranchExpandedChanged(HSTREEITEM hBranch, BOOL bExpandedOld, BOOL bExpandedNew) = 0;
  // The item (with its subtree) is about to go.
  virtual void onItemBeforeRemove(HSTREEITEM hItem) = 0;
};

// The items of a tree view: a tree of handles under STVI_ROOT, each with user data slots.
struct ITvAdapter : public IObjRef {
  virtual void registerDataSetObserver(ITvDataSetObserver* observer) = 0;
  virtual void unregisterDataSetObserver(ITvDataSetObserver* observer) = 0;
  virtual ULONG_PTR GetItemDataByIndex(HSTREEITEM hItem, DATA_INDEX idx) const = 0;
  virtual void SetItemDataByIndex(HSTREEITEM hItem, DATA_INDEX idx, ULONG_PTR data) = 0;
  virtual HSTREEITEM GetParentItem(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetFirstChildItem(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetLastChildItem(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetPrevSiblingItem(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetNextSiblingItem(HSTREEITEM hItem) const = 0;
  virtual BOOL HasChildren(HSTREEITEM hItem) const = 0;
  virtual BOOL IsItemVisible(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetFirstVisibleItem() const = 0;
  virtual HSTREEITEM GetLastVisibleItem() const = 0;
  virtual BOOL IsDecendentItem(HSTREEITEM hItem, HSTREEITEM hChild) const = 0;
  virtual HSTREEITEM GetPrevVisibleItem(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetNextVisibleItem(HSTREEITEM hItem) const = 0;
  virtual void ExpandItem(HSTREEITEM hItem, UINT uCode) = 0;
  virtual BOOL IsItemExpanded(HSTREEITEM hItem) const = 0;
  virtual void SetItemExpanded(HSTREEITEM hItem, BOOL bExpanded) = 0;
  virtual void getView(HSTREEITEM hItem, IWindow* pItem, IXmlNode* xmlTemplate) = 0;
  virtual int getViewType(HSTREEITEM hItem) const = 0;
  virtual int getViewTypeCount() const = 0;
  virtual void getViewDesiredSize(tagSIZE* ret, HSTREEITEM hItem, IWindow* pItem, int wid, int hei) = 0;
  virtual BOOL isViewWidthMatchParent() const = 0;
  virtual void InitByTemplate(IXmlNode* xmlTemplate) = 0;
  virtual HRESULT QueryInterface(REFGUID id, IObjRef** ppObj) = 0;
};

}  // namespace KUVO
