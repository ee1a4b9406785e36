/*
 * Ties an object to a native window: windows it creates use a registered class whose procedure
 * looks the handle up in a process-wide table and forwards to the object's Dispatch, while a
 * subclassed window gets that procedure swapped in and keeps its old one as the fallback. During
 * CreateWindowExA a thread-local record stands in until the first message binds the new handle.
 * Dispatch holds a reference around OnWndMsg, which tries the message handler, then
 * ProcessWindowMessage, then the previous or default procedure, and on the window's end unbinds it
 * and calls OnFinalMessage. Capture and focus are kept per thread, and the text, id and parent in
 * the object.
 */
#include "kuvo4/SNativeWnd.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "Geometry.h"

namespace KUVO {

namespace {

// Registered once by EnsureClass; every window CreateNative makes belongs to this class.
const char kWndClass[] = "KuvoNativeWnd";

typedef LRESULT (*DispatchFn)(void*, HWND, UINT, WPARAM, LPARAM);
// A plain function plus an object pointer, so neither the table nor the procedure needs to know
// the object's type.
struct Binding {
  DispatchFn fn;
  void* obj;
};

// Which object serves which window; windows of every thread share it.
std::mutex& BindingLock() {
  // Allocated and never deleted, so it stays usable during static destruction.
  static std::mutex* m = new std::mutex();
  return *m;
}
std::unordered_map<HWND, Binding>& Bindings() {
  static auto* map = new std::unordered_map<HWND, Binding>();
  return *map;
}

void Bind(HWND hWnd, DispatchFn fn, void* obj) {
  std::lock_guard<std::mutex> guard(BindingLock());
  // Overwrites any earlier binding of the same handle.
  Bindings()[hWnd] = Binding{fn, obj};
}

void Unbind(HWND hWnd, void* obj) {
  std::lock_guard<std::mutex> guard(BindingLock());
  auto it = Bindings().find(hWnd);
  // Removes only the caller's own binding, so an object cannot drop one that another object has
  // since made for the same handle.
  if (it != Bindings().end() && it->second.obj == obj) Bindings().erase(it);
}

// The object whose CreateWindowExA is running on this thread: WM_CREATE comes before the
// handle is known to the caller.
thread_local Binding t_creating{nullptr, nullptr};
// Capture and focus are tracked per thread here, not asked of the window system.
thread_local HWND t_capture = NULL;
thread_local HWND t_focus = NULL;

LRESULT CALLBACK_WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // The lookup holds the lock and the call does not, so a handler may bind or unbind windows.
  Binding b{nullptr, nullptr};
  {
    std::lock_guard<std::mutex> guard(BindingLock());
    auto it = Bindings().find(hWnd);
    if (it != Bindings().end()) b = it->second;
  }
  // The first message for an unknown handle on a thread inside CreateNative claims that creation;
  // clearing the record means no other unbound window can be claimed by it.
  if (!b.fn && t_creating.fn) {
    b = t_creating;
    t_creating = Binding{nullptr, nullptr};
    Bind(hWnd, b.fn, b.obj);
  }
  // Windows with no object fall back to the default procedure.
  if (!b.fn) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  return b.fn(b.obj, hWnd, uMsg, wParam, lParam);
}

bool EnsureClass() {
  // Runs once, even across threads; a failed registration stays failed for every later call.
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

SNativeWnd::SNativeWnd()
    : m_hWnd(NULL),
      m_prevProc(nullptr),
      m_nID(0),
      m_hParent(NULL),
      m_pCurMsg(nullptr),
      m_msgHandler{nullptr, nullptr},
      m_ending(false) {
  memset(&m_curMsg, 0, sizeof m_curMsg);
}

long SNativeWnd::AddRef() { return InterlockedIncrement(&m_cRef); }

long SNativeWnd::Release() {
  long ret = InterlockedDecrement(&m_cRef);
  if (ret == 0) {
    // Marked before OnFinalRelease, so dispatches that run during the end neither add nor drop
    // references.
    m_ending = true;
    OnFinalRelease();
  }
  return ret;
}

SNativeWnd::~SNativeWnd() {
  if (!m_hWnd) return;
  // The window outlives its object only as a plain window: its messages no longer reach us.
  HWND hWnd = m_hWnd;
  m_hWnd = NULL;
  // Unbound before the procedure is restored or the window destroyed, so messages those steps send
  // no longer reach this object.
  Unbind(hWnd, this);
  if (m_prevProc) {
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_prevProc));
  } else {
    ::DestroyWindow(hWnd);
  }
}

