// The framework's tab control and its pages. Slot orders are binary contracts: append only.
#pragma once
#include "ICtrls.h"

namespace KUVO {

// One page of a tab control: a window with a title and an icon for its tab.
struct ITabPage : public ICtrl {
  // UTF-8; NULL while the page has no title.
  virtual const char* GetTitle() const = 0;
  virtual void SetTitle(const char* lpszTitle) = 0;
  // -1: no icon.
  virtual int GetIconIndex() const = 0;
  virtual void SetIconIndex(int iIcon) = 0;
};

// Pages under a row of tabs; only the selected page is visible.
struct ITabCtrl : public ICtrl {
  // -1 while no page is selected.
  virtual int GetCurSel() const = 0;
  // Raises the cancellable "changing" event, then "changed"; FALSE for an index that names no
  // page or a change that a handler cancelled.
  virtual int SetCurSel(int nIndex) = 0;
  virtual int SetItemTitle(int nIndex, const char* lpszTitle) = 0;
  // A new page before page nIndex (at the end for an index that names no page); its index, -1 on
  // failure.
  virtual int InsertItem(const wchar_t* lpszTitle, int nIndex = -1) = 0;
  virtual int GetItemCount() const = 0;
  virtual IWindow* GetPage(int nIndex) = 0;
  // Ends page nIndex; when it was the selected page, page nSelPage of those left is selected.
  virtual int RemoveItem(int nIndex, int nSelPage = 0) = 0;
  virtual void RemoveAllItems() = 0;
  // The index of the first page whose title (bTitle non-zero) or window name is the text; -1 when
  // none is.
  virtual int GetPageIndex(const char* pszName, int bTitle) = 0;
};

}  // namespace KUVO
