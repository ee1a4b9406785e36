#include "kuvo4/SApplication.h"
#include "kuvo4/SWindows.h"

namespace KUVO {

template <class T>
THostWnd<T>::THostWnd(const char* pszLayoutId)
    : m_layoutId(pszLayoutId ? pszLayoutId : ""),
      m_pPresenter(nullptr),
      m_evtHandler{nullptr, nullptr},
      m_nScale(100),
      m_bDragDrop(FALSE),
      m_bPrivateUiDef(FALSE) {}

template <class T>
THostWnd<T>::~THostWnd() {}

template <class T>
HWND THostWnd<T>::CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                           IXmlNode* xmlInit) {
  if (this->m_hWnd) return NULL;
  if (xmlInit && !InitFromXml(xmlInit)) return NULL;
  return this->CreateNative(m_layoutId.c_str(), dwStyle, dwExStyle, x, y, nWidth, nHeight, hWndParent, 0, NULL);
}

template <class T>
HWND THostWnd<T>::Create(HWND hWndParent, int x, int y, int nWidth, int nHeight) {
  return CreateEx(hWndParent, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, x, y, nWidth, nHeight, NULL);
}

template <class T>
void THostWnd<T>::SetLayoutId(const char* pszLayoutId) {
  m_layoutId = pszLayoutId ? pszLayoutId : "";
}

template <class T>
BOOL THostWnd<T>::InitFromXml(IXmlNode* pNode) {
  // The window tree is built by the window layer; a node is all that is asked of the caller.
  return pNode != NULL;
}

template <class T>
IWindow* THostWnd<T>::GetIRoot() {
  return nullptr;
}

template <class T>
BOOL THostWnd<T>::IsTranslucent() const {
  return FALSE;
}

template <class T>
IHostPresenter* THostWnd<T>::GetPresenter() {
  return m_pPresenter;
}

template <class T>
void THostWnd<T>::SetPresenter(IHostPresenter* pPresenter) {
  m_pPresenter = pPresenter;
}

template <class T>
IMessageLoop* THostWnd<T>::GetMsgLoop() {
  SApplication* app = SApplication::getSingletonPtr();
  return app ? app->GetMsgLoop(0) : nullptr;
}

template <class T>
IWindow* THostWnd<T>::FindIChildByID(int) {
  return nullptr;
}

template <class T>
IWindow* THostWnd<T>::FindIChildByName(const wchar_t*) {
  return nullptr;
}

template <class T>
IWindow* THostWnd<T>::FindIChildByNameA(const char*) {
  return nullptr;
}

template <class T>
INcPainter* THostWnd<T>::GetNcPainter() {
  return nullptr;
}

template <class T>
void THostWnd<T>::SetEventHandler(FunEvtHandler fun, void* ctx) {
  m_evtHandler.fun = fun;
  m_evtHandler.ctx = ctx;
}

template <class T>
_EventHandlerInfo* THostWnd<T>::GetEventHandler() {
  return &m_evtHandler;
}

template <class T>
BOOL THostWnd<T>::AnimateHostWindow(UINT, UINT dwFlags) {
  // No animation headless: the window takes its end state at once.
  if (!this->m_hWnd) return FALSE;
  this->ShowWindow((dwFlags & AW_HIDE) ? SW_HIDE : SW_SHOW);
  return TRUE;
}

template <class T>
void THostWnd<T>::EnableDragDrop() {
  m_bDragDrop = TRUE;
}

template <class T>
void THostWnd<T>::ShowHostWnd(int uShowCmd, BOOL) {
  this->ShowWindow(uShowCmd);
}

template <class T>
void THostWnd<T>::EnablePrivateUiDef(BOOL bEnable) {
  m_bPrivateUiDef = bEnable ? TRUE : FALSE;
}

template <class T>
void THostWnd<T>::SetScale(int nScale, const tagRECT* pDestRect) {
  if (nScale <= 0) return;
  m_nScale = nScale;
  if (pDestRect) this->MoveWindow2(pDestRect, TRUE);
}

template class THostWnd<IHostWnd>;
template class THostWnd<IHostDialog>;

SHostDialog::SHostDialog(const char* pszLayoutId)
    : THostWnd<IHostDialog>(pszLayoutId), m_bModal(false), m_bEnded(false), m_nResult(0), m_modalTid(0) {}

SHostDialog::~SHostDialog() {}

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
      if (loop) {
        loop->HandleMsg(&msg);
        loop->ExecutePendingTask();
      } else {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (quit) break;
    // The window went away without EndDialog: nothing can end the dialog any more.
    if (!m_hWnd && !m_bEnded.load()) break;
    if (!gotMsg && !m_bEnded.load()) {
      if (loop) {
        // FALSE: the application loop is quitting; leave so that it can.
        if (!loop->WaitMsg()) break;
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

}  // namespace KUVO
