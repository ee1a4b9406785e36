// The host window: a native window made from a layout, with its window tree and input routing.
#include "kuvo4/SHostWnd.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "SHostDropTarget.h"
#include "internal.h"
#include "kuvo4/SApplication.h"
#include "kuvo4/SEvents.h"
#include "kuvo4/SWindow.h"
#include "kuvo4/SWindowMgr.h"

namespace KUVO {

namespace {

// The hosts of each thread whose native window exists, for the application's end.
std::mutex& HostsLock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
std::map<DWORD, std::set<SHostWnd*>>& Hosts() {
  static auto* h = new std::map<DWORD, std::set<SHostWnd*>>();
  return *h;
}

bool IsLive(SHostWnd* host) {
  std::lock_guard<std::mutex> guard(HostsLock());
  auto it = Hosts().find(GetCurrentThreadId());
  return it != Hosts().end() && it->second.count(host);
}

SWindow* Root(IWindow* root) { return static_cast<SWindow*>(root); }

void MuteSubtree(IWindow* wnd) {
  wnd->SetEventMute(TRUE);
  for (UINT i = 0; i < wnd->GetChildrenCount(); i++) MuteSubtree(wnd->GetIChild((int)i));
}

}  // namespace

SHostWnd::SHostWnd(const char* pszLayoutId)
    : m_pRoot(new SWindow(L"root")),
      m_pNcPainter(new SNcPainter(this)),
      m_strLayoutId(pszLayoutId),
      m_bMsgHandled(FALSE),
      m_pPresenter(nullptr),
      m_evtHandler{nullptr, nullptr},
      m_bDragDrop(FALSE),
      m_bPrivateUiDef(FALSE),
      m_bCreated(FALSE),
      m_bHeldByWnd(FALSE),
      m_bDying(FALSE),
      m_swndHover(0),
      m_szLayout{0, 0},
      m_pInitXml(nullptr),
      m_pDropDispatch(new SHostDropTarget(this)) {
  m_pRoot->SetContainer(this);
}

SHostWnd::~SHostWnd() {
  // Only a host deleted without its last release can still have its window: end the window
  // while the host is whole, without giving back a reference that is already gone.
  m_bHeldByWnd = FALSE;
  m_bDying = TRUE;
  // From here on nothing finds the host by its handle (its painter, its drop target, the windows
  // a script kept past it). The host may go inside a collection of script objects: its windows
  // end without events.
  const UINT self = GetContainerHandle();
  RetireContainerHandle();
  Root(m_pRoot)->SetContainer(nullptr);
  MuteSubtree(m_pRoot);
  if (m_hWnd && !m_prevProc) ::DestroyWindow(m_hWnd);
  {
    std::lock_guard<std::mutex> guard(HostsLock());
    for (auto& entry : Hosts()) entry.second.erase(this);
  }
  static_cast<SHostDropTarget*>(m_pDropDispatch)->EndDrag();
  m_pDropDispatch->Release();
  Root(m_pRoot)->DestroyAllChildren();
  DestroyOrphans(self, true);
  m_pRoot->Release();
  m_pNcPainter->Release();
  if (m_pInitXml) m_pInitXml->Release();
}

// ---- creation and destruction -----------------------------------------------------------------

HWND SHostWnd::CreateEx(HWND hWndParent, UINT dwStyle, UINT dwExStyle, int x, int y, int nWidth, int nHeight,
                        IXmlNode* xmlInit) {
  if (m_hWnd) return NULL;
  if (xmlInit && !InitFromXml(xmlInit)) return NULL;
  HWND hWnd = CreateNative(NULL, dwStyle, dwExStyle, x, y, nWidth, nHeight, hWndParent, 0, NULL);
  if (!hWnd) return NULL;
  // The window holds its host until it ends.
  AddRef();
  m_bHeldByWnd = TRUE;
  {
    std::lock_guard<std::mutex> guard(HostsLock());
    Hosts()[GetCurrentThreadId()].insert(this);
  }
  if (nWidth == 0 && nHeight == 0 && (m_szLayout.cx > 0 || m_szLayout.cy > 0))
    ::MoveWindow(hWnd, x, y, m_szLayout.cx, m_szLayout.cy, TRUE);
  if (::IsWindow(hWnd)) ::SendMessageA(hWnd, WM_INITDIALOG, 0, 0);
  return ::IsWindow(hWnd) ? hWnd : NULL;
}

HWND SHostWnd::Create(HWND hWndParent, int x, int y, int nWidth, int nHeight) {
  return CreateEx(hWndParent, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, x, y, nWidth, nHeight, NULL);
}

BOOL SHostWnd::InitFromXml(IXmlNode* pNode) {
  if (!pNode) return FALSE;
  SXmlDoc* doc = new SXmlDoc();
  const wchar_t* name = pNode->Name();
  if (name && *name) {
    doc->Root()->AppendCopyNode(pNode);
  } else {
    for (IXmlNode* child = pNode->FirstChild(); child; child = child->NextSibling()) doc->Root()->AppendCopyNode(child);
  }
  if (m_pInitXml) m_pInitXml->Release();
  m_pInitXml = doc;
  return TRUE;
}

SHostWnd* SHostWnd::FromHandle(UINT hContainer) {
  return dynamic_cast<SHostWnd*>(SwndContainerBase::FromHandle(hContainer));
}

BOOL SHostWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

void SHostWnd::OnFinalMessage(HWND) {
  {
    std::lock_guard<std::mutex> guard(HostsLock());
    auto it = Hosts().find(GetCurrentThreadId());
    if (it != Hosts().end()) it->second.erase(this);
  }
  if (m_bHeldByWnd) {
    m_bHeldByWnd = FALSE;
    Release();  // the dispatch of this message holds the host until it returns
  }
}

void SHostWnd::DestroyThreadHosts() {
  // Rounds, since a handler may open another host while one ends; a window that cannot be
  // destroyed is given up.
  for (int round = 0; round < 16; round++) {
    std::vector<SHostWnd*> hosts;
    {
      std::lock_guard<std::mutex> guard(HostsLock());
      auto it = Hosts().find(GetCurrentThreadId());
      if (it == Hosts().end() || it->second.empty()) return;
      hosts.assign(it->second.begin(), it->second.end());
    }
    for (SHostWnd* host : hosts) {
      if (!IsLive(host)) continue;
      HWND hWnd = host->m_hWnd;
      if (hWnd && ::DestroyWindow(hWnd)) continue;
      std::lock_guard<std::mutex> guard(HostsLock());
      Hosts()[GetCurrentThreadId()].erase(host);
    }
  }
}

int SHostWnd::OnCreate(CREATESTRUCTA* lpCreateStruct) {
  // A WM_CREATE that is no window's creation (sent by hand, without its record) does nothing.
  if (!lpCreateStruct || m_bCreated) return 0;
  m_bCreated = TRUE;
  ::RegisterDragDrop(m_hWnd, m_pDropDispatch);
  RECT rc = {0, 0, lpCreateStruct->cx, lpCreateStruct->cy};
  m_pRoot->Move(&rc);
  LoadLayout();
  {
    EventInit evt(m_pRoot);
    Root(m_pRoot)->RaiseEvent(&evt, TRUE);
  }
  return 0;
}

void SHostWnd::OnDestroy() {
  // WM_DESTROY sent by hand ends nothing.
  if (!m_hWnd || !MarploIsWindowDestroying(m_hWnd)) return;
  {
    EventExit evt(m_pRoot);
    Root(m_pRoot)->RaiseEvent(&evt, TRUE);
  }
  UpdateHover(nullptr);
  Root(m_pRoot)->DestroyAllChildren();
  DestroyOrphans(GetContainerHandle(), false);
  m_bCreated = FALSE;
}

void SHostWnd::DestroyOrphans(UINT hSelf, bool bMuted) {
  // Windows taken out of the tree (RemoveIChild) but still this host's end with it.
  SWindowTree& tree = SWindowTree::ForThread();
  for (SWND top : tree.GetChildren(0)) {
    SWindow* w = SWindow::FromIWindow(tree.GetWindow(top));
    if (!w || w == m_pRoot || !hSelf || w->GetContainerHandleKept() != hSelf) continue;
    if (bMuted) MuteSubtree(w);
    w->SetContainer(nullptr);
    w->Destroy();
  }
}

void SHostWnd::LoadLayout() {
  IXmlDoc* doc = m_pInitXml;
  if (doc)
    doc->AddRef();
  else
    doc = internal::LoadLayoutDoc(m_strLayoutId.c_str());
  if (!doc) return;  // no such layout: the root stays empty
  IXmlNode* host = doc->Root()->Child(L"host", TRUE);
  if (host) ApplyHostElement(host);
  if (IXmlNode* root = (host ? host : doc->Root())->Child(L"root", TRUE)) {
    SXmlScopedNode scopedRoot(root);  // the document is the host's own: read in place
    Root(m_pRoot)->InitFromXml(&scopedRoot);
  }
  doc->Release();
}

void SHostWnd::ApplyHostElement(IXmlNode* pHostNode) {
  m_hostAttrs.clear();
  for (IXmlAttr* a = pHostNode->FirstAttribute(); a; a = a->Next()) {
    m_hostAttrs.emplace_back(a->Name(), a->Value());
    std::wstring name = a->Name();
    if (name == L"title") SNativeWnd::SetWindowTextA(detail::ToUtf8(a->Value()).c_str());
    if (name == L"width") m_szLayout.cx = a->AsInt(0);
    if (name == L"height") m_szLayout.cy = a->AsInt(0);
  }
}

const wchar_t* SHostWnd::GetHostAttribute(const wchar_t* pszName) const {
  if (!pszName) return nullptr;
  for (auto& a : m_hostAttrs)
    if (a.first == pszName) return a.second.c_str();
  return nullptr;
}

// ---- host-window operations ---------------------------------------------------------------------

BOOL SHostWnd::ShowWindow(int nCmdShow) { return SNativeWnd::ShowWindow(nCmdShow); }

BOOL SHostWnd::IsTranslucent() const {
  const wchar_t* v = GetHostAttribute(L"translucent");
  return v && wcscmp(v, L"1") == 0;
}

IHostPresenter* SHostWnd::GetPresenter() { return m_pPresenter; }
void SHostWnd::SetPresenter(IHostPresenter* pPresenter) { m_pPresenter = pPresenter; }

IMessageLoop* SHostWnd::GetMsgLoop() {
  SApplication* app = SApplication::getSingletonPtr();
  return app ? app->GetMsgLoop(0) : nullptr;
}

void SHostWnd::SetEventHandler(FunEvtHandler fun, void* ctx) {
  m_evtHandler.fun = fun;
  m_evtHandler.ctx = ctx;
}

_EventHandlerInfo* SHostWnd::GetEventHandler() { return &m_evtHandler; }

BOOL SHostWnd::AnimateHostWindow(UINT, UINT dwFlags) {
  // No animation headless: the window takes its end state at once.
  if (!m_hWnd) return FALSE;
  ShowWindow((dwFlags & AW_HIDE) ? SW_HIDE : SW_SHOW);
  return TRUE;
}

void SHostWnd::EnableDragDrop() { m_bDragDrop = TRUE; }
void SHostWnd::ShowHostWnd(int uShowCmd, BOOL) { ShowWindow(uShowCmd); }
void SHostWnd::EnablePrivateUiDef(BOOL bEnable) { m_bPrivateUiDef = bEnable ? TRUE : FALSE; }

void SHostWnd::SetScale(int nScale, const tagRECT* pDestRect) {
  if (nScale <= 0) return;
  Root(m_pRoot)->SetScale(nScale);
  if (pDestRect) MoveWindow2(pDestRect, TRUE);
}

int SHostWnd::GetScale() const { return m_pRoot->GetScale(); }

// ---- events -------------------------------------------------------------------------------------

BOOL SHostWnd::_HandleEvent(IEvtArgs*) { return FALSE; }

BOOL SHostWnd::OnFireEvent(IEvtArgs* evt) {
  if (!evt || m_bDying) return FALSE;
  AddRef();  // a handler may close the window and let the host go
  BOOL handled = FALSE;
  if (m_evtHandler.fun) handled = m_evtHandler.fun(evt, m_evtHandler.ctx);
  if (!handled) handled = _HandleEvent(evt);
  Release();
  return handled;
}

// ---- input --------------------------------------------------------------------------------------

SWindow* SHostWnd::MouseTarget(tagPOINT pt) const {
  SWindowTree& tree = SWindowTree::ForThread();
  SWND root = m_pRoot->GetSwnd();
  SWND capture = tree.GetCapture();
  if (capture && (capture == root || tree.IsDescendant(capture, root)))
    return SWindow::FromIWindow(tree.GetWindow(capture));
  return SWindow::FromIWindow(tree.GetWindow(tree.HitTestFrom(root, pt)));
}

void SHostWnd::UpdateHover(SWindow* pHover) {
  UINT swnd = pHover ? pHover->GetSwnd() : 0;
  if (swnd == m_swndHover) return;
  SWindow* old = SWindow::FromIWindow(SWindowMgr::GetWindow(m_swndHover));
  m_swndHover = swnd;
  if (old) old->SSendMessage(WM_MOUSELEAVE);
  if (pHover) pHover->SSendMessage(WM_MOUSEHOVER);
}

void SHostWnd::OnMouseMove(UINT, tagPOINT point) {
  UpdateHover(MouseTarget(point));
  SetMsgHandled(FALSE);  // OnMouseEvent takes the move to the window
}

BOOL SHostWnd::OnMouseWheel(UINT, short, tagPOINT) {
  SetMsgHandled(FALSE);
  return FALSE;
}

LRESULT SHostWnd::OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  tagPOINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  SWindow* target = MouseTarget(pt);
  if (!target) {
    SetMsgHandled(FALSE);
    return 0;
  }
  return target->SSendMessage(uMsg, wParam, lParam);
}

