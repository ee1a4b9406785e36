#include "kuvo4/SNativeWnd.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "kuvo4/IHostWnd.h"  // instantiated for host windows too

namespace KUVO {

namespace {

const char kWndClass[] = "KuvoNativeWnd";

typedef LRESULT (*DispatchFn)(void*, HWND, UINT, WPARAM, LPARAM);
struct Binding {
  DispatchFn fn;
  void* obj;
};

// Which object serves which window; windows of every thread share it.
std::mutex& BindingLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
std::unordered_map<HWND, Binding>& Bindings() {
  static auto* map = new std::unordered_map<HWND, Binding>();
  return *map;
}

void Bind(HWND hWnd, DispatchFn fn, void* obj) {
  std::lock_guard<std::mutex> guard(BindingLock());
  Bindings()[hWnd] = Binding{fn, obj};
}

void Unbind(HWND hWnd, void* obj) {
  std::lock_guard<std::mutex> guard(BindingLock());
  auto it = Bindings().find(hWnd);
  if (it != Bindings().end() && it->second.obj == obj) Bindings().erase(it);
}

// The object whose CreateWindowExA is running on this thread: WM_CREATE comes before the
// handle is known to the caller.
thread_local Binding t_creating{nullptr, nullptr};
thread_local HWND t_capture = NULL;
thread_local HWND t_focus = NULL;

LRESULT CALLBACK_WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  Binding b{nullptr, nullptr};
  {
    std::lock_guard<std::mutex> guard(BindingLock());
    auto it = Bindings().find(hWnd);
    if (it != Bindings().end()) b = it->second;
  }
  if (!b.fn && t_creating.fn) {
    b = t_creating;
    t_creating = Binding{nullptr, nullptr};
    Bind(hWnd, b.fn, b.obj);
  }
  if (!b.fn) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  return b.fn(b.obj, hWnd, uMsg, wParam, lParam);
}

bool EnsureClass() {
  static const bool ok = [] {
    WNDCLASSEXA wc;
    memset(&wc, 0, sizeof wc);
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = CALLBACK_WndProc;
    wc.lpszClassName = kWndClass;
    return RegisterClassExA(&wc) != 0;
  }();
  return ok;
}

// Origin of a window's client area on the screen (headless windows have no frame); (0,0) for NULL.
bool ClientOrigin(HWND hWnd, POINT* pt) {
  pt->x = pt->y = 0;
  if (!hWnd) return true;
  RECT rc;
  if (!::GetWindowRect(hWnd, &rc)) return false;
  pt->x = rc.left;
  pt->y = rc.top;
  return true;
}

}  // namespace

template <class T>
TNativeWnd<T>::TNativeWnd()
    : m_hWnd(NULL), m_prevProc(nullptr), m_nID(0), m_hParent(NULL), m_pCurMsg(nullptr), m_msgHandler{nullptr, nullptr} {
  memset(&m_curMsg, 0, sizeof m_curMsg);
}

template <class T>
TNativeWnd<T>::~TNativeWnd() {
  if (!m_hWnd) return;
  // The window outlives its object only as a plain window: its messages no longer reach us.
  HWND hWnd = m_hWnd;
  m_hWnd = NULL;
  Unbind(hWnd, this);
  if (m_prevProc) {
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevProc));
  } else {
    ::DestroyWindow(hWnd);
  }
}

template <class T>
HWND TNativeWnd<T>::CreateNative(const char* lpWindowName, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth,
                                 int nHeight, HWND hWndParent, int nID, void* lpParam) {
  if (m_hWnd || !EnsureClass()) return NULL;
  m_nID = nID;
  m_hParent = hWndParent;
  m_text = lpWindowName ? lpWindowName : "";
  Binding saved = t_creating;
  t_creating = Binding{&TNativeWnd<T>::Dispatch, this};
  HWND hWnd = CreateWindowExA(dwExStyle, kWndClass, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, NULL,
                              NULL, lpParam);
  t_creating = saved;
  // A window destroyed during its creation has already left through WM_NCDESTROY.
  if (!hWnd) return NULL;
  m_hWnd = hWnd;
  return hWnd;
}

