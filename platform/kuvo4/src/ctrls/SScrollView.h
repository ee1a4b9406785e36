// The scroll view ("scrollview"): a panel showing a view (its children's space) of a size of its
// own from an origin. The scroll bars follow the view and move the origin, and the origin moves
// the children. Attributes: "viewSize" ("cx,cy").
#pragma once
#include "TPanel.h"

namespace KUVO {

class SScrollView : public TPanel<IScrollView> {
 public:
  void GetViewSize(tagSIZE* szView) const override;
  void SetViewSize(tagSIZE szView) override;
  void GetViewOrigin(tagPOINT* ptOri) const override;
  void SetViewOrigin(tagPOINT pt) override;

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  void UpdateChildrenPosition() override;

 protected:
  void OnScrolled(BOOL bVertical, int oldPos) override;

 private:
  // The bars after the view size and the client size; the origin kept within the view.
  void UpdateScrollBars();
  // Moves every descendant by (dx, dy).
  void OffsetChildren(int dx, int dy);

  SIZE m_szView = {0, 0};
  POINT m_ptOrigin = {0, 0};
  bool m_bSyncing = false;  // the origin is moving the bars
};

}  // namespace KUVO
