// The framework's modal dialog: a host window with a modal loop, its message map and event map.
#pragma once
#include <atomic>

#include "SHostWnd.h"

namespace KUVO {

// DoModal makes the window unless it exists, shows it and runs the thread's loop (the
// application's message loop when the thread has one: timers, posted messages and its tasks keep
// running) until EndDialog, then destroys the window. A click on the child with id 1 ends it
// with 1 (OnOK), id 2 or WM_CLOSE or Escape with 2 (OnCancel).
class KUVO_EXPORT SHostDialog : public THostWndProxy<IHostDialog> {
 public:
  explicit SHostDialog(const char* pszLayoutId = NULL);
  virtual ~SHostDialog();

  // -1 when the window cannot be made, when the dialog is modal already, or when the loop is
  // quit first (the quit is passed on to the outer loop).
  long DoModal(HWND hParent = NULL, UINT dwStyle = 0, UINT dwExStyle = 0) override;
  // Ends a running DoModal with nResult; callable from any thread; ignored outside DoModal.
  void EndDialog(long nResult) override;
  // The application's loop of the thread that runs the dialog (the calling thread's otherwise).
  IMessageLoop* GetMsgLoop() override;

  BOOL IsModal() const { return m_bModal.load(); }

  // The dialog's message map: close and keyboard, the host window's map, then reflection.
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID) override {
    BOOL saved = m_bDlgMsgHandled;
    BOOL ret = ProcessDialogMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    m_bDlgMsgHandled = saved;
    return ret;
  }
  inline BOOL ProcessDialogMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                   DWORD dwMsgMapID);
  // The dialog's event map: commands from ids 1 and 2, then the host window's map while the
  // event bubbles.
  inline BOOL _HandleEvent(IEvtArgs* pEvt) override;

  // The dialog map's own message-handled flag (separate from the host window's).
  BOOL IsMsgHandled() const { return m_bDlgMsgHandled; }
  void SetMsgHandled(BOOL bHandled) { m_bDlgMsgHandled = bHandled; }

  virtual void OnOK();
  virtual void OnCancel();
  // Escape cancels; any other key is passed on (to the focused window).
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

 protected:
  BOOL m_bDlgMsgHandled;
  std::atomic<bool> m_bModal;
  std::atomic<bool> m_bEnded;
  std::atomic<long> m_nResult;
  std::atomic<DWORD> m_modalTid;
};

inline BOOL SHostDialog::ProcessDialogMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                              DWORD dwMsgMapID) {
  if (dwMsgMapID != 0) return FALSE;
  if (uMsg == WM_CLOSE) {
    SetMsgHandled(TRUE);
    OnCancel();
    lResult = 0;
    if (IsMsgHandled()) return TRUE;
  }
  if (uMsg == WM_KEYDOWN) {
    SetMsgHandled(TRUE);
    OnKeyDown((UINT)(int)(signed char)(wParam & 0xFF), LOWORD(lParam), HIWORD(lParam));
    lResult = 0;
    if (IsMsgHandled()) return TRUE;
  }
  // SHostWnd's entry keeps the host window's flag as it found it.
  if (SHostWnd::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0)) return TRUE;
  BOOL bHandled = TRUE;
  lResult = ReflectNotifications(uMsg, wParam, lParam, bHandled);
  if (lResult != 0) return bHandled ? TRUE : FALSE;
  return FALSE;
}

inline BOOL SHostDialog::_HandleEvent(IEvtArgs* pEvt) {
  int n = 0;
  if (pEvt->GetID() == EVT_CMD && pEvt->IdFrom() == IDOK) {
    pEvt->SetBubbleUp(FALSE);
    OnOK();
    n = 1;
    if (!pEvt->IsBubbleUp()) return TRUE;
  }
  if (pEvt->GetID() == EVT_CMD && pEvt->IdFrom() == IDCANCEL) {
    n++;
    pEvt->SetBubbleUp(FALSE);
    OnCancel();
    if (!pEvt->IsBubbleUp()) return TRUE;
  }
  if (pEvt->IsBubbleUp()) {
    if (SHostWnd::_HandleEvent(pEvt)) n++;
  }
  return n != 0 ? TRUE : FALSE;
}

}  // namespace KUVO
