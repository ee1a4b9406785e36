// The framework header code that script host windows build on: the proxies' forwarding and
// counting, the host and dialog message maps, messages without their records, and the scaling
// mix-in.
#include <cstdlib>

#include "layout_fixture.h"

using namespace KUVO;
using k4test::LayoutAppTest;

namespace {

long Count(IObjRef* o) {
  o->AddRef();
  return o->Release();
}

// A host class as the script host windows derive it: T first, then the scaling mix-in, with
// the scaling step of their message processing.
template <class T>
class ScalingHost : public T, public SDpiHandler<ScalingHost<T>> {
 public:
  explicit ScalingHost(const char* layout) : T(layout) {}
  BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                            DWORD dwMsgMapID) override {
    if (dwMsgMapID == 0 && uMsg == WM_INITDIALOG) {
      this->ScaleHost(hWnd);
      lResult = 0;
    }
    if (dwMsgMapID == 0 && uMsg == WM_DPICHANGED && this->IsDpiAware()) {
      int scale = SDpiScale::NormalizeScale(HIWORD(wParam) * 100 / 96);
      this->HandleScaleChange((WORD)scale, (const tagRECT*)lParam);
      lResult = 0;
    }
    return T::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
  }
  int GetScale() const override { return SHostWnd::GetScale(); }
};

std::string Str(const RECT& rc) {
  return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom);
}

int g_moves = 0;
BOOL CountMoves(IWindow*, UINT msg, WPARAM, LPARAM, LRESULT*) {
  if (msg == WM_MOUSEMOVE) g_moves++;
  return FALSE;
}

// A plain native window that records what reaches it.
struct Child {
  INativeWnd* wnd = CreateKuvoFactory()->CreateNativeWnd();
  std::vector<UINT> seen;
  Child() {
    wnd->CreateNative("child", 0, 0, 0, 0, 10, 10, NULL, 0, NULL);
    wnd->SetMsgHandler(
        [](tagMSG* msg, LRESULT* r, void* ctx) -> BOOL {
          static_cast<Child*>(ctx)->seen.push_back(msg->message);
          *r = 33;
          return msg->message >= OCM__BASE;
        },
        this);
  }
  ~Child() { wnd->Release(); }
};

}  // namespace

TEST(HostProxies, OneCountWhicheverViewAndTheIdThroughTheNativeWindow) {
  SHostDialog* dlg = new SHostDialog("x");
  IHostDialog* asDialog = dlg;
  INativeWnd* asNative = static_cast<SNativeWnd*>(dlg);
  IHostWnd* asHost = static_cast<SHostWnd*>(dlg);
  EXPECT_EQ(asDialog->AddRef(), 2);
  EXPECT_EQ(asNative->AddRef(), 3);
  EXPECT_EQ(asHost->Release(), 2);
  EXPECT_EQ(asNative->Release(), 1);
  // SetID is SetWindowLongPtrA(GWLP_ID, ...), GetID is GetDlgCtrlID, from any view.
  static_cast<SNativeWnd*>(dlg)->SetID(-1);
  EXPECT_EQ(asDialog->GetDlgCtrlID(), -1);
  EXPECT_EQ(asNative->GetWindowLongPtrA(GWLP_ID), -1L);
  asDialog->SetWindowLongPtrA(GWLP_ID, 42);
  EXPECT_EQ(static_cast<SNativeWnd*>(dlg)->GetID(), 42);
  // The host's own DestroyWindow and ShowWindow from the native-window view.
  ASSERT_NE(asDialog->Create(NULL, 0, 0, 10, 10), nullptr);
  EXPECT_FALSE(asNative->ShowWindow(SW_SHOW));
  EXPECT_TRUE(asHost->IsWindowVisible());
  EXPECT_TRUE(asNative->DestroyWindow());
  EXPECT_FALSE(asDialog->IsWindow());
  EXPECT_EQ(asDialog->Release(), 0);
}