HWND SNativeWnd::CreateNative(const char* lpWindowName, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth,
                              int nHeight, HWND hWndParent, int nID, void* lpParam) {
  // Fails when this object already has a window or the class cannot be registered.
  if (m_hWnd || !EnsureClass()) return NULL;
  m_nID = nID;
  m_hParent = hWndParent;
  m_text = lpWindowName ? lpWindowName : "";
  // Saved and restored, so a creation nested inside another window's message handler leaves the
  // thread's record as it found it.
  Binding saved = t_creating;
  t_creating = Binding{&SNativeWnd::Dispatch, this};
  // The creation messages arrive synchronously inside this call, and the first one binds the
  // handle through CALLBACK_WndProc.
  HWND hWnd = CreateWindowExA(dwExStyle, kWndClass, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, NULL,
                              NULL, lpParam);
  t_creating = saved;
  // A window destroyed during its creation has already left through WM_NCDESTROY.
  if (!hWnd) return NULL;
  // OnWndMsg may already have set it from an earlier message; both hold the same handle.
  m_hWnd = hWnd;
  return hWnd;
}

HWND SNativeWnd::GetHwnd() { return m_hWnd; }

BOOL SNativeWnd::SubclassWindow(HWND hWnd) {
  if (m_hWnd || !hWnd || !::IsWindow(hWnd) || !EnsureClass()) return FALSE;
  // A window one of our objects already serves: its procedure is ours, so taking it as the
  // previous one would send every message back to us without end.
  if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC)) == &CALLBACK_WndProc) return FALSE;
  // Bound before the procedure is swapped, so the first message through it finds this object.
  Bind(hWnd, &SNativeWnd::Dispatch, this);
  WNDPROC prev =
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_WndProc)));
  // A null previous procedure means the swap failed, so the binding is undone.
  if (!prev) {
    Unbind(hWnd, this);
    return FALSE;
  }
  m_prevProc = prev;
  m_hWnd = hWnd;
  return TRUE;
}

HWND SNativeWnd::UnsubclassWindow(BOOL bForce) {
  // A created window has no previous procedure, so only a subclassed one can be given back.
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

const tagMSG* SNativeWnd::GetCurrentMessage() const { return m_pCurMsg; }

int SNativeWnd::GetDlgCtrlID() const { return m_nID; }

UINT SNativeWnd::GetStyle() const { return m_hWnd ? (UINT)::GetWindowLongPtrA(m_hWnd, GWL_STYLE) : 0; }

UINT SNativeWnd::GetExStyle() const { return m_hWnd ? (UINT)::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE) : 0; }

LONG_PTR SNativeWnd::GetWindowLongPtrA(int nIndex) const {
  // The id lives in the object, not the window: GWLP_ID never reaches the window system.
  if (nIndex == GWLP_ID) return m_nID;
  return m_hWnd ? ::GetWindowLongPtrA(m_hWnd, nIndex) : 0;
}

LONG_PTR SNativeWnd::SetWindowLongPtrA(int nIndex, LONG_PTR dwNewLong) {
  if (nIndex == GWLP_ID) {
    LONG_PTR old = m_nID;
    m_nID = (int)dwNewLong;
    return old;
  }
  return m_hWnd ? ::SetWindowLongPtrA(m_hWnd, nIndex, dwNewLong) : 0;
}

int SNativeWnd::GetID() const { return GetDlgCtrlID(); }

LONG_PTR SNativeWnd::SetID(int nID) { return SetWindowLongPtrA(GWLP_ID, (LONG_PTR)nID); }

LRESULT SNativeWnd::ReflectNotifications(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  HWND hChild = NULL;
  // WM_NOTIFY names the sender in its NMHDR and WM_COMMAND in lParam; the message goes back to
  // that child offset by OCM__BASE.
  if (uMsg == WM_NOTIFY && lParam != 0) hChild = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
  if (uMsg == WM_COMMAND && lParam != 0) hChild = reinterpret_cast<HWND>(lParam);
  // No child, this window itself, or a dead handle leaves the message unhandled.
  if (!hChild || hChild == m_hWnd || !::IsWindow(hChild)) {
    bHandled = FALSE;
    return 0;
  }
  return ::SendMessageA(hChild, OCM__BASE + uMsg, wParam, lParam);
}

HWND SNativeWnd::GetParent() { return m_hParent; }

HWND SNativeWnd::SetParent(HWND hWndNewParent) {
  // Only the stored parent changes; the window system's parent is untouched.
  if (!m_hWnd || hWndNewParent == m_hWnd) return NULL;
  HWND old = m_hParent;
  m_hParent = hWndNewParent;
  return old;
}

