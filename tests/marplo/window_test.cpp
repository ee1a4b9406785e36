/*
 * Tests marplo's windows: class registration, creation and destruction messages, window longs and
 * geometry, and SendMessage, PostMessage and broadcasts across threads. test_proc is the procedure
 * of every test window; it records each message in g_log and the thread it ran on in g_procThread,
 * so tests can check both the order and the thread that served a message. UiThread starts a second
 * thread that owns one window and pumps its queue; its destructor posts WM_APP, which makes that
 * thread destroy its window and quit before the join. register_test_class registers the class once
 * per process.
 */
#include <gtest/gtest.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "marplo.h"

namespace {

constexpr DWORD kLong = 20000;

// What a test window saw, in order.
struct Log {
  std::mutex m;
  std::vector<UINT> msgs;
  std::vector<LPARAM> params;
  void add(UINT msg, LPARAM lp) {
    std::lock_guard<std::mutex> l(m);
    msgs.push_back(msg);
    params.push_back(lp);
  }
  bool has(UINT msg) {
    std::lock_guard<std::mutex> l(m);
    return std::find(msgs.begin(), msgs.end(), msg) != msgs.end();
  }
  std::vector<UINT> take() {
    std::lock_guard<std::mutex> l(m);
    auto v = msgs;
    msgs.clear();
    params.clear();
    return v;
  }
};
Log g_log;
std::atomic<DWORD> g_procThread{0};
std::string g_settingText;
HWND g_echoTarget = nullptr;  // a window of the test thread that the worker's window sends back to

// WM_CREATE returning -1 makes CreateWindowExA fail; any other create parameter is stored in
// GWLP_USERDATA. WM_USER+1 doubles wParam (21 gives 42). WM_USER+2 sends WM_USER+1 to g_echoTarget
// and adds 1 (5 gives 10, then 11).
LRESULT test_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  g_procThread = GetCurrentThreadId();
  g_log.add(msg, lp);
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      if (cs->lpCreateParams == reinterpret_cast<void*>(-1)) return -1;  // refuse creation
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      return 0;
    }
    case WM_USER + 1:
      return LRESULT(wp * 2);
    case WM_USER + 2:
      return SendMessageA(g_echoTarget, WM_USER + 1, wp, 0) + 1;  // nested send back
    case WM_SETTINGCHANGE:
      g_settingText = reinterpret_cast<const char*>(lp);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wp, lp);
  }
}

void register_test_class() {
  // done is set only after a successful register, so a failed ASSERT is retried on the next call.
  static bool done = false;
  if (done) return;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = test_proc;
  wc.lpszClassName = "MarploTestWindow";
  // With 16 extra bytes, index 8 is accepted and index 9 is expected to run past the end.
  wc.cbWndExtra = 16;
  ASSERT_NE(RegisterClassExA(&wc), 0);
  done = true;
}

HWND make_window(void* param = nullptr) {
  register_test_class();
  // Placed at (10,20) with size 300x200, so the window rectangle is (10,20,310,220).
  return CreateWindowExA(0, "MarploTestWindow", "t", 0, 10, 20, 300, 200, nullptr, nullptr, nullptr, param);
}

// A thread that owns one window and runs a message loop until the window is destroyed.
struct UiThread {
  std::thread t;
  std::mutex m;
  std::condition_variable cv;
  HWND hwnd = nullptr;
  DWORD tid = 0;
  HANDLE block = nullptr;  // while set, the thread sits in a plain wait and does not look at its queue
  // The constructor waits until the thread has published hwnd and tid under m, so both are valid
  // once it returns. With startBlocked the thread waits on a manual-reset event before its loop,
  // leaving its queue unserved until block is set.
  UiThread(bool startBlocked = false) {
    if (startBlocked) block = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    t = std::thread([this] {
      HWND h = make_window();
      {
        std::lock_guard<std::mutex> l(m);
        hwnd = h;
        tid = GetCurrentThreadId();
      }
      cv.notify_all();
      if (block) WaitForSingleObject(block, kLong);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // The window is destroyed on its own thread, since destroying another thread's window is
        // refused.
        if (msg.message == WM_APP) {
          DestroyWindow(hwnd);
          PostQuitMessage(0);
          continue;
        }
        DispatchMessageA(&msg);
      }
    });
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [this] { return hwnd != nullptr; });
  }
  ~UiThread() {
    // block is released first so the thread can reach GetMessageA and see the WM_APP.
    if (block) SetEvent(block);
    PostThreadMessageA(tid, WM_APP, 0, 0);
    t.join();
    if (block) CloseHandle(block);
  }
};

