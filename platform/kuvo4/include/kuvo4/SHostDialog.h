// The framework's modal dialog: a host window with a modal loop.
#pragma once
#include <atomic>

#include "SHostWnd.h"

namespace KUVO {

class KUVO_EXPORT SHostDialog : public THostWnd<IHostDialog> {
 public:
  explicit SHostDialog(const char* pszLayoutId = NULL);
  virtual ~SHostDialog();

  // Makes the window unless it exists, shows it and runs the thread's loop until EndDialog, then
  // destroys the window. -1 when the window cannot be made, when the dialog is modal already, or
  // when the loop is quit first (the quit is passed on to the outer loop).
  long DoModal(HWND hParent = NULL, UINT dwStyle = 0, UINT dwExStyle = 0) override;
  // Ends a running DoModal with nResult; callable from any thread.
  void EndDialog(long nResult) override;

  BOOL IsModal() const { return m_bModal.load(); }

 protected:
  std::atomic<bool> m_bModal;
  std::atomic<bool> m_bEnded;
  std::atomic<long> m_nResult;
  std::atomic<DWORD> m_modalTid;
};

}  // namespace KUVO