TEST_F(LayoutAppTest, TheHostMapHandlesTheHostsMessagesAndPassesTheRestOn) {
  IHostWnd* host = MakeHost("layout:form");
  SHostWnd* impl = static_cast<SHostWnd*>(host);
  HWND hWnd = host->GetHwnd();
  LRESULT r = 77;
  // Another map id: nothing runs.
  EXPECT_FALSE(impl->ProcessWindowMessage(hWnd, WM_SIZE, 0, MAKELPARAM(10, 10), r, 1));
  EXPECT_EQ(r, 77);
  EXPECT_EQ(Str([&] {
              RECT rc;
              host->GetIRoot()->GetWindowRect(&rc);
              return rc;
            }()),
            "0,0,400,300");
  EXPECT_TRUE(impl->ProcessWindowMessage(hWnd, WM_SIZE, 0, MAKELPARAM(120, 80), r, 0));
  RECT root;
  host->GetIRoot()->GetWindowRect(&root);
  EXPECT_EQ(Str(root), "0,0,120,80");
  // Passed on by the host and the painter: FALSE.
  for (UINT msg : {(UINT)WM_TIMER, (UINT)WM_NCHITTEST, (UINT)WM_SETCURSOR, (UINT)WM_COMMAND, (UINT)WM_NOTIFY})
    EXPECT_FALSE(impl->ProcessWindowMessage(hWnd, msg, 0, 0, r, 0)) << msg;
  // A move passes on to OnMouseEvent, which takes it to the window under the point.
  g_moves = 0;
  host->FindIChildByID(100)->SetSwndProc(&CountMoves);
  EXPECT_TRUE(impl->ProcessWindowMessage(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20), r, 0));
  EXPECT_EQ(g_moves, 1);
  host->FindIChildByID(100)->SetSwndProc(nullptr);
  // The map keeps an outer dispatch's flag.
  impl->SetMsgHandled(7);
  impl->ProcessWindowMessage(hWnd, WM_TIMER, 0, 0, r, 0);
  EXPECT_EQ(impl->IsMsgHandled(), 7);
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, CustomDrawNotificationsGoBackToTheirControl) {
  IHostWnd* host = MakeHost("layout:form");
  SHostWnd* impl = static_cast<SHostWnd*>(host);
  Child child;
  NMHDR hdr{child.wnd->GetHwnd(), 5, (UINT)NM_CUSTOMDRAW};
  LRESULT r = 0;
  EXPECT_TRUE(impl->ProcessWindowMessage(host->GetHwnd(), WM_NOTIFY, 5, (LPARAM)&hdr, r, 0));
  EXPECT_EQ(r, 33);
  EXPECT_EQ(child.seen, std::vector<UINT>{OCM__BASE + WM_NOTIFY});
  hdr.code = 1;  // another code: the host's map leaves it
  EXPECT_FALSE(impl->ProcessWindowMessage(host->GetHwnd(), WM_NOTIFY, 5, (LPARAM)&hdr, r, 0));
  EXPECT_EQ(child.seen.size(), 1u);
  // The dialog's map reflects whatever its control sent.
  SHostDialog* dlg = static_cast<SHostDialog*>(CreateKuvoFactory()->CreateHostDialog("x"));
  ASSERT_NE(static_cast<IHostDialog*>(dlg)->Create(NULL, 0, 0, 10, 10), nullptr);
  EXPECT_TRUE(dlg->ProcessWindowMessage(dlg->GetHwnd(), WM_NOTIFY, 5, (LPARAM)&hdr, r, 0));
  EXPECT_EQ(child.seen.size(), 2u);
  EXPECT_FALSE(dlg->ProcessWindowMessage(dlg->GetHwnd(), WM_NOTIFY, 5, (LPARAM)&hdr, r, 1));
  static_cast<IHostDialog*>(dlg)->DestroyWindow();
  static_cast<IHostDialog*>(dlg)->Release();
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, MessagesWithoutTheirRecordDoNothing) {
  IHostWnd* host = MakeHost("layout:form");
  IHostDialog* dlg = CreateKuvoFactory()->CreateHostDialog("layout:form");
  ASSERT_NE(dlg->Create(NULL), nullptr);
  for (INativeWnd* wnd : {static_cast<INativeWnd*>(host), static_cast<INativeWnd*>(dlg)}) {
    for (UINT msg : {(UINT)WM_NOTIFY, (UINT)WM_CREATE, (UINT)WM_SETTEXT, (UINT)WM_GETMINMAXINFO,
                     (UINT)WM_WINDOWPOSCHANGING, (UINT)WM_WINDOWPOSCHANGED, (UINT)WM_NCCALCSIZE, (UINT)WM_PRINT,
                     (UINT)WM_PAINT, (UINT)WM_DESTROY, (UINT)WM_NCDESTROY, (UINT)WM_COMMAND, (UINT)WM_DPICHANGED}) {
      SCOPED_TRACE(msg);
      wnd->SendMessageA(msg, 0, 0);
      EXPECT_TRUE(wnd->IsWindow());
    }
  }
  // The windows and their trees are as they were.
  EXPECT_EQ(host->GetIRoot()->GetChildrenCount(), 2u);
  EXPECT_NE(dlg->FindIChildByID(100), nullptr);
  EXPECT_EQ(host->GetHwnd(), static_cast<SHostWnd*>(host)->GetHostHwnd());
  // ...and their messages still reach them.
  host->MoveWindow(0, 0, 123, 45);
  RECT root;
  host->GetIRoot()->GetWindowRect(&root);
  EXPECT_EQ(Str(root), "0,0,123,45");
  dlg->DestroyWindow();
  dlg->Release();
  host->DestroyWindow();
  host->Release();
}