// Creation logs only WM_CREATE. SetWindowLongPtrA returns the previous value, 0 for fresh extra
// bytes. MoveWindow to (5,6) with size 70x80 logs WM_MOVE then WM_SIZE and gives right 75, bottom
// 86.
TEST(Windows, LifeCycleMessagesAndState) {
  int marker = 0;
  g_log.take();
  HWND h = make_window(&marker);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsWindow(h));
  EXPECT_EQ(g_log.take(), std::vector<UINT>{WM_CREATE});
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&marker));
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(test_proc));
  EXPECT_EQ(SetWindowLongPtrA(h, 8, 99), 0);  // window extra bytes
  EXPECT_EQ(GetWindowLongPtrA(h, 8), 99);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrA(h, 9), 0);  // runs past the extra bytes
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_INDEX));
  EXPECT_EQ(SetWindowLongPtrA(h, GWLP_WNDPROC, 0), 0);  // a null procedure is refused
  EXPECT_EQ(GetWindowLongPtrA(h, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(test_proc));

  RECT r;
  ASSERT_TRUE(GetWindowRect(h, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 310);
  EXPECT_EQ(r.bottom, 220);
  ASSERT_TRUE(GetClientRect(h, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  ASSERT_TRUE(MoveWindow(h, 5, 6, 70, 80, TRUE));
  EXPECT_EQ(g_log.take(), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  ASSERT_TRUE(GetWindowRect(h, &r));
  EXPECT_EQ(r.right, 75);
  EXPECT_EQ(r.bottom, 86);

  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(h, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());

  EXPECT_EQ(GetActiveWindow(), nullptr);
  // SetActiveWindow returns the previously active window, null here.
  EXPECT_EQ(SetActiveWindow(h), nullptr);
  EXPECT_EQ(GetActiveWindow(), h);
  g_log.take();

  // WM_CLOSE through DefWindowProc destroys the window.
  EXPECT_EQ(SendMessageA(h, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(g_log.take(), (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

// Every call on a destroyed, made-up or stack-pointer handle fails; SendMessageTimeoutA also
// zeroes the preset result and sets ERROR_INVALID_WINDOW_HANDLE.
TEST(Windows, UnknownHandlesAreRefusedEverywhere) {
  HWND gone = make_window();
  ASSERT_TRUE(DestroyWindow(gone));
  int local = 0;
  const HWND bad[] = {gone, reinterpret_cast<HWND>(0x1234), reinterpret_cast<HWND>(-4), reinterpret_cast<HWND>(&local)};
  for (HWND h : bad) {
    RECT r;
    ULONG_PTR result = 77;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(DestroyWindow(h));
    EXPECT_FALSE(GetWindowRect(h, &r));
    EXPECT_FALSE(MoveWindow(h, 0, 0, 1, 1, FALSE));
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), 0u);
    EXPECT_EQ(SetWindowLongPtrA(h, GWLP_USERDATA, 1), 0);
    EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageA(h, WM_USER + 1, 1, 0), 0);
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutA(h, WM_SETTINGCHANGE, 0, 0, SMTO_ABORTIFHUNG, 100, &result), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(SetActiveWindow(h), nullptr);
    MSG m{};
    m.hwnd = h;
    m.message = WM_USER + 1;
    EXPECT_EQ(DispatchMessageA(&m), 0);
  }
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = test_proc;
  wc.lpszClassName = "MarploTestWindow";
  // Makes sure the class exists even when this test runs alone, so the second registration is the
  // duplicate.
  register_test_class();
  EXPECT_EQ(RegisterClassExA(&wc), 0);  // already there
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
  // A -1 create parameter makes WM_CREATE refuse, so creation yields null.
  EXPECT_EQ(make_window(reinterpret_cast<void*>(-1)), nullptr);  // WM_CREATE said no
}

// The worker's procedure runs on the worker's thread. During the nested send this thread is
// blocked in SendMessageA while the worker sends back to mine, so it must serve the incoming send
// while waiting, or both threads would stall; 5 gives 11.
TEST(Windows, SendMessageCrossesThreadsBothWays) {
  UiThread ui;
  HWND mine = make_window();
  g_echoTarget = mine;
  EXPECT_EQ(SendMessageA(ui.hwnd, WM_USER + 1, 21, 0), 42);
  EXPECT_EQ(g_procThread.load(), ui.tid);
  // The worker's window sends back to this thread's window while this thread is sending to it.
  EXPECT_EQ(SendMessageA(ui.hwnd, WM_USER + 2, 5, 0), 11);
  ULONG_PTR result = 0;
  EXPECT_EQ(SendMessageTimeoutA(ui.hwnd, WM_USER + 1, 4, 0, SMTO_ABORTIFHUNG, kLong, &result), 1);
  EXPECT_EQ(result, 8u);
  EXPECT_EQ(GetWindowThreadProcessId(ui.hwnd, nullptr), ui.tid);
  // Another thread's window cannot be destroyed from here.
  EXPECT_FALSE(DestroyWindow(ui.hwnd));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
  g_echoTarget = nullptr;
  DestroyWindow(mine);
}

// The receiver is blocked outside its loop, so the 50 ms send gives up with 0, ERROR_TIMEOUT and a
// zeroed result; once released, a later send is served (3 gives 6).
TEST(Windows, SendMessageTimeoutGivesUpOnABusyReceiver) {
  UiThread ui(true);  // sits in a plain wait, not looking at its queue
  ULONG_PTR result = 5;
  SetLastError(0);
  EXPECT_EQ(SendMessageTimeoutA(ui.hwnd, WM_USER + 1, 1, 0, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  SetEvent(ui.block);
  EXPECT_EQ(SendMessageA(ui.hwnd, WM_USER + 1, 3, 0), 6);  // served once it looks again
}

// HWND_BROADCAST reaches both top-level windows, the worker's and this thread's, so
// WM_SETTINGCHANGE is logged twice and the text arrives intact.
TEST(Windows, BroadcastReachesTopLevelWindowsOfEveryThread) {
  UiThread ui;
  HWND mine = make_window();
  g_settingText.clear();
  g_log.take();
  const char* area = "Environment";
  ULONG_PTR result = 0;
  EXPECT_EQ(SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area), SMTO_ABORTIFHUNG,
                                kLong, &result),
            1);
  EXPECT_EQ(g_settingText, "Environment");
  auto seen = g_log.take();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), UINT(WM_SETTINGCHANGE)), 2);
  DestroyWindow(mine);
}

// Polls once per millisecond for up to kLong tries until the worker's procedure has logged the
// message, then checks that it ran on the worker's thread.
TEST(Windows, PostedMessagesReachTheOwnerThread) {
  UiThread ui;
  g_log.take();
  g_procThread = 0;
  EXPECT_TRUE(PostMessageA(ui.hwnd, WM_USER + 5, 0, 77));
  for (int i = 0; i < int(kLong) && !g_log.has(WM_USER + 5); ++i) usleep(1000);
  EXPECT_TRUE(g_log.has(WM_USER + 5));
  EXPECT_EQ(g_procThread.load(), ui.tid);
}

}  // namespace
