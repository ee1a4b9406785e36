// The multi-column list view ("mclistview"): the rows of a multi-column adapter under a header
// control (a child of class "header", "headerHeight" pixels high, 20 by default) and the view's
// columns. Attributes: "itemHeight" (20), "headerHeight".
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

  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) override;
  void OnInitFinished(IXmlNode* pXmlNode) override;

 protected:
  int ContentTop() const override { return m_nHeaderHeight; }

 private:
  struct Column {
    std::string text;
    int width;
    UINT fmt;
    long data;
    BOOL dpiAware;
    float weight;
  };
  std::vector<Column> m_columns;
  int m_nHeaderHeight = 20;
  // The header child, by handle: a script may end it.
  SWindow* Header() const;
  SWND m_swndHeader = 0;
};

}  // namespace KUVO
