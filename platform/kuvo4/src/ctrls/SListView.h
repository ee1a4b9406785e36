// The list view ("listview"): one row per position of a list adapter. Attributes: "itemHeight"
// (the default locator's row height, 20).
#pragma once
#include "SItemLocators.h"
#include "TListView.h"

namespace KUVO {

class SListView : public TListView<IListView, ILvAdapter, IListViewItemLocator> {
 public:
  SListView() : TListView(new SListViewItemLocator(20)) {}
  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) override;
};

}  // namespace KUVO