template <class T>
HWND TNativeWnd<T>::GetHwnd() {
  return m_hWnd;
}

template <class T>
BOOL TNativeWnd<T>::SubclassWindow(HWND hWnd) {
  if (m_hWnd || !hWnd || !::IsWindow(hWnd) || !EnsureClass()) return FALSE;
  Bind(hWnd, &TNativeWnd<T>::Dispatch, this);
  WNDPROC prev =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_WndProc)));
  if (!prev) {
    Unbind(hWnd, this);
    return FALSE;
  }
  m_prevProc = prev;
  m_hWnd = hWnd;
  return TRUE;
}

template <class T>
HWND TNativeWnd<T>::UnsubclassWindow(BOOL bForce) {
  if (!m_hWnd || !m_prevProc) return NULL;
  WNDPROC current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC));
  // Someone subclassed the window after us: taking our procedure out would cut them off.
  if (current != &CALLBACK_WndProc && !bForce) return NULL;
  ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevProc));
  HWND hWnd = m_hWnd;
  Unbind(hWnd, this);
  m_prevProc = nullptr;
  m_hWnd = NULL;
  return hWnd;
}

template <class T>
const tagMSG* TNativeWnd<T>::GetCurrentMessage() const {
  return m_pCurMsg;
}

template <class T>
int TNativeWnd<T>::GetDlgCtrlID() const {
  return m_nID;
}

template <class T>
UINT TNativeWnd<T>::GetStyle() const {
  return m_hWnd ? (UINT)::GetWindowLongPtrA(m_hWnd, GWL_STYLE) : 0;
}

template <class T>
UINT TNativeWnd<T>::GetExStyle() const {
  return m_hWnd ? (UINT)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) : 0;
}

template <class T>
LONG_PTR TNativeWnd<T>::GetWindowLongPtrA(int nIndex) const {
  return m_hWnd ? ::GetWindowLongPtrA(m_hWnd, nIndex) : 0;
}

template <class T>
LONG_PTR TNativeWnd<T>::SetWindowLongPtrA(int nIndex, LONG_PTR dwNewLong) {
  return m_hWnd ? ::SetWindowLongPtrA(m_hWnd, nIndex, dwNewLong) : 0;
}

template <class T>
HWND TNativeWnd<T>::GetParent() {
  return m_hParent;
}

template <class T>
HWND TNativeWnd<T>::SetParent(HWND hWndNewParent) {
  if (!m_hWnd || hWndNewParent == m_hWnd) return NULL;
  HWND old = m_hParent;
  m_hParent = hWndNewParent;
  return old;
}

template <class T>
BOOL TNativeWnd<T>::IsWindowEnabled() const {
  return m_hWnd && !(GetStyle() & WS_DISABLED);
}

template <class T>
BOOL TNativeWnd<T>::ModifyStyle(UINT dwRemove, UINT dwAdd, UINT) {
  if (!m_hWnd) return FALSE;
  UINT style = GetStyle();
  UINT updated = (style & ~dwRemove) | dwAdd;
  if (updated == style) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (LONG_PTR)updated);
  return TRUE;
}

template <class T>
BOOL TNativeWnd<T>::ModifyStyleEx(UINT dwRemove, UINT dwAdd, UINT) {
  if (!m_hWnd) return FALSE;
  UINT style = GetExStyle();
  UINT updated = (style & ~dwRemove) | dwAdd;
  if (updated == style) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, (LONG_PTR)updated);
  return TRUE;
}

template <class T>
BOOL TNativeWnd<T>::SetWindowPos(HWND, int x, int y, int cx, int cy, UINT nFlags) {
  RECT rc;
  if (!GetWindowRect(&rc)) return FALSE;
  if (nFlags & SWP_NOMOVE) {
    x = rc.left;
    y = rc.top;
  }
  if (nFlags & SWP_NOSIZE) {
    cx = rc.right - rc.left;
    cy = rc.bottom - rc.top;
  }
  if (!::MoveWindow(m_hWnd, x, y, cx, cy, TRUE)) return FALSE;
  if (nFlags & SWP_SHOWWINDOW) ModifyStyle(0, WS_VISIBLE);
  if (nFlags & SWP_HIDEWINDOW) ModifyStyle(WS_VISIBLE, 0);
  return TRUE;
}

