// The two scroll bars of a panel.
#include "SScrollBars.h"

#include <algorithm>

#include "Geometry.h"

namespace KUVO {

BOOL SScrollBars::Show(int wBar, BOOL bShow) {
  if (!(wBar & SSB_BOTH)) return FALSE;
  if (wBar & SSB_HORZ) m_bars[0].shown = bShow != FALSE;
  if (wBar & SSB_VERT) m_bars[1].shown = bShow != FALSE;
  return TRUE;
}

BOOL SScrollBars::Enable(int wBar, BOOL bEnable) {
  if (!(wBar & SSB_BOTH)) return FALSE;
  if (wBar & SSB_HORZ) m_bars[0].enabled = bEnable != FALSE;
  if (wBar & SSB_VERT) m_bars[1].enabled = bEnable != FALSE;
  return TRUE;
}

int SScrollBars::MaxPos(const SCROLLINFO& si) {
  // The last page starts nPage - 1 positions before nMax.
  return std::max(Back(si.nMax, si.nPage > 0 ? si.nPage - 1 : 0), si.nMin);
}

int SScrollBars::Clamp(const SCROLLINFO& si, int pos) { return std::min(std::max(pos, si.nMin), MaxPos(si)); }

}  // namespace KUVO
