// The two scroll bars of a panel: shown and enabled flags, range, page and position each.
#pragma once
#include "kuvo4/IPanel.h"

namespace KUVO {

class SScrollBars {
 public:
  struct Bar {
    bool shown = false;
    bool enabled = true;
    SCROLLINFO si = {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  };

  Bar& Of(BOOL bVertical) { return m_bars[bVertical ? 1 : 0]; }
  const Bar& Of(BOOL bVertical) const { return m_bars[bVertical ? 1 : 0]; }
  // wBar: SSB_HORZ, SSB_VERT or SSB_BOTH; FALSE when it names neither bar.
  BOOL Show(int wBar, BOOL bShow);
  BOOL Enable(int wBar, BOOL bEnable);
  // The highest position: the last one at which a whole page still fits (nMax - nPage + 1), never
  // below nMin.
  static int MaxPos(const SCROLLINFO& si);
  static int Clamp(const SCROLLINFO& si, int pos);
  // Whether the bar has anywhere to move.
  bool CanScroll(BOOL bVertical) const { return MaxPos(Of(bVertical).si) > Of(bVertical).si.nMin; }

 private:
  Bar m_bars[2];  // horizontal, vertical
};

}  // namespace KUVO