template <class T>
BOOL TNativeWnd<T>::CenterWindow(HWND hWndCenter) {
  RECT rc, ref;
  if (!GetWindowRect(&rc)) return FALSE;
  // Headless there is no screen to centre on: a reference window is needed.
  HWND hRef = hWndCenter ? hWndCenter : m_hParent;
  if (!hRef || !::GetWindowRect(hRef, &ref)) return FALSE;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int x = ref.left + ((ref.right - ref.left) - w) / 2;
  int y = ref.top + ((ref.bottom - ref.top) - h) / 2;
  return ::MoveWindow(m_hWnd, x, y, w, h, TRUE);
}

template <class T>
BOOL TNativeWnd<T>::DestroyWindow() {
  return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

template <class T>
BOOL TNativeWnd<T>::IsWindow() const {
  return m_hWnd && ::IsWindow(m_hWnd);
}

template <class T>
BOOL TNativeWnd<T>::Invalidate(BOOL) {
  return FALSE;
}

template <class T>
BOOL TNativeWnd<T>::InvalidateRect(const tagRECT*, BOOL) {
  return FALSE;
}

template <class T>
BOOL TNativeWnd<T>::GetWindowRect(tagRECT* lpRect) const {
  return m_hWnd && lpRect ? ::GetWindowRect(m_hWnd, lpRect) : FALSE;
}

template <class T>
BOOL TNativeWnd<T>::GetClientRect(tagRECT* lpRect) const {
  return m_hWnd && lpRect ? ::GetClientRect(m_hWnd, lpRect) : FALSE;
}

template <class T>
BOOL TNativeWnd<T>::ClientToScreen(tagPOINT* lpPoint) const {
  POINT o;
  if (!m_hWnd || !lpPoint || !ClientOrigin(m_hWnd, &o)) return FALSE;
  lpPoint->x += o.x;
  lpPoint->y += o.y;
  return TRUE;
}

template <class T>
BOOL TNativeWnd<T>::ClientToScreen2(tagRECT* lpRect) const {
  POINT o;
  if (!m_hWnd || !lpRect || !ClientOrigin(m_hWnd, &o)) return FALSE;
  return OffsetRect(lpRect, o.x, o.y);
}

template <class T>
BOOL TNativeWnd<T>::ScreenToClient(tagPOINT* lpPoint) const {
  POINT o;
  if (!m_hWnd || !lpPoint || !ClientOrigin(m_hWnd, &o)) return FALSE;
  lpPoint->x -= o.x;
  lpPoint->y -= o.y;
  return TRUE;
}

template <class T>
BOOL TNativeWnd<T>::ScreenToClient2(tagRECT* lpRect) const {
  POINT o;
  if (!m_hWnd || !lpRect || !ClientOrigin(m_hWnd, &o)) return FALSE;
  return OffsetRect(lpRect, -o.x, -o.y);
}

template <class T>
int TNativeWnd<T>::MapWindowPoints(HWND hWndTo, tagPOINT* lpPoint, UINT nCount) const {
  POINT from, to;
  if (!m_hWnd || (nCount && !lpPoint) || !ClientOrigin(m_hWnd, &from) || !ClientOrigin(hWndTo, &to)) return 0;
  int dx = from.x - to.x, dy = from.y - to.y;
  for (UINT i = 0; i < nCount; ++i) {
    lpPoint[i].x += dx;
    lpPoint[i].y += dy;
  }
  // The offsets packed as the low and high words.
  return (int)MAKELPARAM(dx, dy);
}

template <class T>
int TNativeWnd<T>::MapWindowRect(HWND hWndTo, tagRECT* lpRect) const {
  return lpRect ? MapWindowPoints(hWndTo, reinterpret_cast<tagPOINT*>(lpRect), 2) : 0;
}

template <class T>
unsigned long TNativeWnd<T>::SetTimer(unsigned long nIDEvent, UINT nElapse, FunNativeTimer lpfnTimer) {
  return m_hWnd ? ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer) : 0;
}

