// The panel drawn apart from its host's tree ("osrPanel"): it carries an item index and item data
// and maps its points to the host. One in a host's tree is placed in host coordinates already;
// an item panel that a view shows (SItemPanel) has coordinates of its own.
#pragma once
#include "Geometry.h"
#include "TCtrl.h"

namespace KUVO {

template <class I>
class TOsrPanel : public TCtrl<I> {
 public:
  void SetItemIndex(long index) override { m_nIndex = index; }
  long GetItemIndex() const override { return m_nIndex; }
  void SetItemData(long dwData) override { m_dwData = dwData; }
  long GetItemData() const override { return m_dwData; }
  void PtToHost(tagPOINT* pt) const override {
    if (pt) *pt = PointPlus(*pt, m_ptHost);  // a point from script may lie anywhere
  }

  // Where the panel's (0, 0) is in its host.
  void SetHostOffset(POINT pt) { m_ptHost = pt; }
  POINT GetHostOffset() const { return m_ptHost; }

 protected:
  long m_nIndex = -1;
  long m_dwData = 0;
  POINT m_ptHost = {0, 0};
};

class SOsrPanel : public TOsrPanel<IOsrPanel> {};

}  // namespace KUVO
