// The non-client painter: headless, it passes every message on to the host's default handling.
#include "kuvo4/SNcPainter.h"

#include "kuvo4/SHostWnd.h"

namespace KUVO {

// Keeps only the host's container handle, not the pointer; a null host leaves the handle 0.
SNcPainter::SNcPainter(SHostWnd* pHost)
    : m_hHost(pHost ? pHost->GetContainerHandle() : 0), m_bSwitchedOff(FALSE), m_bMsgHandled(FALSE) {}

SNcPainter::~SNcPainter() {}

BOOL SNcPainter::IsClass(const wchar_t* lpszName) const {
  // Matches either of the two class names; a null name never matches.
  return lpszName && (wcscmp(lpszName, L"ncpainter") == 0 || wcscmp(lpszName, L"INcPainter") == 0);
}

IWindow* SNcPainter::GetRoot() {
  // Looks the host up by handle on each call, so when FromHandle finds no host the result is null
  // rather than a stale pointer.
  SHostWnd* host = SHostWnd::FromHandle(m_hHost);
  return host ? host->GetIRoot() : nullptr;
}

LRESULT SNcPainter::OnNcCalcSize(BOOL, LPARAM) {
  // Each handler from here on marks its message as not handled and does nothing else. OnNcActivate
  // is the only one that returns TRUE.
  SetMsgHandled(FALSE);
  return 0;
}
BOOL SNcPainter::OnNcActivate(BOOL) {
  SetMsgHandled(FALSE);
  return TRUE;
}
UINT SNcPainter::OnNcHitTest(tagPOINT) {
  SetMsgHandled(FALSE);
  return 0;
}
void SNcPainter::OnNcPaint(_Handle*) { SetMsgHandled(FALSE); }
void SNcPainter::OnNcDestroy() { SetMsgHandled(FALSE); }
LRESULT SNcPainter::OnSetText(const char*) {
  SetMsgHandled(FALSE);
  return 0;
}
void SNcPainter::OnSize(UINT, tagSIZE) { SetMsgHandled(FALSE); }
void SNcPainter::OnNcLButtonDown(UINT, tagPOINT) { SetMsgHandled(FALSE); }
LRESULT SNcPainter::OnNcMouseEvent(UINT, WPARAM, LPARAM) {
  SetMsgHandled(FALSE);
  return 0;
}
LRESULT SNcPainter::OnNcMouseLeave(UINT, WPARAM, LPARAM) {
  SetMsgHandled(FALSE);
  return 0;
}
LRESULT SNcPainter::OnRepaint(UINT, WPARAM, LPARAM) {
  SetMsgHandled(FALSE);
  return 0;
}
void SNcPainter::OnTimer(UINT_PTR) { SetMsgHandled(FALSE); }

}  // namespace KUVO
