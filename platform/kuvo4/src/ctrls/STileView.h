// The tile view ("tileview"): the positions of a list adapter as tiles in rows as wide as the
// view. Attributes: "itemWidth" and "itemHeight" (the default locator's tile, 100 x 100).
#pragma once
#include "SItemLocators.h"
#include "TListView.h"

namespace KUVO {

class STileView : public TListView<ITileView, ILvAdapter, ITileViewItemLocator> {
 public:
  STileView() : TListView(new STileViewItemLocator(100, 100)) {}
  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
};

}  // namespace KUVO
