/*
 * Drives the native window, host window, host dialog and menu objects made by CreateKuvoFactory,
 * against real Win32 windows and the calling thread's message queue. NativeWndTest gives each test
 * an object with no window yet and releases it afterwards; MsgLog and TimerEnder are handlers
 * installed with SetMsgHandler that record or act on what a window receives. Reference counts are
 * read through AddRef/Release pairs and geometry by reading rectangles back. Where a posted
 * message, timer or cross-thread send must arrive, the tests pump the queue with PeekMessageA or
 * GetMessageA. The dialog tests cover each way DoModal ends: EndDialog from a handler, another
 * thread or a loop task, or WM_QUIT.
 */
#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "helpers.h"

using namespace KUVO;

namespace {

// Release returns the new count, so after one AddRef it gives the count from before the call and
// leaves it unchanged.
long RefCount(IObjRef* obj) {
  obj->AddRef();
  return obj->Release();
}

RECT WndRect(INativeWnd* wnd) {
  // A -1 fill makes a failed GetWindowRect show as a rectangle no test expects.
  RECT rc{-1, -1, -1, -1};
  wnd->GetWindowRect(&rc);
  return rc;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Messages seen by a window's handler; handles those listed in `answers`.
struct MsgLog {
  // Every message the handler sees, in arrival order.
  std::vector<UINT> seen;
  // Messages to handle and the result to give each; the first matching pair wins.
  std::vector<std::pair<UINT, LRESULT>> answers;
  // Filled only while WM_USER + 9 is handled, and only when `wnd` is set.
  bool hadCurrent = false;
  tagMSG current{};
  INativeWnd* wnd = nullptr;

  // Returning FALSE leaves the message to the default procedure; TRUE ends it with `*result`.
  static BOOL Handler(tagMSG* msg, LRESULT* result, void* ctx) {
    auto* self = static_cast<MsgLog*>(ctx);
    self->seen.push_back(msg->message);
    if (self->wnd && msg->message == WM_USER + 9 && self->wnd->GetCurrentMessage()) {
      self->hadCurrent = true;
      // A copy, because GetCurrentMessage is null once handling ends.
      self->current = *self->wnd->GetCurrentMessage();
    }
    for (auto& a : self->answers)
      if (a.first == msg->message) {
        *result = a.second;
        return TRUE;
      }
    return FALSE;
  }
  bool Saw(UINT msg) const { return std::find(seen.begin(), seen.end(), msg) != seen.end(); }
};

struct NativeWndTest : ::testing::Test {
  void SetUp() override {
    // A fresh object has no window until CreateNative.
    wnd = CreateKuvoFactory()->CreateNativeWnd();
    ASSERT_NE(wnd, nullptr);
  }
  void TearDown() override {
    // A test that releases the object itself sets `wnd` to null first.
    if (wnd) wnd->Release();
  }
  INativeWnd* wnd = nullptr;
};

TEST_F(NativeWndTest, CreateMoveRectAndDestroy) {
  EXPECT_EQ(RefCount(wnd), 1);
  EXPECT_FALSE(wnd->IsWindow());
  RECT rc;
  // With no window, rectangle queries and moves fail.
  EXPECT_FALSE(wnd->GetWindowRect(&rc));  // no window yet
  EXPECT_FALSE(wnd->MoveWindow(0, 0, 1, 1));

  // Position 10,20 and size 300x200 give the screen rectangle {10, 20, 310, 220}; 77 becomes the
  // control ID.
  HWND hWnd = wnd->CreateNative("title", 0, 0, 10, 20, 300, 200, NULL, 77, NULL);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(wnd->GetHwnd(), hWnd);
  EXPECT_TRUE(wnd->IsWindow());
  EXPECT_EQ(wnd->GetDlgCtrlID(), 77);
  // A second creation while the window exists is refused.
  EXPECT_EQ(wnd->CreateNative("again", 0, 0, 0, 0, 1, 1, NULL, 0, NULL), nullptr);  // one window per object
  EXPECT_TRUE(SameRect(WndRect(wnd), RECT{10, 20, 310, 220}));
  ASSERT_TRUE(wnd->GetClientRect(&rc));
  EXPECT_TRUE(SameRect(rc, RECT{0, 0, 300, 200}));

  POINT pt{5, 6};
  // The client origin sits at screen 10,20, so (5, 6) maps to (15, 26) and back.
  ASSERT_TRUE(wnd->ClientToScreen(&pt));
  EXPECT_EQ(pt.x, 15);
  EXPECT_EQ(pt.y, 26);
  ASSERT_TRUE(wnd->ScreenToClient(&pt));
  EXPECT_EQ(pt.x, 5);
  EXPECT_EQ(pt.y, 6);

  // Cases run in order, each from the previous rectangle: the NOSIZE call keeps the 10x20 from
  // MoveWindow2 and gives {50, 60, 60, 80}; the NOMOVE call keeps 50,60 with size 7x8, giving {50,
  // 60, 57, 68}.
  struct Case {
    const char* what;
    std::function<BOOL()> act;
    RECT expect;
  } cases[] = {
      {"MoveWindow", [&] { return wnd->MoveWindow(1, 2, 30, 40); }, {1, 2, 31, 42}},
      {"MoveWindow2",
       [&] {
         RECT r{5, 5, 15, 25};
         return wnd->MoveWindow2(&r);
       },
       {5, 5, 15, 25}},
      {"SetWindowPos no size", [&] { return wnd->SetWindowPos(NULL, 50, 60, 999, 999, SWP_NOSIZE); }, {50, 60, 60, 80}},
      {"SetWindowPos no move", [&] { return wnd->SetWindowPos(NULL, 999, 999, 7, 8, SWP_NOMOVE); }, {50, 60, 57, 68}},
  };
  for (auto& c : cases) {
    EXPECT_TRUE(c.act()) << c.what;
    EXPECT_TRUE(SameRect(WndRect(wnd), c.expect)) << c.what;
  }
  EXPECT_FALSE(wnd->MoveWindow2(nullptr));

  ASSERT_TRUE(wnd->DestroyWindow());
  EXPECT_FALSE(::IsWindow(hWnd));
  EXPECT_EQ(wnd->GetHwnd(), nullptr);
  EXPECT_FALSE(wnd->IsWindow());
  // A second destroy fails since there is no window left.
  EXPECT_FALSE(wnd->DestroyWindow());
  // The object can make a new window after its first one is gone.
  EXPECT_NE(wnd->CreateNative(nullptr, 0, 0, 0, 0, 1, 1, NULL, 0, NULL), nullptr);
}

TEST_F(NativeWndTest, StyleTextAndShowState) {
  ASSERT_NE(wnd->CreateNative("abc", WS_CAPTION, WS_EX_TOPMOST, 0, 0, 10, 10, NULL, 0, NULL), nullptr);
  EXPECT_EQ(wnd->GetStyle(), WS_CAPTION);
  EXPECT_EQ(wnd->GetExStyle(), WS_EX_TOPMOST);
  // ModifyStyle removes then adds, and returns TRUE only when the style changed.
  EXPECT_TRUE(wnd->ModifyStyle(WS_CAPTION, WS_TABSTOP));
  EXPECT_EQ(wnd->GetStyle(), WS_TABSTOP);
  EXPECT_FALSE(wnd->ModifyStyle(0, WS_TABSTOP));  // unchanged
  EXPECT_TRUE(wnd->IsWindowEnabled());
  // The WS_DISABLED bit is what IsWindowEnabled reads.
  wnd->ModifyStyle(0, WS_DISABLED);
  EXPECT_FALSE(wnd->IsWindowEnabled());

  char buf[8];
  // The return is the number of characters copied, not counting the terminator.
  EXPECT_EQ(wnd->GetWindowTextA(buf, sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_TRUE(wnd->SetWindowTextA("a longer title"));
  // An 8-byte buffer holds 7 characters plus the terminator.
  EXPECT_EQ(wnd->GetWindowTextA(buf, sizeof buf), 7);  // cut to the buffer
  EXPECT_STREQ(buf, "a longe");
  EXPECT_EQ(wnd->GetWindowTextA(buf, 0), 0);

  // Order matters: SW_RESTORE follows SW_MINIMIZE, and SW_HIDE leaves the window hidden for the
  // checks below.
  struct Case {
    int cmd;
    BOOL visible, iconic, zoomed;
  } cases[] = {{SW_SHOW, TRUE, FALSE, FALSE},
               {SW_MAXIMIZE, TRUE, FALSE, TRUE},
               {SW_MINIMIZE, TRUE, TRUE, FALSE},
               {SW_RESTORE, TRUE, FALSE, FALSE},
               {SW_HIDE, FALSE, FALSE, FALSE}};
  for (auto& c : cases) {
    wnd->ShowWindow(c.cmd);
    EXPECT_EQ(wnd->IsWindowVisible(), c.visible) << c.cmd;
    EXPECT_EQ(wnd->IsIconic(), c.iconic) << c.cmd;
    EXPECT_EQ(wnd->IsZoomed(), c.zoomed) << c.cmd;
  }
  // Hidden after the last case, so the first SW_SHOW returns FALSE, the second TRUE.
  EXPECT_FALSE(wnd->ShowWindow(SW_SHOW));  // answers the previous visibility
  EXPECT_TRUE(wnd->ShowWindow(SW_SHOW));
}

TEST_F(NativeWndTest, DrawingOperationsAreHeadlessNoOps) {
  ASSERT_NE(wnd->CreateNative("", 0, 0, 0, 0, 10, 10, NULL, 0, NULL), nullptr);
  // With a real window, each of these still answers null, 0 or FALSE.
  EXPECT_EQ(wnd->GetDC(), nullptr);
  EXPECT_EQ(wnd->GetWindowDC(), nullptr);
  EXPECT_EQ(wnd->ReleaseDC(nullptr), 0);
  EXPECT_FALSE(wnd->CreateCaret(nullptr, 1, 1));
  EXPECT_FALSE(wnd->ShowCaret());
  EXPECT_FALSE(wnd->HideCaret());
  EXPECT_FALSE(wnd->Invalidate());
  EXPECT_FALSE(wnd->InvalidateRect(nullptr));
  EXPECT_EQ(wnd->SetWindowRgn(nullptr), 0);
  EXPECT_FALSE(wnd->SetLayeredWindowAttributes(0, 255, 2));
  EXPECT_FALSE(wnd->UpdateLayeredWindow(nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0));
}

TEST_F(NativeWndTest, CaptureFocusAndParent) {
  INativeWnd* other = CreateKuvoFactory()->CreateNativeWnd();
  // `a` is 50x50 at 100,100; `b` is 300x300 at 0,0.
  HWND a = wnd->CreateNative("", 0, 0, 100, 100, 50, 50, NULL, 0, NULL);
  HWND b = other->CreateNative("", 0, 0, 0, 0, 300, 300, NULL, 0, NULL);
  ASSERT_TRUE(a && b);
  // SetCapture returns the previous holder: none, then `a` when `other` takes it.
  EXPECT_EQ(wnd->SetCapture(), nullptr);
  EXPECT_EQ(other->SetCapture(), a);
  // Capture is asked of the thread, not the object, so `wnd` reports `b`.
  EXPECT_EQ(wnd->GetCapture(), b);
  EXPECT_FALSE(wnd->ReleaseCapture());  // not the holder
  EXPECT_TRUE(other->ReleaseCapture());
  EXPECT_EQ(wnd->GetCapture(), nullptr);
  EXPECT_EQ(wnd->SetFocus(), nullptr);
  EXPECT_EQ(other->SetFocus(), a);

  // SetParent returns the previous parent, none here.
  EXPECT_EQ(wnd->SetParent(b), nullptr);
  EXPECT_EQ(wnd->GetParent(), b);
  EXPECT_TRUE(wnd->CenterWindow(NULL));  // over the parent
  // Centring 50 in 300 gives (300 - 50) / 2 = 125 on each axis.
  EXPECT_TRUE(SameRect(WndRect(wnd), RECT{125, 125, 175, 175}));
  POINT pts[1] = {{0, 0}};
  wnd->MapWindowPoints(b, pts, 1);
  EXPECT_EQ(pts[0].x, 125);
  EXPECT_EQ(pts[0].y, 125);
  // Releasing the only reference destroys `b`, as the release test below shows.
  other->Release();
  // The capture and focus of a destroyed window are gone.
  EXPECT_EQ(wnd->GetCapture(), nullptr);
}

TEST_F(NativeWndTest, MessagesReachTheHandlerThenTheDefault) {
  MsgLog log;
  log.wnd = wnd;
  log.answers = {{WM_USER + 1, 1234}};
  // Installed before CreateNative, so WM_CREATE reaches the handler.
  wnd->SetMsgHandler(&MsgLog::Handler, &log);
  ASSERT_EQ(wnd->GetMsgHandler()->fun, &MsgLog::Handler);
  ASSERT_EQ(wnd->GetMsgHandler()->ctx, &log);

  HWND hWnd = wnd->CreateNative("", 0, 0, 0, 0, 10, 10, NULL, 0, NULL);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_TRUE(log.Saw(WM_CREATE));
  EXPECT_EQ(wnd->SendMessageA(WM_USER + 1, 0, 0), 1234);
  // Unhandled, the message goes to the default procedure, which gives 0.
  EXPECT_EQ(wnd->SendMessageA(WM_USER + 2, 0, 0), 0);  // not handled: default procedure
  EXPECT_TRUE(log.Saw(WM_USER + 2));
  EXPECT_EQ(wnd->GetCurrentMessage(), nullptr);  // only while a message is handled

  // The handler copies the current message while WM_USER + 9 is handled; the checks read wParam 5
  // and lParam 6.
  wnd->SendMessageA(WM_USER + 9, 5, 6);
  ASSERT_TRUE(log.hadCurrent);
  EXPECT_EQ(log.current.message, (UINT)WM_USER + 9);
  EXPECT_EQ(log.current.wParam, 5u);
  EXPECT_EQ(log.current.lParam, 6);

  // Posted messages arrive through the queue.
  ASSERT_TRUE(wnd->PostMessageA(WM_USER + 3, 0, 0));
  EXPECT_FALSE(log.Saw(WM_USER + 3));
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_TRUE(log.Saw(WM_USER + 3));
  // On the window's own thread SendNotifyMessageA is handled before it returns.
  EXPECT_TRUE(wnd->SendNotifyMessageA(WM_USER + 4, 0, 0));  // same thread: at once
  EXPECT_TRUE(log.Saw(WM_USER + 4));

  // A message sent from another thread is handled on the window's thread.
  std::thread sender([&] { ::SendMessageA(hWnd, WM_USER + 5, 0, 0); });
  while (!log.Saw(WM_USER + 5)) {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  // The sender has returned once its message was handled.
  sender.join();

  wnd->DestroyWindow();
  EXPECT_TRUE(log.Saw(WM_DESTROY));
  // WM_NCDESTROY is the last message a window gets.
  EXPECT_EQ(log.seen.back(), (UINT)WM_NCDESTROY);

  // (NULL, NULL) stops the handler.
  wnd->SetMsgHandler(nullptr, nullptr);
  log.seen.clear();
  wnd->CreateNative("", 0, 0, 0, 0, 10, 10, NULL, 0, NULL);
  wnd->SendMessageA(WM_USER + 1, 0, 0);
  EXPECT_TRUE(log.seen.empty());
}

TEST_F(NativeWndTest, TimersArriveAsMessages) {
  MsgLog log;
  // Answering WM_TIMER keeps it from the default procedure.
  log.answers = {{WM_TIMER, 0}};
  wnd->SetMsgHandler(&MsgLog::Handler, &log);
  ASSERT_NE(wnd->CreateNative("", 0, 0, 0, 0, 10, 10, NULL, 0, NULL), nullptr);
  ASSERT_EQ(wnd->SetTimer(7, 10), 7u);
  MSG msg;
  while (!log.Saw(WM_TIMER) && GetMessageA(&msg, NULL, 0, 0)) DispatchMessageA(&msg);
  EXPECT_TRUE(wnd->KillTimer(7));
  // The timer is already gone.
  EXPECT_FALSE(wnd->KillTimer(7));
}

// Distinct answers show which procedure handled a message.
LRESULT PlainProc(HWND hWnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_USER + 1) return 11;
  if (msg == WM_USER + 2) return 22;
  return DefWindowProcA(hWnd, msg, wp, lp);
}

TEST_F(NativeWndTest, SubclassingAnExistingWindow) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = "KuvoTestPlain";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND hWnd = CreateWindowExA(0, "KuvoTestPlain", "", 0, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
  ASSERT_NE(hWnd, nullptr);

  MsgLog log;
  log.answers = {{WM_USER + 2, 99}};
  wnd->SetMsgHandler(&MsgLog::Handler, &log);
  ASSERT_TRUE(wnd->SubclassWindow(hWnd));
  // A window the object already serves cannot be subclassed again.
  EXPECT_FALSE(wnd->SubclassWindow(hWnd));
  // The log does not answer WM_USER + 1, so it passes on to PlainProc.
  EXPECT_EQ(::SendMessageA(hWnd, WM_USER + 1, 0, 0), 11);  // passed on to the old procedure
  // The log answers 99 and PlainProc is not reached.
  EXPECT_EQ(::SendMessageA(hWnd, WM_USER + 2, 0, 0), 99);
  // Returns the window and gives up the handle, so PlainProc answers alone again.
  EXPECT_EQ(wnd->UnsubclassWindow(FALSE), hWnd);
  EXPECT_EQ(::SendMessageA(hWnd, WM_USER + 2, 0, 0), 22);
  EXPECT_EQ(wnd->GetHwnd(), nullptr);
  // Unsubclassed, the window is the caller's again: releasing the object leaves it alive.
  wnd->Release();
  wnd = nullptr;
  EXPECT_TRUE(::IsWindow(hWnd));
  ::DestroyWindow(hWnd);
}

// A window that another native window object made or subclassed is refused: its procedure is
// already ours, and taking it as the previous one looped until the stack ran out.
TEST(NativeWnd, SubclassingAWindowAnotherObjectServes) {
  INativeWnd* owner = CreateKuvoFactory()->CreateNativeWnd();
  INativeWnd* other = CreateKuvoFactory()->CreateNativeWnd();
  HWND hWnd = owner->CreateNative("", 0, 0, 0, 0, 10, 10, NULL, 0, NULL);
  ASSERT_NE(hWnd, nullptr);
  // The refusal leaves `other` without a window and `owner` still serving it.
  EXPECT_FALSE(other->SubclassWindow(hWnd));
  EXPECT_EQ(other->GetHwnd(), nullptr);
  // `owner` has no handler, so the default procedure answers 0.
  EXPECT_EQ(::SendMessageA(hWnd, WM_USER + 1, 0, 0), 0);
  EXPECT_EQ(owner->GetHwnd(), hWnd);
  other->Release();
  owner->Release();
  // Releasing `owner` destroys the window it created.
  EXPECT_FALSE(::IsWindow(hWnd));
}

TEST(NativeWnd, ReleasingTheObjectDestroysItsWindow) {
  INativeWnd* wnd = CreateKuvoFactory()->CreateNativeWnd();
  HWND hWnd = wnd->CreateNative("", 0, 0, 0, 0, 10, 10, NULL, 0, NULL);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(wnd->AddRef(), 2);
  EXPECT_EQ(wnd->Release(), 1);
  // The last release destroys the window.
  EXPECT_EQ(wnd->Release(), 0);
  EXPECT_FALSE(::IsWindow(hWnd));
}

BOOL CountEvents(IEvtArgs*, void* ctx) {
  // Counts each event through the int that `ctx` points to.
  ++*static_cast<int*>(ctx);
  return TRUE;
}

TEST(HostWnd, KeepsItsLayoutAndMakesItsWindow) {
  IHostWnd* host = CreateKuvoFactory()->CreateHostWnd("layout:main");
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(RefCount(host), 1);
  EXPECT_STREQ(static_cast<SHostWnd*>(host)->GetLayoutId(), "layout:main");
  host->SetLayoutId("layout:other");
  EXPECT_STREQ(static_cast<SHostWnd*>(host)->GetLayoutId(), "layout:other");
  // A null layout ID reads back as an empty string.
  host->SetLayoutId(nullptr);
  EXPECT_STREQ(static_cast<SHostWnd*>(host)->GetLayoutId(), "");

  HWND hWnd = host->Create(NULL, 1, 2, 30, 40);
  ASSERT_NE(hWnd, nullptr);
  EXPECT_EQ(host->GetHwnd(), hWnd);
  // Create(parent, x, y, cx, cy): 1,2 and 30x40 give {1, 2, 31, 42}.
  EXPECT_TRUE(SameRect(WndRect(host), RECT{1, 2, 31, 42}));
  EXPECT_EQ(host->Create(NULL, 0, 0, 1, 1), nullptr);  // has its window already
  // No application, so no layout: an empty root.
  ASSERT_NE(host->GetIRoot(), nullptr);
  EXPECT_EQ(host->GetIRoot()->GetChildrenCount(), 0u);
  EXPECT_EQ(host->FindIChildByID(1), nullptr);
  EXPECT_EQ(host->FindIChildByNameA("x"), nullptr);
  ASSERT_NE(host->GetNcPainter(), nullptr);
  EXPECT_EQ(host->GetNcPainter()->GetRoot(), host->GetIRoot());
  EXPECT_EQ(host->GetMsgLoop(), nullptr);  // no application

  int count = 0;
  host->SetEventHandler(&CountEvents, &count);
  EXPECT_EQ(host->GetEventHandler()->fun, &CountEvents);
  EXPECT_EQ(host->GetEventHandler()->ctx, &count);

  host->ShowHostWnd(SW_SHOW, FALSE);
  EXPECT_TRUE(host->IsWindowVisible());
  // AnimateHostWindow with AW_HIDE leaves the window hidden.
  EXPECT_TRUE(host->AnimateHostWindow(200, AW_HIDE));
  EXPECT_FALSE(host->IsWindowVisible());
  RECT dest{0, 0, 60, 80};
  // SetScale stores 150 and moves the window to `dest`.
  host->SetScale(150, &dest);
  EXPECT_EQ(static_cast<SHostWnd*>(host)->GetScale(), 150);
  EXPECT_TRUE(SameRect(WndRect(host), dest));
  // The window holds its host until it ends.
  EXPECT_EQ(host->Release(), 1);
  EXPECT_TRUE(::IsWindow(hWnd));
  // A reference held across DestroyWindow keeps the object alive to read the final count of 0.
  host->AddRef();
  EXPECT_TRUE(host->DestroyWindow());
  EXPECT_FALSE(::IsWindow(hWnd));
  EXPECT_EQ(host->Release(), 0);

  IHostWnd* unnamed = CreateKuvoFactory()->CreateHostWnd(nullptr);
  EXPECT_STREQ(static_cast<SHostWnd*>(unnamed)->GetLayoutId(), "");
  unnamed->Release();
}

TEST(HostWnd, GivesTheApplicationLoopOfItsThread) {
  IApplication* app = CreateKuvoFactory()->CreateApp(nullptr, (HMODULE)0x1234, "KUVOHOST", FALSE);
  ASSERT_NE(app, nullptr);
  SMessageLoop* loop = new SMessageLoop();
  // The loop is registered for this thread, which is why another thread gets none below.
  ASSERT_TRUE(app->AddMsgLoop(loop, TRUE));
  IHostWnd* host = CreateKuvoFactory()->CreateHostWnd("x");
  EXPECT_EQ(host->GetMsgLoop(), loop);
  IMessageLoop* other = nullptr;
  // Joined at once, so `other` is set before the check.
  std::thread([&] { other = host->GetMsgLoop(); }).join();
  EXPECT_EQ(other, nullptr);  // another thread has no loop
  host->Release();
  loop->Release();
  app->Release();
}

// Ends the dialog on its first timer tick.
struct TimerEnder {
  IHostDialog* dlg;
  long code;
  // The timer starts on WM_CREATE of the window DoModal makes; killing it on the first tick keeps
  // a second tick from ending anything.
  static BOOL Handler(tagMSG* msg, LRESULT*, void* ctx) {
    auto* self = static_cast<TimerEnder*>(ctx);
    if (msg->message == WM_CREATE) self->dlg->SetTimer(1, 10);
    if (msg->message == WM_TIMER) {
      self->dlg->KillTimer(1);
      self->dlg->EndDialog(self->code);
      return TRUE;
    }
    return FALSE;
  }
};

TEST(HostDialog, DoModalReturnsTheEndDialogCodeFromATimer) {
  IHostDialog* dlg = CreateKuvoFactory()->CreateHostDialog("dlg");
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(RefCount(dlg), 1);
  // Zero and negative codes pass through unchanged as well.
  for (long code : {42L, 0L, -7L}) {
    // A new ender for each round, with the handler reinstalled to point at it.
    TimerEnder ender{dlg, code};
    dlg->SetMsgHandler(&TimerEnder::Handler, &ender);
    EXPECT_EQ(dlg->DoModal(NULL), code);
    EXPECT_FALSE(dlg->IsWindow());  // the window ends with the dialog
  }
  // Three modal rounds leave no extra references.
  EXPECT_EQ(RefCount(dlg), 1);
  dlg->Release();
}

TEST(HostDialog, EndDialogFromAnotherThread) {
  IHostDialog* dlg = CreateKuvoFactory()->CreateHostDialog("dlg");
  std::promise<void> created;
  struct Ctx {
    std::promise<void>* created;
  } ctx{&created};
  dlg->SetMsgHandler(
      [](tagMSG* msg, LRESULT*, void* c) -> BOOL {
        // The other thread waits on this promise so it calls EndDialog only once DoModal has made
        // the window.
        if (msg->message == WM_CREATE) static_cast<Ctx*>(c)->created->set_value();
        return FALSE;
      },
      &ctx);
  std::thread ender([&] {
    created.get_future().wait();
    dlg->EndDialog(5);
  });
  EXPECT_EQ(dlg->DoModal(NULL), 5);
  ender.join();
  dlg->Release();
}

TEST(HostDialog, NestedDoModalAndQuitWhileModal) {
  IHostDialog* dlg = CreateKuvoFactory()->CreateHostDialog("dlg");
  struct Ctx {
    IHostDialog* dlg;
    long nested = 0;
  } ctx{dlg};
  dlg->SetMsgHandler(
      [](tagMSG* msg, LRESULT*, void* c) -> BOOL {
        auto* self = static_cast<Ctx*>(c);
        if (msg->message == WM_USER + 1) {
          // The nested call returns -1 at once, as the check below shows; the quit posted next
          // ends the outer DoModal.
          self->nested = self->dlg->DoModal(NULL);  // modal already
          PostQuitMessage(3);
          return TRUE;
        }
        return FALSE;
      },
      &ctx);
  ASSERT_NE(dlg->Create(NULL), nullptr);
  // Posted to the queue so the outer DoModal handles it.
  dlg->PostMessageA(WM_USER + 1, 0, 0);
  // WM_QUIT ends the modal loop with -1.
  EXPECT_EQ(dlg->DoModal(NULL), -1);  // quit, not ended
  EXPECT_EQ(ctx.nested, -1);
  // The quit goes on to the outer loop.
  MSG msg;
  // The quit is put back on the queue with its code 3 in wParam.
  ASSERT_TRUE(PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
  dlg->Release();
}

TEST(HostDialog, RunsTheApplicationLoopTasksWhileModal) {
  IApplication* app = CreateKuvoFactory()->CreateApp(nullptr, (HMODULE)0x1234, "KUVOHOST", FALSE);
  ASSERT_NE(app, nullptr);
  SMessageLoop* loop = new SMessageLoop();
  app->AddMsgLoop(loop, TRUE);
  SHostDialog* dlg = static_cast<SHostDialog*>(CreateKuvoFactory()->CreateHostDialog("dlg"));
  // When run, the task calls dlg->EndDialog(9); it lives on the stack until the test ends.
  SFunctor1<SHostDialog, void (SHostDialog::*)(long), long> task(dlg, &SHostDialog::EndDialog, 9);
  ASSERT_TRUE(loop->PostTask(&task));
  // The posted task runs inside the modal loop and ends it with 9.
  EXPECT_EQ(dlg->DoModal(NULL), 9);
  dlg->Release();
  loop->Release();
  app->Release();
}

TEST(HostDialog, EndDialogOutsideDoModalIsIgnored) {
  IHostDialog* dlg = CreateKuvoFactory()->CreateHostDialog("dlg");
  dlg->EndDialog(1);  // before any modal loop: must not end the next one
  TimerEnder ender{dlg, 2};
  dlg->SetMsgHandler(&TimerEnder::Handler, &ender);
  // The modal loop ends with the timer's 2, so the earlier EndDialog(1) had no effect.
  EXPECT_EQ(dlg->DoModal(NULL), 2);
  dlg->Release();
}

std::string ItemText(SMenu* m, UINT pos) {
  char buf[64];
  return m->GetMenuStringA(pos, MF_BYPOSITION, buf, sizeof buf) < 0 ? "<none>" : buf;
}

TEST(Menu, KeepsItsItems) {
  IMenu* imenu = CreateKuvoFactory()->CreateMenu(0);
  ASSERT_NE(imenu, nullptr);
  EXPECT_EQ(RefCount(imenu), 1);
  SMenu* menu = static_cast<SMenu*>(imenu);
  // The handle stays 0 until the first item is added.
  EXPECT_EQ(menu->GetHMenu(), 0u);
  EXPECT_EQ(menu->GetMenuItemCount(), 0);

  ASSERT_TRUE(menu->AppendMenu(MF_STRING, 100, "Open"));
  ASSERT_TRUE(menu->AppendMenu(MF_STRING, 102, "Close"));
  // Position 1 puts Save before Close; then the insert before command 100 puts New first.
  ASSERT_TRUE(menu->InsertMenu(1, MF_BYPOSITION, 101, "Save"));
  ASSERT_TRUE(menu->InsertMenu(100, MF_BYCOMMAND, 99, "New"));  // before command 100
  // Separator text is dropped; the item reads as an empty string.
  ASSERT_TRUE(menu->AppendMenu(MF_SEPARATOR, 0, "ignored"));
  EXPECT_FALSE(menu->InsertMenu(555, MF_BYCOMMAND, 1, "x"));  // no such command
  EXPECT_NE(menu->GetHMenu(), 0u);

  const char* expect[] = {"New", "Open", "Save", "Close", ""};
  ASSERT_EQ(menu->GetMenuItemCount(), 5);
  for (UINT i = 0; i < 5; ++i) EXPECT_EQ(ItemText(menu, i), expect[i]) << i;
  EXPECT_EQ(ItemText(menu, 5), "<none>");

  // The calls run in initializer order before the loop checks them: "check again" sees the first
  // check, and CheckMenuItem returns the earlier state, or -1 for a missing item. The radio call
  // checks position 2 of 0..3 and clears the rest.
  struct Case {
    const char* what;
    BOOL result;
    BOOL expect;
  } cases[] = {
      {"modify by command", menu->ModifyMenuString(101, MF_BYCOMMAND, "Save As"), TRUE},
      {"modify missing", menu->ModifyMenuString(9, MF_BYPOSITION, "x"), FALSE},
      {"user data", menu->SetMenuUserData(0, MF_BYPOSITION, 0xABCDEF012345ul), TRUE},
      {"check", menu->CheckMenuItem(100, MF_CHECKED), MF_UNCHECKED},
      {"check again", menu->CheckMenuItem(100, MF_CHECKED), MF_CHECKED},
      {"check missing", menu->CheckMenuItem(555, MF_CHECKED), -1},
      {"radio", menu->CheckMenuRadioItem(0, 3, 2, MF_BYPOSITION), TRUE},
      {"radio outside range", menu->CheckMenuRadioItem(0, 1, 3, MF_BYPOSITION), FALSE},
      {"delete by command", menu->DeleteMenu(102, MF_BYCOMMAND), TRUE},
      {"delete missing", menu->DeleteMenu(102, MF_BYCOMMAND), FALSE},
  };
  for (auto& c : cases) EXPECT_EQ(c.result, c.expect) << c.what;
  EXPECT_EQ(ItemText(menu, 2), "Save As");
  EXPECT_EQ(menu->GetMenuUserData(0, MF_BYPOSITION), 0xABCDEF012345ul);
  // Open at position 1 was checked by command 100; the radio cleared it.
  EXPECT_EQ(menu->GetMenuState(1, MF_BYPOSITION) & MF_CHECKED, 0u);  // the radio moved the check
  EXPECT_EQ(menu->GetMenuState(2, MF_BYPOSITION) & MF_CHECKED, (UINT)MF_CHECKED);
  // Deleting Close leaves 4 items.
  EXPECT_EQ(menu->GetMenuItemCount(), 4);
  EXPECT_EQ(menu->TrackPopupMenu(0, 1, 1, 0), 0u);
  menu->SetContextHelpId(33);
  EXPECT_EQ(menu->GetContextHelpId(), 33u);

  menu->DestroyMenu();
  EXPECT_EQ(menu->GetHMenu(), 0u);
  // After DestroyMenu the handle is 0 and no items remain.
  EXPECT_EQ(menu->GetMenuItemCount(), 0);
  imenu->Release();
}

TEST(Menu, HandlesSubMenusAndAttach) {
  SMenu sub;
  sub.AppendMenu(MF_STRING, 1, "Inner");
  // Detach returns the handle and the object lets go of it.
  unsigned long hSub = sub.Detach();  // the parent will own it
  ASSERT_NE(hSub, 0u);

  SMenu menu;
  // A popup item must carry a live menu handle.
  EXPECT_FALSE(menu.AppendMenu(MF_POPUP, 0x7777, "Bad"));  // not a menu handle
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, hSub, "Sub"));
  ASSERT_TRUE(menu.AppendMenu(MF_STRING, 2, "Plain"));
  EXPECT_EQ(menu.GetSubMenu(0), hSub);
  EXPECT_EQ(menu.GetSubMenu(1), 0u);
  EXPECT_EQ(menu.GetSubMenu(5), 0u);

  // Another object attached to the handle sees the same items.
  SMenu view;
  // Attaching to a handle the object already holds fails.
  ASSERT_TRUE(view.Attach(hSub));
  EXPECT_FALSE(view.Attach(hSub));
  EXPECT_EQ(view.GetMenuItemCount(), 1);
  EXPECT_EQ(ItemText(&view, 0), "Inner");
  view.Detach();

  // Deleting the popup item frees the sub-menu.
  ASSERT_TRUE(menu.DeleteMenu(0, MF_BYPOSITION));
  // Once the popup item is deleted, hSub is no longer a menu, so Attach fails.
  EXPECT_FALSE(view.Attach(hSub));

  // Built from a handle, the object sees menu's one remaining item, Plain.
  SMenu fromHandle(menu.GetHMenu());
  EXPECT_EQ(fromHandle.GetMenuItemCount(), 1);
  fromHandle.Detach();
  EXPECT_FALSE(menu.LoadMenu("menu:none"));  // templates come with the UI definition
}

TEST(MenuEx, KeepsItsItems) {
  IMenuEx* imenu = CreateKuvoFactory()->CreateMenuEx();
  ASSERT_NE(imenu, nullptr);
  EXPECT_EQ(RefCount(imenu), 1);
  SMenuEx* menu = static_cast<SMenuEx*>(imenu);
  // Command ID -1 is later found as (UINT)-1.
  ASSERT_TRUE(menu->AppendMenu(0, -1, "Minus"));
  ASSERT_TRUE(menu->InsertMenu(0, MF_BYPOSITION, 7, "Seven"));
  // A popup item here needs no handle: it gets its own empty sub-menu.
  ASSERT_TRUE(menu->AppendMenu(MF_POPUP, 1, "Popup"));  // gets an empty sub-menu of its own
  ASSERT_EQ(menu->GetMenuItemCount(), 3);
  ASSERT_NE(menu->GetSubMenu(2), nullptr);
  char buf[16];
  // Returns the 5 characters copied.
  EXPECT_EQ(menu->GetMenuStringA((UINT)-1, MF_BYCOMMAND, buf, sizeof buf), 5);
  EXPECT_STREQ(buf, "Minus");
  EXPECT_TRUE(menu->SetMenuUserData(7, MF_BYCOMMAND, 12));
  // Command 7 was inserted at position 0.
  EXPECT_EQ(menu->GetMenuUserData(0, MF_BYPOSITION), 12u);
  // A plain item has no sub-menu.
  EXPECT_EQ(menu->GetSubMenu(0), nullptr);
  EXPECT_EQ(menu->TrackPopupMenu(0, 0, 0, 0), 0u);
  EXPECT_TRUE(menu->DeleteMenu(0, MF_BYPOSITION));
  EXPECT_EQ(menu->GetMenuItemCount(), 2);
  menu->DestroyMenu();
  EXPECT_EQ(menu->GetMenuItemCount(), 0);
  EndMenuEx(1);
  // Owners delete the menu through its virtual destructor.
  delete menu;
}

}  // namespace
