// The list view ("listview"): one row per position of a list adapter. Attributes: "itemHeight"
// (the default locator's row height, 20).
#pragma once
#include "SItemLocators.h"
#include "TListView.h"

namespace KUVO {

class SListView : public TListView<IListView, ILvAdapter, IListViewItemLocator> {
 public:
  SListView() : TListView(new SListViewItemLocator(20)) {}
  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
};

}  // namespace KUVO