BOOL SNativeWnd::IsWindowEnabled() const { return m_hWnd && !(GetStyle() & WS_DISABLED); }

BOOL SNativeWnd::ModifyStyle(UINT dwRemove, UINT dwAdd, UINT) {
  if (!m_hWnd) return FALSE;
  UINT style = GetStyle();
  UINT updated = (style & ~dwRemove) | dwAdd;
  // Returns FALSE when the bits would not change, as when adding WS_VISIBLE to a visible window;
  // the third argument is ignored.
  if (updated == style) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_STYLE, (LONG_PTR)updated);
  return TRUE;
}

BOOL SNativeWnd::ModifyStyleEx(UINT dwRemove, UINT dwAdd, UINT) {
  if (!m_hWnd) return FALSE;
  UINT style = GetExStyle();
  UINT updated = (style & ~dwRemove) | dwAdd;
  if (updated == style) return FALSE;
  ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, (LONG_PTR)updated);
  return TRUE;
}

BOOL SNativeWnd::SetWindowPos(HWND, int x, int y, int cx, int cy, UINT nFlags) {
  RECT rc;
  if (!GetWindowRect(&rc)) return FALSE;
  // The first argument, the z-order, is ignored. With SWP_NOMOVE or SWP_NOSIZE the current
  // position or size is kept, and showing or hiding only changes WS_VISIBLE.
  if (nFlags & SWP_NOMOVE) {
    x = rc.left;
    y = rc.top;
  }
  if (nFlags & SWP_NOSIZE) {
    cx = RectWidth(rc);
    cy = RectHeight(rc);
  }
  if (!::MoveWindow(m_hWnd, x, y, cx, cy, TRUE)) return FALSE;
  if (nFlags & SWP_SHOWWINDOW) ModifyStyle(0, WS_VISIBLE);
  if (nFlags & SWP_HIDEWINDOW) ModifyStyle(WS_VISIBLE, 0);
  return TRUE;
}

BOOL SNativeWnd::CenterWindow(HWND hWndCenter) {
  RECT rc, ref;
  if (!GetWindowRect(&rc)) return FALSE;
  // Headless there is no screen to centre on: a reference window is needed.
  HWND hRef = hWndCenter ? hWndCenter : m_hParent;
  if (!hRef || !::GetWindowRect(hRef, &ref)) return FALSE;
  int w = RectWidth(rc), h = RectHeight(rc);
  // Example: reference (100,100)-(500,400) and a window 200 by 100 give x = 100 + (400-200)/2 =
  // 200 and y = 100 + (300-100)/2 = 200.
  int x = Sum(ref.left, Diff(RectWidth(ref), w) / 2);
  int y = Sum(ref.top, Diff(RectHeight(ref), h) / 2);
  return ::MoveWindow(m_hWnd, x, y, w, h, TRUE);
}

BOOL SNativeWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

BOOL SNativeWnd::IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }

BOOL SNativeWnd::Invalidate(BOOL) { return FALSE; }

BOOL SNativeWnd::InvalidateRect(const tagRECT*, BOOL) { return FALSE; }

BOOL SNativeWnd::GetWindowRect(tagRECT* lpRect) const {
  return m_hWnd && lpRect ? ::GetWindowRect(m_hWnd, lpRect) : FALSE;
}

BOOL SNativeWnd::GetClientRect(tagRECT* lpRect) const {
  return m_hWnd && lpRect ? ::GetClientRect(m_hWnd, lpRect) : FALSE;
}

// Points and rectangles from script may lie anywhere in the int range: they move through
// Geometry.h and stay at the range's ends.
BOOL SNativeWnd::ClientToScreen(tagPOINT* lpPoint) const {
  POINT o;
  if (!m_hWnd || !lpPoint || !ClientOrigin(m_hWnd, &o)) return FALSE;
  *lpPoint = PointPlus(*lpPoint, o);
  return TRUE;
}

BOOL SNativeWnd::ClientToScreen2(tagRECT* lpRect) const {
  POINT o;
  if (!m_hWnd || !lpRect || !ClientOrigin(m_hWnd, &o)) return FALSE;
  *lpRect = RectPlus(*lpRect, o);
  return TRUE;
}

BOOL SNativeWnd::ScreenToClient(tagPOINT* lpPoint) const {
  POINT o;
  if (!m_hWnd || !lpPoint || !ClientOrigin(m_hWnd, &o)) return FALSE;
  *lpPoint = PointMinus(*lpPoint, o);
  return TRUE;
}

