// The framework's panels with scroll bars: IPanel and the scroll view, whose content (the view)
// may be larger than the window and is shown from an origin. Slot orders are binary contracts:
// append only.
#pragma once
#include "ICtrls.h"

namespace KUVO {

// Which scroll bars a call names (ShowScrollBar, EnableScrollBar).
enum {
  SSB_NULL = 0,
  SSB_HORZ = 1,
  SSB_VERT = 2,
  SSB_BOTH = SSB_HORZ | SSB_VERT,
};

// A panel with a horizontal and a vertical scroll bar, each a range (nMin..nMax), a page and a
// position kept within nMin..nMax - nPage + 1. Other calls name a bar by bVertical.
struct IPanel : public ICtrl {
  virtual BOOL ShowScrollBar(int wBar, BOOL bShow) = 0;
  virtual BOOL EnableScrollBar(int wBar, BOOL bEnable) = 0;
  virtual BOOL IsScrollBarEnable(BOOL bVertical) const = 0;
  // The fields that si.fMask names (SIF_RANGE, SIF_PAGE, SIF_POS, SIF_TRACKPOS).
  virtual void SetScrollInfo(SCROLLINFO si, BOOL bVertical) = 0;
  // Raises EVT_SCROLL (SB_THUMBPOSITION) when the position changes; FALSE when it does not.
  virtual BOOL SetScrollPos(BOOL bVertical, int nNewPos, BOOL bRedraw) = 0;
  virtual int GetScrollPos(BOOL bVertical) const = 0;
  // FALSE for a range whose maximum is below its minimum.
  virtual BOOL SetScrollRange(BOOL bVertical, int nMinPos, int nMaxPos, BOOL bRedraw) = 0;
  virtual BOOL GetScrollRange(BOOL bVertical, int* lpMinPos, int* lpMaxPos) = 0;
  virtual BOOL HasScrollBar(BOOL bVertical) const = 0;
};

// A panel that shows a view of its own size from an origin: the scroll bars follow the view, and
// the children move with the origin. Origins stay within the view.
struct IScrollView : public IPanel {
  virtual void GetViewSize(tagSIZE* szView) const = 0;
  // Raises EVT_SCROLLVIEW_SIZECHANGED when the size changes.
  virtual void SetViewSize(tagSIZE szView) = 0;
  virtual void GetViewOrigin(tagPOINT* ptOri) const = 0;
  // Raises EVT_SCROLLVIEW_ORIGINCHANGED when the origin changes.
  virtual void SetViewOrigin(tagPOINT pt) = 0;
};

}  // namespace KUVO
