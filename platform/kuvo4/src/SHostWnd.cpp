// The host window: a native window made from a layout.
#include "kuvo4/SHostWnd.h"

#include "kuvo4/SApplication.h"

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

}  // namespace KUVO
