// The base of the panels (IPanel and the interfaces that extend it): two scroll bars over real
// state, EVT_SCROLL when a position moves, and the wheel scrolling the vertical bar.
#pragma once
#include "Geometry.h"
#include "SScrollBars.h"
#include "TCtrl.h"

namespace KUVO {

template <class I>
class TPanel : public TCtrl<I> {
 public:
  using TCtrl<I>::TCtrl;

  BOOL ShowScrollBar(int wBar, BOOL bShow) override { return m_sb.Show(wBar, bShow); }
  BOOL EnableScrollBar(int wBar, BOOL bEnable) override { return m_sb.Enable(wBar, bEnable); }
  BOOL IsScrollBarEnable(BOOL bVertical) const override { return m_sb.Of(bVertical).enabled ? TRUE : FALSE; }
  void SetScrollInfo(SCROLLINFO si, BOOL bVertical) override {
    SCROLLINFO& cur = m_sb.Of(bVertical).si;
    if ((si.fMask & SIF_RANGE) && si.nMax >= si.nMin) {
      cur.nMin = si.nMin;
      cur.nMax = si.nMax;
    }
    if (si.fMask & SIF_PAGE) cur.nPage = si.nPage;
    if (si.fMask & SIF_TRACKPOS) cur.nTrackPos = si.nTrackPos;
    ScrollTo(bVertical, (si.fMask & SIF_POS) ? si.nPos : cur.nPos, SB_THUMBPOSITION);
  }
  BOOL SetScrollPos(BOOL bVertical, int nNewPos, BOOL) override {
    return ScrollTo(bVertical, nNewPos, SB_THUMBPOSITION);
  }
  int GetScrollPos(BOOL bVertical) const override { return m_sb.Of(bVertical).si.nPos; }
  BOOL SetScrollRange(BOOL bVertical, int nMinPos, int nMaxPos, BOOL) override {
    if (nMaxPos < nMinPos) return FALSE;
    SCROLLINFO& cur = m_sb.Of(bVertical).si;
    cur.nMin = nMinPos;
    cur.nMax = nMaxPos;
    ScrollTo(bVertical, cur.nPos, SB_THUMBPOSITION);
    return TRUE;
  }
  BOOL GetScrollRange(BOOL bVertical, int* lpMinPos, int* lpMaxPos) override {
    const SCROLLINFO& cur = m_sb.Of(bVertical).si;
    if (lpMinPos) *lpMinPos = cur.nMin;
    if (lpMaxPos) *lpMaxPos = cur.nMax;
    return TRUE;
  }
  BOOL HasScrollBar(BOOL bVertical) const override { return m_sb.Of(bVertical).shown ? TRUE : FALSE; }

  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override {
    if (uMsg == WM_MOUSEWHEEL && m_sb.Of(TRUE).enabled && m_sb.CanScroll(TRUE)) {
      if (lResult) *lResult = 0;
      int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      int lines = delta / WHEEL_DELTA;
      if (lines == 0 && delta != 0) lines = delta > 0 ? 1 : -1;
      ScrollTo(TRUE, Diff(GetScrollPos(TRUE), Product(lines, GetScrollLineSize(TRUE))),
               delta > 0 ? SB_LINEUP : SB_LINEDOWN);
      return TRUE;
    }
    return TCtrl<I>::SwndProc(uMsg, wParam, lParam, lResult);
  }

 protected:
  // Moves a bar's position (kept within its range); tells OnScrolled, then raises EVT_SCROLL.
  // TRUE when it moved.
  BOOL ScrollTo(BOOL bVertical, int nPos, int nSbCode) {
    SCROLLINFO& cur = m_sb.Of(bVertical).si;
    int pos = SScrollBars::Clamp(cur, nPos);
    if (pos == cur.nPos) return FALSE;
    int old = cur.nPos;
    cur.nPos = pos;
    this->AddRef();  // the handlers may destroy the panel
    OnScrolled(bVertical, old);
    EventScroll evt(this);
    evt.nSbCode = nSbCode;
    evt.nPos = pos;
    evt.bVertical = bVertical ? TRUE : FALSE;
    this->RaiseEvent(&evt, TRUE);
    this->Release();
    return TRUE;
  }
  // The content of `content` pixels is shown `page` pixels at a time: the bar's range and page
  // follow, and it shows when the content does not fit. The position stays within the range.
  void SetContentExtent(BOOL bVertical, int content, int page) {
    SCROLLINFO& cur = m_sb.Of(bVertical).si;
    cur.nMin = 0;
    cur.nMax = content > 0 ? content - 1 : 0;
    cur.nPage = page > 0 ? (UINT)page : 0;
    m_sb.Of(bVertical).shown = content > page;
    ScrollTo(bVertical, cur.nPos, SB_THUMBPOSITION);
  }
  // A bar's position changed (from oldPos); the panel moves what it shows.
  virtual void OnScrolled(BOOL bVertical, int oldPos) {
    (void)bVertical;
    (void)oldPos;
  }
  // How far one wheel notch moves.
  virtual int GetScrollLineSize(BOOL bVertical) const {
    (void)bVertical;
    return 20;
  }
  int ClientWidth() const {
    RECT rc;
    this->GetClientRect(&rc);
    return RectWidth(rc);
  }
  int ClientHeight() const {
    RECT rc;
    this->GetClientRect(&rc);
    return RectHeight(rc);
  }

  SScrollBars m_sb;
};

}  // namespace KUVO