void SHostWnd::OnMouseLeave() { UpdateHover(nullptr); }

LRESULT SHostWnd::OnKeyEvent(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  SWindowTree& tree = SWindowTree::ForThread();
  SWND root = m_pRoot->GetSwnd();
  SWND focus = tree.GetFocus();
  SWindow* target = focus && (focus == root || tree.IsDescendant(focus, root))
                        ? SWindow::FromIWindow(tree.GetWindow(focus))
                        : nullptr;
  if (!target) {
    SetMsgHandled(FALSE);
    return 0;
  }
  return target->SSendMessage(uMsg, wParam, lParam);
}

void SHostWnd::OnSize(UINT, tagSIZE size) {
  RECT rc = {0, 0, size.cx, size.cy};
  m_pRoot->Move(&rc);
}

// ---- the rest of the map's handlers: nothing headless, so most pass the message on ----------------

void SHostWnd::OnActivate(UINT, BOOL, HWND) {}
void SHostWnd::OnSetFocus(HWND) {}
void SHostWnd::OnKillFocus(HWND) {}
void SHostWnd::OnPaint(_SDC*) {}
BOOL SHostWnd::OnEraseBkgnd(_SDC*) { return TRUE; }
LRESULT SHostWnd::OnActivateApp(UINT, WPARAM, LPARAM) {
  SetMsgHandled(FALSE);
  return 0;
}
BOOL SHostWnd::OnSetCursor(HWND, UINT, UINT) {
  SetMsgHandled(FALSE);
  return FALSE;
}
void SHostWnd::OnGetMinMaxInfo(MINMAXINFO*) { SetMsgHandled(FALSE); }
LRESULT SHostWnd::OnGetObject(UINT, WPARAM, LPARAM) {
  SetMsgHandled(FALSE);
  return 0;
}
void SHostWnd::OnWindowPosChanging(WINDOWPOS*) { SetMsgHandled(FALSE); }
void SHostWnd::OnWindowPosChanged(WINDOWPOS*) { SetMsgHandled(FALSE); }
// A command without a control window comes from a menu: the root raises it as a menu command,
// and what nothing handled passes on.
void SHostWnd::OnCommand(UINT, int nID, HWND wndCtl) {
  if (wndCtl || !m_pRoot) {
    SetMsgHandled(FALSE);
    return;
  }
  EventMenuCmd evt(m_pRoot);
  evt.menuId = nID;
  SetMsgHandled(m_pRoot->FireEvent(&evt));
}
void SHostWnd::OnSysCommand(UINT, tagPOINT) { SetMsgHandled(FALSE); }
void SHostWnd::OnTimer(UINT_PTR) { SetMsgHandled(FALSE); }
void SHostWnd::OnCaptureChanged(HWND) { SetMsgHandled(FALSE); }
void SHostWnd::OnPrint(_SDC*, UINT) {}
LRESULT SHostWnd::OnSetLanguage(UINT, WPARAM, LPARAM) { return 0; }
LRESULT SHostWnd::OnUpdateFont(UINT, WPARAM, LPARAM) { return 0; }
LRESULT SHostWnd::OnMenuExEvent(UINT, WPARAM, LPARAM) {
  SetMsgHandled(FALSE);
  return 0;
}
LRESULT SHostWnd::OnRunTasks(UINT, WPARAM, LPARAM) {
  if (IMessageLoop* loop = GetMsgLoop()) loop->ExecutePendingTask();
  return 0;
}

}  // namespace KUVO
