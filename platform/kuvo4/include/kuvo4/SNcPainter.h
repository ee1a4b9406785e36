// The framework's non-client painter of a host window (headless: it paints nothing).
#pragma once
#include "INcPainter.h"
#include "SObjectImpl.h"

namespace KUVO {

class SHostWnd;

// Its handlers pass every message on (nothing to paint), so the host's default handling runs.
// While switched off the host's message map skips it.
class KUVO_EXPORT SNcPainter : public TObjRefImpl<TObjectImpl<INcPainter>> {
 public:
  // Keeps its host by the host's handle: a painter that a script still holds after its host has
  // gone has no root.
  explicit SNcPainter(SHostWnd* pHost);
  virtual ~SNcPainter();

  const wchar_t* GetObjectClass() const override { return L"ncpainter"; }
  BOOL IsClass(const wchar_t* lpszName) const override;
  IWindow* GetRoot() override;

  BOOL IsSwitchedOff() const { return m_bSwitchedOff; }
  void SetSwitchedOff(BOOL bOff) { m_bSwitchedOff = bOff; }
  // The painter's own message-handled flag: its handlers clear it to pass a message on.
  BOOL IsMsgHandled() const { return m_bMsgHandled; }
  void SetMsgHandled(BOOL bHandled) { m_bMsgHandled = bHandled; }

  // Handlers of the host's message map (SHostWnd::_ProcessWindowMessage).
  LRESULT OnNcCalcSize(BOOL bCalcValidRects, LPARAM lParam);
  BOOL OnNcActivate(BOOL bActive);
  UINT OnNcHitTest(tagPOINT point);
  void OnNcPaint(_Handle* hRgn);
  void OnNcDestroy();
  LRESULT OnSetText(const char* pszText);
  void OnSize(UINT nType, tagSIZE size);
  void OnNcLButtonDown(UINT nFlags, tagPOINT point);
  LRESULT OnNcMouseEvent(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnNcMouseLeave(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnRepaint(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR idEvent);

 protected:
  UINT m_hHost;  // the host's container handle
  BOOL m_bSwitchedOff;
  BOOL m_bMsgHandled;
};

}  // namespace KUVO