BOOL SNativeWnd::ScreenToClient2(tagRECT* lpRect) const {
  POINT o;
  if (!m_hWnd || !lpRect || !ClientOrigin(m_hWnd, &o)) return FALSE;
  *lpRect = RectMinus(*lpRect, o);
  return TRUE;
}

// Maps exactly nCount points of lpPoint: the caller's array must hold them.
int SNativeWnd::MapWindowPoints(HWND hWndTo, tagPOINT* lpPoint, UINT nCount) const {
  POINT from, to;
  if (!m_hWnd || (nCount && !lpPoint) || !ClientOrigin(m_hWnd, &from) || !ClientOrigin(hWndTo, &to)) return 0;
  // Example: origins (10,20) and (4,5) give d = (6,15), so the point (1,1) maps to (7,16).
  const POINT d = PointMinus(from, to);
  for (UINT i = 0; i < nCount; ++i) lpPoint[i] = PointPlus(lpPoint[i], d);
  // The offsets packed as the low and high words.
  return (int)MAKELPARAM(d.x, d.y);
}

int SNativeWnd::MapWindowRect(HWND hWndTo, tagRECT* lpRect) const {
  // A RECT lies in memory as two points, top-left then bottom-right, so both corners move.
  return lpRect ? MapWindowPoints(hWndTo, reinterpret_cast<tagPOINT*>(lpRect), 2) : 0;
}

unsigned long SNativeWnd::SetTimer(unsigned long nIDEvent, UINT nElapse, FunNativeTimer lpfnTimer) {
  return m_hWnd ? ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer) : 0;
}

BOOL SNativeWnd::KillTimer(unsigned long nIDEvent) { return m_hWnd ? ::KillTimer(m_hWnd, nIDEvent) : FALSE; }

_SDC* SNativeWnd::GetDC() { return nullptr; }

_SDC* SNativeWnd::GetWindowDC() { return nullptr; }

int SNativeWnd::ReleaseDC(_SDC*) { return 0; }

BOOL SNativeWnd::CreateCaret(_Handle*, int, int) { return FALSE; }

BOOL SNativeWnd::HideCaret() { return FALSE; }

BOOL SNativeWnd::ShowCaret() { return FALSE; }

HWND SNativeWnd::GetCapture() {
  // A captured window that has since died is forgotten.
  if (t_capture && !::IsWindow(t_capture)) t_capture = NULL;
  return t_capture;
}

HWND SNativeWnd::SetCapture() {
  if (!m_hWnd) return NULL;
  // The previous capture of this thread, which may belong to another window.
  HWND old = GetCapture();
  t_capture = m_hWnd;
  return old;
}

BOOL SNativeWnd::ReleaseCapture() {
  // Only the window holding this thread's capture can release it.
  if (!m_hWnd || t_capture != m_hWnd) return FALSE;
  t_capture = NULL;
  return TRUE;
}

HWND SNativeWnd::SetFocus() {
  if (!m_hWnd) return NULL;
  // The previous focus is reported only while its window lives; no focus messages are sent.
  HWND old = (t_focus && ::IsWindow(t_focus)) ? t_focus : NULL;
  t_focus = m_hWnd;
  return old;
}

LRESULT SNativeWnd::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::SendMessageA(m_hWnd, message, wParam, lParam) : 0;
}

BOOL SNativeWnd::PostMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
  return m_hWnd ? ::PostMessageA(m_hWnd, message, wParam, lParam) : FALSE;
}

BOOL SNativeWnd::SendNotifyMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return FALSE;
  // Sent at once on the window's own thread, queued otherwise; the caller never waits.
  if (GetWindowThreadProcessId(m_hWnd, NULL) == GetCurrentThreadId()) {
    ::SendMessageA(m_hWnd, message, wParam, lParam);
    return TRUE;
  }
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

BOOL SNativeWnd::SetWindowTextA(const char* lpszString) {
  if (!m_hWnd) return FALSE;
  // Only the stored text changes; the window's own title does not.
  m_text = lpszString ? lpszString : "";
  return TRUE;
}

int SNativeWnd::GetWindowTextA(char* lpszStringBuf, int nMaxCount) const {
  if (!m_hWnd || !lpszStringBuf || nMaxCount <= 0) return 0;
  // Example: text "Hello" with nMaxCount 4 copies "Hel", adds the terminator and returns 3.
  size_t n = std::min(m_text.size(), (size_t)nMaxCount - 1);
  memcpy(lpszStringBuf, m_text.data(), n);
  lpszStringBuf[n] = 0;
  return (int)n;
}

