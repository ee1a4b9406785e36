// The framework's tree control: items it keeps itself, each with a text, two images (normal and
// selected), data, a check state and an expanded state. Handles of removed items are refused
// (the answer for no item). Slot orders are binary contracts: append only.
#pragma once
#include "IAdapter.h"
#include "IPanel.h"

namespace KUVO {

// Orders two children for SortChildren: negative, 0 or positive, given pointers to their handles.
typedef int (*FunTreeSortCallback)(void* pCtx, const void* phItem1, const void* phItem2);

// Check states (GetCheckState).
enum {
  STVICheckBox_UnChecked = 0,
  STVICheckBox_Checked = 1,
  STVICheckBox_PartChecked = 2,
};

struct ITreeCtrl : public IPanel {
  virtual HSTREEITEM InsertItemW(const wchar_t* pszItemText, int nImage, int nSelectedImage, long lParam,
                                 HSTREEITEM hParent, HSTREEITEM hInsertAfter) = 0;
  // hParent 0 or STVI_ROOT: a top-level item; hInsertAfter STVI_FIRST, STVI_LAST (or 0) or a
  // child of hParent. The new handle, 0 for a parent or place that names no item.
  virtual HSTREEITEM InsertItem(const char* pszItemText, int nImage, int nSelectedImage, long lParam,
                                HSTREEITEM hParent, HSTREEITEM hInsertAfter) = 0;
  // Removes the item with its subtree.
  virtual BOOL RemoveItem(HSTREEITEM hItem) = 0;
  virtual void RemoveAllItems() = 0;
  virtual HSTREEITEM GetRootItem() const = 0;
  virtual HSTREEITEM GetNextSiblingItem(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetPrevSiblingItem(HSTREEITEM hItem) const = 0;
  // The first (or last) child; of STVI_ROOT, the first (or last) top-level item.
  virtual HSTREEITEM GetChildItem(HSTREEITEM hItem, BOOL bFirst = TRUE) const = 0;
  // 0 for a top-level item.
  virtual HSTREEITEM GetParentItem(HSTREEITEM hItem) const = 0;
  virtual HSTREEITEM GetSelectedItem() const = 0;
  // The next item in depth-first order, expanded or not.
  virtual HSTREEITEM GetNextItem(HSTREEITEM hItem) const = 0;
  virtual void SortChildren(HSTREEITEM hItem, FunTreeSortCallback sortFunc, void* pCtx) = 0;
  // Raises EVT_TC_SELCHANGING (which may cancel) and EVT_TC_SELCHANGED; 0 clears the selection.
  virtual BOOL SelectItem(HSTREEITEM hItem, BOOL bEnsureVisible = TRUE) = 0;
  virtual BOOL GetItemTextW(HSTREEITEM hItem, IStringW* strText) const = 0;
  virtual BOOL GetItemText(HSTREEITEM hItem, IStringA* strText) const = 0;
  virtual BOOL SetItemTextW(HSTREEITEM hItem, const wchar_t* lpszItem) = 0;
  virtual BOOL SetItemText(HSTREEITEM hItem, const char* lpszItem) = 0;
  virtual BOOL GetItemImage(HSTREEITEM hItem, int* nImage, int* nSelectedImage) = 0;
  virtual BOOL SetItemImage(HSTREEITEM hItem, int nImage, int nSelectedImage) = 0;
  virtual long GetItemData(HSTREEITEM hItem) const = 0;
  virtual BOOL SetItemData(HSTREEITEM hItem, long lParam) = 0;
  virtual BOOL ItemHasChildren(HSTREEITEM hItem) const = 0;
  virtual int GetCheckState(HSTREEITEM hItem) const = 0;
  // Checks or unchecks the item with its subtree; its ancestors become checked, unchecked or
  // partly checked after their children. Raises EVT_TC_CHECKSTATE.
  virtual BOOL SetCheckState(HSTREEITEM hItem, BOOL bCheck) = 0;
  // TVC_COLLAPSE, TVC_EXPAND or TVC_TOGGLE; raises EVT_TC_EXPAND when the state changes.
  virtual BOOL Expand(HSTREEITEM hItem, UINT nCode = TVC_EXPAND) = 0;
  // Expands the item's ancestors and scrolls it into view.
  virtual BOOL EnsureVisible(HSTREEITEM hItem) = 0;
};

}  // namespace KUVO
