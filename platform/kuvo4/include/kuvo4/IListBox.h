// The framework's list box and combo boxes (an edit field over a drop-down list: a list box for
// the combo box, a list view for the combo view). Indexes count from 0; -1 is "no item". Slot
// orders are binary contracts: append only.
#pragma once
#include "IPanel.h"

namespace KUVO {

struct IListView;

struct IListBox : public IPanel {
  virtual int GetCount() const = 0;
  virtual int GetCurSel() const = 0;
  // -1 clears the selection. With bNotifyChange, EVT_LB_SELCHANGING (which may cancel) and
  // EVT_LB_SELCHANGED are raised. FALSE for an index that names no item.
  virtual BOOL SetCurSel(int nIndex, BOOL bNotifyChange = FALSE) = 0;
  virtual int GetTopIndex() const = 0;
  virtual BOOL SetTopIndex(int nIndex) = 0;
  virtual int GetItemHeight() const = 0;
  virtual void SetItemHeight(int nItemHeight) = 0;
  virtual long GetItemData(int nIndex) const = 0;
  virtual BOOL SetItemData(int nIndex, long lParam) = 0;
  // The item's text into `str` (left as it is for an index that names no item).
  virtual BOOL GetIText(int nIndex, BOOL bRawText, IStringA* str) const = 0;
  virtual void DeleteAll() = 0;
  virtual BOOL DeleteString(int nIndex) = 0;
  // The new item's index.
  virtual int AddString(const char* lpszItem, int nImage = -1, long lParam = 0) = 0;
  // nIndex -1 (or beyond the end) appends.
  virtual int InsertString(int nIndex, const char* lpszItem, int nImage = -1, long lParam = 0) = 0;
  virtual void EnsureVisible(int nIndex) = 0;
  // The first item after nFindAfter whose text begins with the text, ignoring case; -1 when none.
  virtual int FindString(int nFindAfter, const char* pszItem) const = 0;
  virtual BOOL SetItemImage(int nIndex, int iImage) = 0;
  virtual int GetItemImage(int nIndex) = 0;
};

struct IComboBase : public ICtrl {
  virtual int GetCurSel() const = 0;
  virtual int GetCount() const = 0;
  // Raises EVT_CB_SELCHANGE when the selection changes.
  virtual BOOL SetCurSel(int iSel) = 0;
  virtual BOOL GetItemTextW(int iItem, BOOL bRawText, IStringW* str) const = 0;
  virtual BOOL GetItemText(int iItem, BOOL bRawText, IStringA* str) const = 0;
  virtual int FindStringW(const wchar_t* pszFind, int nAfter = -1, BOOL bPartMatch = TRUE) = 0;
  virtual int FindString(const char* pszFind, int nAfter = -1, BOOL bPartMatch = TRUE) = 0;
  // Raises EVT_CB_DROPDOWN.
  virtual void DropDown() = 0;
  // Raises EVT_CB_BEFORE_CLOSEUP, whose bCloseBlock keeps the list open.
  virtual void CloseUp() = 0;
  virtual BOOL IsDropdown() const = 0;
  // A drop-down combo has no edit field: its text is the selected item's.
  virtual void SetDropdown(BOOL bDropdown) = 0;
};

struct IComboBox : public IComboBase {
  virtual long GetItemData(UINT iItem) const = 0;
  virtual BOOL SetItemData(UINT iItem, long lParam) = 0;
  virtual int InsertItemW(int iPos, const wchar_t* pszText, int iIcon, long lParam) = 0;
  virtual int InsertItem(int iPos, const char* pszText, int iIcon, long lParam) = 0;
  virtual BOOL DeleteString(int iItem) = 0;
  virtual void ResetContent() = 0;
  virtual IListBox* GetListBox() = 0;
};

struct IComboView : public IComboBase {
  virtual IListView* GetListView() = 0;
};

}  // namespace KUVO
