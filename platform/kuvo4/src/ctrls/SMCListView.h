// The multi-column list view ("mclistview"): the rows of a multi-column adapter under a header
// control (a child of class "header", "headerHeight" pixels high, 20 by default) and the view's
// columns. Attributes: "itemHeight" (20), "headerHeight".
//
// The adapter names the columns and says which show (asked when it is set, when its data change
// and when columns come or go; the widths go back to it then). A click on a shown column's header
// asks the adapter to sort by it: the column's sort arrow turns (up first), the others' clear, and
// the formats are kept when the adapter sorted.
#pragma once
#include <string>
#include <vector>

#include "SItemLocators.h"
#include "TListView.h"

namespace KUVO {

class SMCListView : public TListView<IMcListView, IMcAdapter, IListViewItemLocator> {
 public:
  SMCListView() : TListView(new SListViewItemLocator(20)) {}

  IHeaderCtrl* GetIHeaderCtrl() const override;
  int InsertColumn(int nIndex, const char* pszText, int nWidth, UINT fmt, long lParam, BOOL bDpiAware,
                   float fWeight) override;
  void DeleteColumn(int iCol) override;
  int GetColumnCount() const override { return (int)m_columns.size(); }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  void OnInitFinished(IXmlNode* pXmlNode) override;

  // A click on the header item of column `iCol`.
  void OnColumnClick(int iCol);

 protected:
  int ContentTop() const override { return m_nHeaderHeight; }
  void OnAdapterData() override;

 private:
  struct Column {
    std::string text;
    int width;
    UINT fmt;
    long data;
    BOOL dpiAware;
    float weight;
    bool visible = true;
  };
  std::vector<Column> m_columns;
  int m_nHeaderHeight = 20;
  // The header child, by handle: a script may end it.
  SWindow* Header() const;
  SWND m_swndHeader = 0;
};

}  // namespace KUVO