BOOL SNativeWnd::IsIconic() const { return (GetStyle() & WS_MINIMIZE) != 0; }

BOOL SNativeWnd::IsZoomed() const { return (GetStyle() & WS_MAXIMIZE) != 0; }

BOOL SNativeWnd::IsWindowVisible() const { return (GetStyle() & WS_VISIBLE) != 0; }

BOOL SNativeWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  return m_hWnd ? ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint) : FALSE;
}

BOOL SNativeWnd::MoveWindow2(const tagRECT* lpRect, BOOL bRepaint) {
  if (!lpRect) return FALSE;
  return MoveWindow(lpRect->left, lpRect->top, RectWidth(*lpRect), RectHeight(*lpRect), bRepaint);
}

BOOL SNativeWnd::ShowWindow(int nCmdShow) {
  if (!m_hWnd) return FALSE;
  // Visibility before the change is what gets returned: showing a hidden window gives FALSE.
  BOOL wasVisible = IsWindowVisible();
  UINT style = GetStyle();
  switch (nCmdShow) {
    case SW_HIDE:
      style &= ~WS_VISIBLE;
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      // Minimizing clears maximize and maximizing clears minimize, so at most one of them is set.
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

int SNativeWnd::SetWindowRgn(_Handle*, BOOL) { return 0; }

BOOL SNativeWnd::SetLayeredWindowAttributes(UINT, BYTE, UINT) { return FALSE; }

BOOL SNativeWnd::UpdateLayeredWindow(_SDC*, tagPOINT*, tagSIZE*, _SDC*, tagPOINT*, UINT, _BLENDFUNCTION*, UINT) {
  return FALSE;
}

void SNativeWnd::SetMsgHandler(FunMsgHandler fun, void* ctx) {
  m_msgHandler.fun = fun;
  m_msgHandler.ctx = ctx;
}

_MsgHandlerInfo* SNativeWnd::GetMsgHandler() { return &m_msgHandler; }

BOOL SNativeWnd::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&, DWORD) { return FALSE; }

void SNativeWnd::OnFinalMessage(HWND) {}

LRESULT SNativeWnd::Dispatch(void* self, HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  SNativeWnd* wnd = static_cast<SNativeWnd*>(self);
  // A handler may end the window (WM_CLOSE's default, DestroyWindow, the application's end), and
  // the window's end gives up the reference it held (OnFinalMessage): the object stays until every
  // dispatch running on it has returned. One already ending has no reference left to hold.
  if (wnd->m_ending) return wnd->OnWndMsg(hWnd, uMsg, wParam, lParam);
  wnd->AddRef();
  LRESULT lResult = wnd->OnWndMsg(hWnd, uMsg, wParam, lParam);
  wnd->Release();  // may end the object: nothing after this
  return lResult;
}

LRESULT SNativeWnd::OnWndMsg(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Messages nest (a handler may send more): keep the outer one for when this returns.
  const tagMSG* outerPtr = m_pCurMsg;
  // Copied by value, because the nested call overwrites m_curMsg itself.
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
  // The handler works on a copy, so changes it makes to the message do not reach the later stages.
  if (m_msgHandler.fun) {
    tagMSG msg = m_curMsg;
    handled = m_msgHandler.fun(&msg, &lResult, m_msgHandler.ctx);
  }
  // The order is the message handler, then ProcessWindowMessage, then the previous procedure of a
  // subclassed window or the default one.
  if (!handled) handled = ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, 0);
  if (!handled)
    lResult = m_prevProc ? m_prevProc(hWnd, uMsg, wParam, lParam) : DefWindowProcA(hWnd, uMsg, wParam, lParam);

  // Restored before the end-of-window step, so OnFinalMessage runs with the outer message current.
  m_curMsg = outer;
  m_pCurMsg = outerPtr;
  // Only the window's real end counts; the same number sent from elsewhere is an ordinary message.
  if (uMsg == WM_NCDESTROY && MarploIsWindowDestroying(hWnd)) {
    Unbind(hWnd, this);
    // Cleared only when this is the object's own window; the capture and focus this thread holds
    // for it are dropped as well.
    if (m_hWnd == hWnd) {
      m_hWnd = NULL;
      m_prevProc = nullptr;
    }
    if (t_capture == hWnd) t_capture = NULL;
    if (t_focus == hWnd) t_focus = NULL;
    // Last step: it may end this object, after which only the local result is used.
    OnFinalMessage(hWnd);
  }
  return lResult;
}

}  // namespace KUVO
