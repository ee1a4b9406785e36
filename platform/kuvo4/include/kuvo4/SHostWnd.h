// The framework's host window (headless: no drawing): a native window made from a layout,
// holding a window tree, with the message map that its derived classes fall back on.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "IHostWnd.h"
#include "IWindow.h"
#include "SNativeWnd.h"
#include "SNcPainter.h"
#include "SwndContainerImpl.h"

namespace KUVO {

class SWindow;

// A host window. Its root window exists from construction to destruction (empty until the
// layout is loaded). Creating the native window loads the layout named at construction or by
// SetLayoutId (the resource "layout:<name>", see the README) while WM_CREATE is handled, and
// sends WM_INITDIALOG once the window is made; destroying it destroys the root's children.
// While its native window exists the framework holds a reference on the host, given back when
// the window ends (WM_NCDESTROY); hosts still open when the application ends are destroyed then.
// Mouse messages go to the visible, enabled window under the point (or the capture holder),
// keyboard messages to the focused window of the host.
//
// The host keeps its root, its non-client painter, its layout document and its drop dispatcher by
// a reference each; the window under the mouse by its handle. What keeps the host without owning
// it (its windows, its painter, its drop dispatcher) keeps its container handle and finds it with
// FromHandle, so a host that has gone is found by none of them. The presenter is an opaque value
// of the caller's, handed back as given: the headless host presents nothing.
class KUVO_EXPORT SHostWnd : public TNativeWndProxy<IHostWnd>, public SwndContainerImpl {
 public:
  explicit SHostWnd(const char* pszLayoutId = NULL);
  virtual ~SHostWnd();

  // ---- IHostWnd (and the two INativeWnd operations that the host implements itself) ----
  BOOL DestroyWindow() override;
  BOOL ShowWindow(int nCmdShow) override;
  // A zero width and height take the layout's "width" and "height".
  HWND CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                IXmlNode* xmlInit) override;
  HWND Create(HWND hWndParent, int x = 0, int y = 0, int nWidth = 0, int nHeight = 0) override;
  void SetLayoutId(const char* pszLayoutId) override { m_strLayoutId = pszLayoutId; }
  // Takes a <host> element (or a document or node holding one) as the layout to use.
  BOOL InitFromXml(IXmlNode* pNode) override;
  IWindow* GetIRoot() override { return m_pRoot; }
  BOOL IsTranslucent() const override;
  IHostPresenter* GetPresenter() override;
  void SetPresenter(IHostPresenter* pPresenter) override;
  IMessageLoop* GetMsgLoop() override;
  IWindow* FindIChildByID(int nId) override { return GetIRoot()->FindIChildByID(nId); }
  IWindow* FindIChildByName(const wchar_t* pszName) override { return GetIRoot()->FindIChildByName(pszName); }
  IWindow* FindIChildByNameA(const char* pszName) override { return GetIRoot()->FindIChildByNameA(pszName); }
  INcPainter* GetNcPainter() override { return m_pNcPainter; }
  void SetEventHandler(FunEvtHandler fun, void* ctx) override;
  _EventHandlerInfo* GetEventHandler() override;
  BOOL AnimateHostWindow(UINT dwTime, UINT dwFlags) override;
  void EnableDragDrop() override;
  void ShowHostWnd(int uShowCmd, BOOL bWaitAniDone) override;
  void EnablePrivateUiDef(BOOL bEnable) override;
  // Sets the root's scale and, with a rectangle, moves the window there.
  void SetScale(int nScale, const tagRECT* pDestRect) override;

  // ---- ISwndContainer ----
  HWND GetHostHwnd() override { return m_hWnd; }
  // The event handler (SetEventHandler) first, then _HandleEvent.
  BOOL OnFireEvent(IEvtArgs* evt) override;