template <class T>
BOOL TNativeWnd<T>::KillTimer(unsigned long nIDEvent) {
  return m_hWnd ? ::KillTimer(m_hWnd, nIDEvent) : FALSE;
}

template <class T>
_SDC* TNativeWnd<T>::GetDC() {
  return nullptr;
}

template <class T>
_SDC* TNativeWnd<T>::GetWindowDC() {
  return nullptr;
}

template <class T>
int TNativeWnd<T>::ReleaseDC(_SDC*) {
  return 0;
}

template <class T>
BOOL TNativeWnd<T>::CreateCaret(_Handle*, int, int) {
  return FALSE;
}

template <class T>
BOOL TNativeWnd<T>::HideCaret() {
  return FALSE;
}

template <class T>
BOOL TNativeWnd<T>::ShowCaret() {
  return FALSE;
}

template <class T>
HWND TNativeWnd<T>::GetCapture() {
  if (t_capture && !::IsWindow(t_capture)) t_capture = NULL;
  return t_capture;
}

template <class T>
HWND TNativeWnd<T>::SetCapture() {
  if (!m_hWnd) return NULL;
  HWND old = GetCapture();
  t_capture = m_hWnd;
  return old;
}

template <class T>
BOOL TNativeWnd<T>::ReleaseCapture() {
  if (!m_hWnd || t_capture != m_hWnd) return FALSE;
  t_capture = NULL;
  return TRUE;
}

template <class T>
HWND TNativeWnd<T>::SetFocus() {
  if (!m_hWnd) return NULL;
  HWND old = (t_focus && ::IsWindow(t_focus)) ? t_focus : NULL;
  t_focus = m_hWnd;
  return old;
}

template <class T>
LRESULT TNativeWnd<T>::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::SendMessageA(m_hWnd, message, wParam, lParam) : 0;
}

template <class T>
BOOL TNativeWnd<T>::PostMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::PostMessageA(m_hWnd, message, wParam, lParam) : FALSE;
}

template <class T>
BOOL TNativeWnd<T>::SendNotifyMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return FALSE;
  // Sent at once on the window's own thread, queued otherwise; the caller never waits.
  if (GetWindowThreadProcessId(m_hWnd, NULL) == GetCurrentThreadId()) {
    ::SendMessageA(m_hWnd, message, wParam, lParam);
    return TRUE;
  }
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

template <class T>
BOOL TNativeWnd<T>::SetWindowTextA(const char* lpszString) {
  if (!m_hWnd) return FALSE;
  m_text = lpszString ? lpszString : "";
  return TRUE;
}

template <class T>
int TNativeWnd<T>::GetWindowTextA(char* lpszStringBuf, int nMaxCount) const {
  if (!m_hWnd || !lpszStringBuf || nMaxCount <= 0) return 0;
  size_t n = std::min(m_text.size(), (size_t)nMaxCount - 1);
  memcpy(lpszStringBuf, m_text.data(), n);
  lpszStringBuf[n] = 0;
  return (int)n;
}

template <class T>
BOOL TNativeWnd<T>::IsIconic() const {
  return (GetStyle() & WS_MINIMIZE) != 0;
}

template <class T>
BOOL TNativeWnd<T>::IsZoomed() const {
  return (GetStyle() & WS_MAXIMIZE) != 0;
}

template <class T>
BOOL TNativeWnd<T>::IsWindowVisible() const {
  return (GetStyle() & WS_VISIBLE) != 0;
}

template <class T>
BOOL TNativeWnd<T>::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  return m_hWnd ? ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint) : FALSE;
}