TEST(DpiScale, NormalizedScalesAreQuarterSteps) {
  struct Case {
    int in, out;
  } cases[] = {{100, 100}, {125, 125}, {150, 150}, {200, 200}, {90, 100},  {0, 100},
               {-5, 100},  {112, 100}, {113, 125}, {138, 150}, {1000, 500}};
  for (const Case& c : cases) EXPECT_EQ(SDpiScale::NormalizeScale(c.in), c.out) << c.in;
}

TEST_F(LayoutAppTest, ScalingKeepsTheWindowsCentre) {
  setenv("MARPLO_SCALE", "150", 1);
  auto* host = new ScalingHost<SHostWnd>("layout:form");
  IHostWnd* ih = host;
  ASSERT_NE(ih->Create(NULL, 100, 100, 400, 300), nullptr);  // WM_INITDIALOG scales it
  RECT rc;
  ih->GetWindowRect(&rc);
  EXPECT_EQ(Str(rc), "0,25,600,475");
  EXPECT_EQ(ih->GetIRoot()->GetScale(), 150);
  EXPECT_EQ(host->GetScale(), 150);
  EXPECT_EQ(ih->FindIChildByID(100)->GetScale(), 150);
  // At the scale already: nothing moves.
  ih->SendMessageA(WM_INITDIALOG, 0, 0);
  ih->GetWindowRect(&rc);
  EXPECT_EQ(Str(rc), "0,25,600,475");
  // The screen's dots per inch change: 120 is 125 percent, with the rectangle that comes along.
  RECT to{5, 6, 105, 106};
  ih->SendMessageA(WM_DPICHANGED, MAKEWPARAM(120, 120), (LPARAM)&to);
  EXPECT_EQ(host->GetScale(), 125);
  ih->GetWindowRect(&rc);
  EXPECT_EQ(Str(rc), "5,6,105,106");
  ih->SendMessageA(WM_DPICHANGED, MAKEWPARAM(144, 144), 0);  // no rectangle: only the scale
  EXPECT_EQ(host->GetScale(), 150);
  unsetenv("MARPLO_SCALE");
  ih->DestroyWindow();
  ih->Release();
  // The dialog takes the same road on its host-window part.
  auto* dlg = new ScalingHost<SHostDialog>("layout:form");
  IHostDialog* id = dlg;
  ASSERT_NE(id->Create(NULL, 0, 0, 40, 40), nullptr);
  EXPECT_EQ(dlg->GetScale(), 100);
  id->SetScale(200, nullptr);
  EXPECT_EQ(dlg->GetScale(), 200);
  EXPECT_EQ(id->GetIRoot()->GetScale(), 200);
  id->DestroyWindow();
  id->Release();
}