  // ---- the framework's virtual members ----
  // The host's event map: TRUE when it handled the event (nothing here; derived hosts add).
  virtual BOOL _HandleEvent(IEvtArgs* pEvt);
  // The entry of the host's message map: keeps the message-handled flag of an outer dispatch.
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID) override {
    BOOL saved = m_bMsgHandled;
    BOOL ret = _ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
    m_bMsgHandled = saved;
    return ret;
  }
  inline BOOL _ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                    DWORD dwMsgMapID);
  // The current scale (percent): the root's.
  virtual int GetScale() const;

  // The map's message-handled flag: a handler clears it to pass the message on.
  BOOL IsMsgHandled() const { return m_bMsgHandled; }
  void SetMsgHandled(BOOL bHandled) { m_bMsgHandled = bHandled; }

  // ---- handlers of the host's message map ----
  int OnCreate(CREATESTRUCTA* lpCreateStruct);
  void OnDestroy();
  void OnSize(UINT nType, tagSIZE size);
  void OnActivate(UINT nState, BOOL bMinimized, HWND wndOther);
  void OnSetFocus(HWND wndOld);
  void OnKillFocus(HWND wndFocus);
  void OnPaint(_SDC* hdc);
  BOOL OnEraseBkgnd(_SDC* hdc);
  LRESULT OnActivateApp(UINT uMsg, WPARAM wParam, LPARAM lParam);
  BOOL OnSetCursor(HWND hWnd, UINT nHitTest, UINT message);
  void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  LRESULT OnGetObject(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnWindowPosChanging(WINDOWPOS* lpWndPos);
  void OnWindowPosChanged(WINDOWPOS* lpWndPos);
  LRESULT OnKeyEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnCommand(UINT uNotifyCode, int nID, HWND wndCtl);
  void OnSysCommand(UINT nID, tagPOINT lParam);
  void OnTimer(UINT_PTR idEvent);
  void OnMouseMove(UINT nFlags, tagPOINT point);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, tagPOINT pt);
  LRESULT OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void OnCaptureChanged(HWND wnd);
  void OnMouseLeave();
  void OnPrint(_SDC* dc, UINT uFlags);
  LRESULT OnSetLanguage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnUpdateFont(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuExEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  LRESULT OnRunTasks(UINT uMsg, WPARAM wParam, LPARAM lParam);

  // ---- the stand-in's own ----
  const char* GetLayoutId() const { return m_strLayoutId.c_str(); }
  BOOL IsDragDropEnabled() const { return m_bDragDrop; }
  BOOL IsPrivateUiDefEnabled() const { return m_bPrivateUiDef; }
  // An attribute of the layout's <host> element (title, width, height, any other), NULL if none.
  const wchar_t* GetHostAttribute(const wchar_t* pszName) const;
  // The host of a container handle (GetContainerHandle), NULL once it has gone or for another
  // kind of container: what keeps a host it does not own keeps that handle.
  static SHostWnd* FromHandle(UINT hContainer);
  // Destroys the native windows of the calling thread's hosts (the application's end).
  static void DestroyThreadHosts();

  // Framework messages of host windows.
  enum : UINT {
    UM_SETLANGUAGE = 0x2EC8,
    UM_UPDATEFONT = 0x2ECA,
    UM_MENUEVENT = 0x2ECC,
    UM_RUNTASKS = 0x2ECD,
  };

 protected:
  void OnFinalMessage(HWND hWnd) override;
  // Loads the layout into the root; an unknown layout leaves the root empty.
  void LoadLayout();
  void ApplyHostElement(IXmlNode* pHostNode);
  // Ends the windows detached from this host's tree (those that keep the host's handle `hSelf`);
  // `bMuted`: without their events.
  void DestroyOrphans(UINT hSelf, bool bMuted);
  // Where a mouse message at `pt` goes: the capture holder of this host, else the window under it.
  SWindow* MouseTarget(tagPOINT pt) const;
  void UpdateHover(SWindow* pHover);

  IWindow* m_pRoot;          // an SWindow; one reference, for the host's life
  SNcPainter* m_pNcPainter;  // one reference, for the host's life
  SStringA m_strLayoutId;
  BOOL m_bMsgHandled;
  IHostPresenter* m_pPresenter;  // the caller's opaque value, never called
  _EventHandlerInfo m_evtHandler;
  BOOL m_bDragDrop;
  BOOL m_bPrivateUiDef;
  BOOL m_bCreated;               // WM_CREATE has been handled for the present window
  BOOL m_bHeldByWnd;             // the reference that the native window holds
  BOOL m_bDying;                 // in the destructor: no event reaches the host's handlers
  UINT m_swndHover;              // the window the mouse is over
  SIZE m_szLayout;               // the layout's size, 0 when it gives none
  IXmlDoc* m_pInitXml;           // the layout given by InitFromXml (one reference)
  IDropTarget* m_pDropDispatch;  // forwards drops to the windows' drop targets (one reference)
  std::vector<std::pair<std::wstring, std::wstring>> m_hostAttrs;
};

