// The two scroll bars of a panel.
#include "SScrollBars.h"

#include <algorithm>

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
  long long top = (long long)si.nMax - (si.nPage > 0 ? (long long)si.nPage - 1 : 0);
  return (int)std::max<long long>(top, si.nMin);
}

int SScrollBars::Clamp(const SCROLLINFO& si, int pos) { return std::min(std::max(pos, si.nMin), MaxPos(si)); }

}  // namespace KUVO
