// The modal dialog: DoModal runs the thread's loop (the application's message loop when the
// thread has one) until EndDialog.
#include "kuvo4/SHostDialog.h"

#include "kuvo4/SApplication.h"
#include "kuvo4/SMessageLoop.h"

namespace KUVO {

SHostDialog::SHostDialog(const char* pszLayoutId)
    : THostWndProxy<IHostDialog>(pszLayoutId),
      m_bDlgMsgHandled(FALSE),
      m_bModal(false),
      m_bEnded(false),
      m_nResult(0),
      m_modalTid(0) {}

SHostDialog::~SHostDialog() {}

IMessageLoop* SHostDialog::GetMsgLoop() {
  SApplication* app = SApplication::getSingletonPtr();
  DWORD tid = m_bModal.load() ? m_modalTid.load() : 0;
  return app ? app->GetMsgLoop(tid) : nullptr;
}

long SHostDialog::DoModal(HWND hParent, UINT dwStyle, UINT dwExStyle) {
  if (m_bModal.exchange(true)) return -1;
  m_modalTid.store(GetCurrentThreadId());
  m_bEnded.store(false);
  m_nResult.store(0);
  // Keep this object while the loop may run script that drops the caller's reference.
  AddRef();
  if (!m_hWnd && !CreateEx(hParent, dwStyle, dwExStyle, 0, 0, 0, 0, NULL)) {
    m_bModal.store(false);
    Release();
    return -1;
  }
  ShowWindow(SW_SHOW);

  IMessageLoop* loop = GetMsgLoop();
  if (loop) loop->AddRef();
  SMessageLoop* base = dynamic_cast<SMessageLoop*>(loop);
  bool quit = false;
  MSG msg;
  while (!m_bEnded.load()) {
    if (loop) loop->ExecutePendingTask();
    bool gotMsg = false;
    while (!m_bEnded.load() && PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      gotMsg = true;
      if (msg.message == WM_QUIT) {
        // The outer loop must see the quit too.
        PostQuitMessage((int)msg.wParam);
        quit = true;
        break;
      }
      HandleNestedMsg(loop, &msg);
    }
    if (quit) break;
    // The window went away without EndDialog: nothing can end the dialog any more.
    if (!m_hWnd && !m_bEnded.load()) break;
    if (!gotMsg && !m_bEnded.load()) {
      if (loop) {
        // FALSE also follows served engine work (a script timer): only a quitting loop ends it.
        if (!loop->WaitMsg() && (!base || base->IsQuitting())) break;
      } else {
        MsgWaitForMultipleObjects(0, NULL, FALSE, INFINITE, QS_ALLINPUT);
      }
    }
  }
  if (loop) loop->Release();
  long result = m_bEnded.load() ? m_nResult.load() : -1;
  if (m_hWnd) DestroyWindow();
  m_bModal.store(false);
  Release();
  return result;
}

void SHostDialog::EndDialog(long nResult) {
  if (!m_bModal.load()) return;
  m_nResult.store(nResult);
  m_bEnded.store(true);
  // Wake the modal loop wherever it waits.
  PostThreadMessageA(m_modalTid.load(), WM_NULL, 0, 0);
}

void SHostDialog::OnOK() { EndDialog(IDOK); }

void SHostDialog::OnCancel() { EndDialog(IDCANCEL); }

void SHostDialog::OnKeyDown(UINT nChar, UINT, UINT) {
  if (nChar == VK_ESCAPE)
    OnCancel();
  else
    SetMsgHandled(FALSE);
}

}  // namespace KUVO