// The host window's message map: the host's handlers, then the non-client painter's, then the
// reflection of custom-draw notifications. Each entry sets the flag before its handler and ends
// the map with TRUE when the handler left it set.
inline BOOL SHostWnd::_ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                            DWORD dwMsgMapID) {
  (void)hWnd;
  if (dwMsgMapID != 0) return FALSE;
  const tagPOINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const tagSIZE sz = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
#define KUVO_HOST_ENTRY(cond, call)  \
  if (cond) {                        \
    SetMsgHandled(TRUE);             \
    call;                            \
    if (IsMsgHandled()) return TRUE; \
  }
  KUVO_HOST_ENTRY(uMsg == WM_CREATE, lResult = (LRESULT)OnCreate((CREATESTRUCTA*)lParam))
  KUVO_HOST_ENTRY(uMsg == WM_DESTROY, (OnDestroy(), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_SIZE, (OnSize((UINT)wParam, sz), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_ACTIVATE, (OnActivate(LOWORD(wParam), HIWORD(wParam), (HWND)lParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_SETFOCUS, (OnSetFocus((HWND)wParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_KILLFOCUS, (OnKillFocus((HWND)wParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_PAINT, (OnPaint((_SDC*)wParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_ERASEBKGND, lResult = (LRESULT)OnEraseBkgnd((_SDC*)wParam))
  KUVO_HOST_ENTRY(uMsg == WM_ACTIVATEAPP, lResult = OnActivateApp(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == WM_SETCURSOR, lResult = (LRESULT)OnSetCursor((HWND)wParam, LOWORD(lParam), HIWORD(lParam)))
  KUVO_HOST_ENTRY(uMsg == WM_GETMINMAXINFO, (OnGetMinMaxInfo((MINMAXINFO*)lParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_GETOBJECT, lResult = OnGetObject(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == WM_WINDOWPOSCHANGING, (OnWindowPosChanging((WINDOWPOS*)lParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_WINDOWPOSCHANGED, (OnWindowPosChanged((WINDOWPOS*)lParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg >= 0x0100 && uMsg <= 0x0109, lResult = OnKeyEvent(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg >= 0x010D && uMsg <= 0x010F, lResult = OnKeyEvent(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == WM_COMMAND, (OnCommand(HIWORD(wParam), LOWORD(wParam), (HWND)lParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_SYSCOMMAND, (OnSysCommand((UINT)wParam, pt), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_TIMER, (OnTimer((UINT_PTR)wParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_MOUSEMOVE, (OnMouseMove((UINT)wParam, pt), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_MOUSEWHEEL, lResult = (LRESULT)OnMouseWheel(LOWORD(wParam), (short)HIWORD(wParam), pt))
  KUVO_HOST_ENTRY(uMsg >= 0x0200 && uMsg <= 0x020E, lResult = OnMouseEvent(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == WM_CAPTURECHANGED, (OnCaptureChanged((HWND)lParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_IME_CHAR || uMsg == WM_IME_REQUEST, lResult = OnKeyEvent(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == WM_MOUSELEAVE, (OnMouseLeave(), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == WM_PRINT, (OnPrint((_SDC*)wParam, (UINT)lParam), lResult = 0))
  KUVO_HOST_ENTRY(uMsg == UM_SETLANGUAGE, lResult = OnSetLanguage(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == UM_UPDATEFONT, lResult = OnUpdateFont(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == UM_MENUEVENT, lResult = OnMenuExEvent(uMsg, wParam, lParam))
  KUVO_HOST_ENTRY(uMsg == UM_RUNTASKS, lResult = OnRunTasks(uMsg, wParam, lParam))
#undef KUVO_HOST_ENTRY

  // The non-client painter, unless switched off, with its own flag kept for an outer dispatch.
  SNcPainter* painter = m_pNcPainter;
  if (painter && !painter->IsSwitchedOff()) {
    BOOL saved = painter->IsMsgHandled();
#define KUVO_PAINTER_ENTRY(cond, call) \
  if (cond) {                          \
    painter->SetMsgHandled(TRUE);      \
    call;                              \
    if (painter->IsMsgHandled()) {     \
      painter->SetMsgHandled(saved);   \
      return TRUE;                     \
    }                                  \
  }
    KUVO_PAINTER_ENTRY(uMsg == WM_NCCALCSIZE, lResult = painter->OnNcCalcSize((BOOL)wParam, lParam))
    KUVO_PAINTER_ENTRY(uMsg == WM_NCACTIVATE, lResult = (LRESULT)painter->OnNcActivate((BOOL)wParam))
    KUVO_PAINTER_ENTRY(uMsg == WM_NCHITTEST, lResult = (LRESULT)(unsigned long)painter->OnNcHitTest(pt))
    KUVO_PAINTER_ENTRY(uMsg == WM_NCPAINT, (painter->OnNcPaint((_Handle*)wParam), lResult = 0))
    KUVO_PAINTER_ENTRY(uMsg == WM_NCDESTROY, (painter->OnNcDestroy(), lResult = 0))
    KUVO_PAINTER_ENTRY(uMsg == WM_SETTEXT, lResult = painter->OnSetText((const char*)lParam))
    KUVO_PAINTER_ENTRY(uMsg == WM_SIZE, (painter->OnSize((UINT)wParam, sz), lResult = 0))
    KUVO_PAINTER_ENTRY(uMsg == WM_NCLBUTTONDOWN, (painter->OnNcLButtonDown((UINT)wParam, pt), lResult = 0))
    KUVO_PAINTER_ENTRY(uMsg >= 0x00A0 && uMsg <= 0x00A9, lResult = painter->OnNcMouseEvent(uMsg, wParam, lParam))
    KUVO_PAINTER_ENTRY(uMsg == WM_NCMOUSELEAVE, lResult = painter->OnNcMouseLeave(uMsg, wParam, lParam))
    KUVO_PAINTER_ENTRY(uMsg == WM_SETTINGCHANGE || uMsg == WM_SYSCOLORCHANGE,
                       lResult = painter->OnRepaint(uMsg, wParam, lParam))
    KUVO_PAINTER_ENTRY(uMsg == WM_TIMER, (painter->OnTimer((UINT_PTR)wParam), lResult = 0))
#undef KUVO_PAINTER_ENTRY
    painter->SetMsgHandled(saved);
  }

  // Custom-draw notifications go back to the control that sent them. A message without its
  // record (lParam 0, as a script may send it) is left alone.
  if (uMsg == WM_NOTIFY && lParam != 0 && ((const NMHDR*)lParam)->code == (UINT)NM_CUSTOMDRAW) {
    BOOL bHandled = TRUE;
    lResult = ReflectNotifications(uMsg, wParam, lParam, bHandled);
    return bHandled;
  }
  return FALSE;
}

// Joins interface T (derived from IHostWnd) to SHostWnd: T comes first in the object, each
// native-window operation calls the SNativeWnd part inside the SHostWnd base and each host
// operation the SHostWnd base's member.
template <class T>
class THostWndProxy : public T, public SHostWnd {
 public:
  explicit THostWndProxy(const char* pszLayoutId = NULL) : SHostWnd(pszLayoutId) {}
  virtual ~THostWndProxy() {}

  KUVO_NATIVE_WND_FORWARDERS();
  BOOL DestroyWindow() override { return SHostWnd::DestroyWindow(); }
  BOOL ShowWindow(int nCmdShow) override { return SHostWnd::ShowWindow(nCmdShow); }

  HWND CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                IXmlNode* xmlInit) override {
    return SHostWnd::CreateEx(hWndParent, dwStyle, dwExStyle, x, y, nWidth, nHeight, xmlInit);
  }
  HWND Create(HWND hWndParent, int x = 0, int y = 0, int nWidth = 0, int nHeight = 0) override {
    return SHostWnd::Create(hWndParent, x, y, nWidth, nHeight);
  }
  void SetLayoutId(const char* pszLayoutId) override { SHostWnd::SetLayoutId(pszLayoutId); }
  BOOL InitFromXml(IXmlNode* pNode) override { return SHostWnd::InitFromXml(pNode); }
  IWindow* GetIRoot() override { return SHostWnd::GetIRoot(); }
  BOOL IsTranslucent() const override { return SHostWnd::IsTranslucent(); }
  IHostPresenter* GetPresenter() override { return SHostWnd::GetPresenter(); }
  void SetPresenter(IHostPresenter* pPresenter) override { SHostWnd::SetPresenter(pPresenter); }
  IWindow* FindIChildByID(int nId) override { return SHostWnd::FindIChildByID(nId); }
  IWindow* FindIChildByName(const wchar_t* pszName) override { return SHostWnd::FindIChildByName(pszName); }
  IWindow* FindIChildByNameA(const char* pszName) override { return SHostWnd::FindIChildByNameA(pszName); }
  INcPainter* GetNcPainter() override { return SHostWnd::GetNcPainter(); }
  void SetEventHandler(FunEvtHandler fun, void* ctx) override { SHostWnd::SetEventHandler(fun, ctx); }
  _EventHandlerInfo* GetEventHandler() override { return SHostWnd::GetEventHandler(); }
  BOOL AnimateHostWindow(UINT dwTime, UINT dwFlags) override { return SHostWnd::AnimateHostWindow(dwTime, dwFlags); }
  void EnableDragDrop() override { SHostWnd::EnableDragDrop(); }
  void ShowHostWnd(int uShowCmd, BOOL bWaitAniDone) override { SHostWnd::ShowHostWnd(uShowCmd, bWaitAniDone); }
  void EnablePrivateUiDef(BOOL bEnable) override { SHostWnd::EnablePrivateUiDef(bEnable); }
  void SetScale(int nScale, const tagRECT* pDestRect) override { SHostWnd::SetScale(nScale, pDestRect); }

  int GetID() const override { return this->GetDlgCtrlID(); }
  LONG_PTR SetID(int nID) override { return this->SetWindowLongPtrA(GWLP_ID, (LONG_PTR)nID); }
};

}  // namespace KUVO