template <class T>
BOOL TNativeWnd<T>::MoveWindow2(const tagRECT* lpRect, BOOL bRepaint) {
  if (!lpRect) return FALSE;
  return MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

template <class T>
BOOL TNativeWnd<T>::ShowWindow(int nCmdShow) {
  if (!m_hWnd) return FALSE;
  BOOL wasVisible = IsWindowVisible();
  UINT style = GetStyle();
  switch (nCmdShow) {
    case SW_HIDE:
      style &= ~WS_VISIBLE;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      style = (style | WS_VISIBLE | WS_MINIMIZE) & ~WS_MAXIMIZE;
      break;
    case SW_MAXIMIZE:
      style = (style | WS_VISIBLE | WS_MAXIMIZE) & ~WS_MINIMIZE;
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
      style = (style | WS_VISIBLE) & ~(WS_MINIMIZE | WS_MAXIMIZE);
      break;
    default:  // shown as it is
      style |= WS_VISIBLE;
      break;
  }
  ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (LONG_PTR)style);
  return wasVisible;
}

template <class T>
int TNativeWnd<T>::SetWindowRgn(_Handle*, BOOL) {
  return 0;
}

template <class T>
BOOL TNativeWnd<T>::SetLayeredWindowAttributes(UINT, BYTE, UINT) {
  return FALSE;
}

template <class T>
BOOL TNativeWnd<T>::UpdateLayeredWindow(_SDC*, tagPOINT*, tagSIZE*, _SDC*, tagPOINT*, UINT, _BLENDFUNCTION*, UINT) {
  return FALSE;
}

template <class T>
void TNativeWnd<T>::SetMsgHandler(FunMsgHandler fun, void* ctx) {
  m_msgHandler.fun = fun;
  m_msgHandler.ctx = ctx;
}

template <class T>
_MsgHandlerInfo* TNativeWnd<T>::GetMsgHandler() {
  return &m_msgHandler;
}

template <class T>
BOOL TNativeWnd<T>::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) {
  return FALSE;
}

template <class T>
void TNativeWnd<T>::OnFinalMessage(HWND) {}

template <class T>
LRESULT TNativeWnd<T>::Dispatch(void* self, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return static_cast<TNativeWnd<T>*>(self)->OnWndMsg(hWnd, uMsg, wParam, lParam);
}

template <class T>
LRESULT TNativeWnd<T>::OnWndMsg(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Messages nest (a handler may send more): keep the outer one for when this returns.
  const tagMSG* outerPtr = m_pCurMsg;
  tagMSG outer = m_curMsg;
  m_curMsg = tagMSG{};
  m_curMsg.hwnd = hWnd;
  m_curMsg.message = uMsg;
  m_curMsg.wParam = wParam;
  m_curMsg.lParam = lParam;
  m_pCurMsg = &m_curMsg;
  if (!m_hWnd) m_hWnd = hWnd;  // WM_CREATE comes before CreateWindowExA returns

  LRESULT lResult = 0;
  BOOL handled = FALSE;
  if (m_msgHandler.fun) {
    tagMSG msg = m_curMsg;
    handled = m_msgHandler.fun(&msg, &lResult, m_msgHandler.ctx);
  }
  if (!handled) handled = ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0);
  if (!handled)
    lResult = m_prevProc ? m_prevProc(hWnd, uMsg, wParam, lParam) : DefWindowProcA(hWnd, uMsg, wParam, lParam);

  m_curMsg = outer;
  m_pCurMsg = outerPtr;
  if (uMsg == WM_NCDESTROY) {
    Unbind(hWnd, this);
    if (m_hWnd == hWnd) {
      m_hWnd = NULL;
      m_prevProc = nullptr;
    }
    if (t_capture == hWnd) t_capture = NULL;
    if (t_focus == hWnd) t_focus = NULL;
    OnFinalMessage(hWnd);
  }
  return lResult;
}

template class TNativeWnd<INativeWnd>;
template class TNativeWnd<IHostWnd>;
template class TNativeWnd<IHostDialog>;

}  // namespace KUVO
