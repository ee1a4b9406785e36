// The list box ("listbox"): items of text, an image index and data, one row each; a click
// selects the row under it, a double click raises EVT_LB_DBCLICK, and the up and down keys move
// the selection of the focused list. Attributes: "itemHeight" (20), "curSel"; the layout may list
// the items: <items><item text="..." icon="1" data="7"/></items>.
#pragma once
#include <string>
#include <vector>

#include "TPanel.h"

namespace KUVO {

class SListBox : public TPanel<IListBox> {
 public:
  int GetCount() const override { return (int)m_items.size(); }
  int GetCurSel() const override { return m_iSel; }
  BOOL SetCurSel(int nIndex, BOOL bNotifyChange = FALSE) override;
  int GetTopIndex() const override;
  BOOL SetTopIndex(int nIndex) override;
  int GetItemHeight() const override { return m_nItemHeight; }
  void SetItemHeight(int nItemHeight) override;
  long GetItemData(int nIndex) const override;
  BOOL SetItemData(int nIndex, long lParam) override;
  BOOL GetIText(int nIndex, BOOL bRawText, IStringA* str) const override;
  void DeleteAll() override;
  BOOL DeleteString(int nIndex) override;
  int AddString(const char* lpszItem, int nImage = -1, long lParam = 0) override;
  int InsertString(int nIndex, const char* lpszItem, int nImage = -1, long lParam = 0) override;
  void EnsureVisible(int nIndex) override;
  int FindString(int nFindAfter, const char* pszItem) const override;
  BOOL SetItemImage(int nIndex, int iImage) override;
  int GetItemImage(int nIndex) override;

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  void OnInitFinished(IXmlNode* pXmlNode) override;
  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;
  void UpdateChildrenPosition() override;
  BOOL IsFocusable() const override { return TRUE; }

 protected:
  int GetScrollLineSize(BOOL) const override { return m_nItemHeight; }

 private:
  struct Item {
    std::string text;
    int image;
    long data;
  };
  bool Valid(int nIndex) const { return nIndex >= 0 && nIndex < (int)m_items.size(); }
  // The row under a point of the host, -1 when none.
  int ItemFromPoint(POINT pt) const;
  // The scroll range after the items.
  void UpdateExtent();

  std::vector<Item> m_items;
  int m_iSel = -1;
  int m_nItemHeight = 20;
};

}  // namespace KUVO
