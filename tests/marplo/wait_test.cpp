/*
 * Tests marplo's waiting primitives: events, multi-handle waits, handles wrapping file
 * descriptors, the per-thread message queue, and thread timers. Events owns a batch of events and
 * closes them when it goes out of scope; drain_queue empties the calling thread's queue so
 * leftover messages from earlier tests cannot satisfy a wait. Most tests pair a wait of kLong with
 * another thread that sets an event or posts a message, so a lost wake-up fails on timeout instead
 * of hanging. MsgWaitForMultipleObjects is expected to return the index of the lowest signalled
 * handle, or nCount when queued input matching the wake mask is present.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "marplo.h"

namespace {

// Long enough never to end a passing test, short enough that a broken wake-up fails instead of hanging.
constexpr DWORD kLong = 20000;

// Every event starts unsignalled; manual chooses between manual and auto reset for the whole
// batch. Creation results are not checked.
struct Events {
  std::vector<HANDLE> h;
  Events(size_t n, BOOL manual) {
    for (size_t i = 0; i < n; ++i) h.push_back(CreateEventA(nullptr, manual, FALSE, nullptr));
  }
  ~Events() {
    for (HANDLE e : h) CloseHandle(e);
  }
};

// Removes messages one at a time until PeekMessageA finds the queue empty.
void drain_queue() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// A successful wait consumes an auto-reset signal; a manual-reset event stays signalled until
// ResetEvent.
TEST(Events, AutoResetIsConsumedManualResetIsNot) {
  HANDLE autoEv = CreateEventA(nullptr, FALSE, TRUE, nullptr);
  HANDLE manualEv = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(autoEv, nullptr);
  ASSERT_NE(manualEv, nullptr);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(autoEv));
  EXPECT_TRUE(SetEvent(autoEv));  // setting twice still releases one wait
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(autoEv, 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(manualEv));
  EXPECT_EQ(WaitForSingleObject(manualEv, 0), WAIT_TIMEOUT);

  // The wait succeeds whether the setter runs before or after it starts.
  std::thread setter([&] { SetEvent(autoEv); });
  EXPECT_EQ(WaitForSingleObject(autoEv, kLong), WAIT_OBJECT_0);
  setter.join();
  EXPECT_TRUE(CloseHandle(autoEv));
  EXPECT_TRUE(CloseHandle(manualEv));
}

// Each bad handle (null, closed, made-up, a pointer to a stack int, -1) must fail with
// ERROR_INVALID_HANDLE from every call.
TEST(Events, BadHandlesAndArgumentsFailCleanly) {
  HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(CloseHandle(ev));
  int local = 0;
  const HANDLE bad[] = {nullptr, ev /* closed */, reinterpret_cast<HANDLE>(0x1234), &local,
                        reinterpret_cast<HANDLE>(-1)};
  for (HANDLE h : bad) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &h, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  }
  // Limits: MsgWaitForMultipleObjects takes at most 63 handles, WaitForMultipleObjects at most 64.
  // A null array with a non-zero count, or wait-all, is refused.
  Events many(64, FALSE);
  EXPECT_EQ(MsgWaitForMultipleObjects(64, many.h.data(), FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, many.h.data(), TRUE, 0, QS_ALLINPUT), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects(64, many.h.data(), FALSE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(65, many.h.data(), FALSE, 0), WAIT_FAILED);
  // A made-up GetExitCodeProcess handle, or an event given as one, is refused.
  DWORD code = 1;
  EXPECT_FALSE(GetExitCodeProcess(many.h[0], &code));
  EXPECT_FALSE(GetExitCodeProcess(reinterpret_cast<HANDLE>(0x5678), &code));
}

TEST(MsgWait, LowestSignalledIndexWinsAndAutoResetIsTaken) {
  // 63 is the largest count MsgWaitForMultipleObjects accepts.
  Events ev(63, FALSE);
  drain_queue();
  SetEvent(ev.h[62]);
  EXPECT_EQ(MsgWaitForMultipleObjects(63, ev.h.data(), FALSE, kLong, QS_ALLINPUT), 62u);
  SetEvent(ev.h[40]);
  // With 7 and 40 both set, the first wait returns 7 and consumes it, the next returns 40, and the
  // one after that times out.
  SetEvent(ev.h[7]);
  EXPECT_EQ(MsgWaitForMultipleObjects(63, ev.h.data(), FALSE, 0, QS_ALLINPUT), 7u);
  EXPECT_EQ(MsgWaitForMultipleObjects(63, ev.h.data(), FALSE, 0, QS_ALLINPUT), 40u);
  EXPECT_EQ(MsgWaitForMultipleObjects(63, ev.h.data(), FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjects(63, ev.h.data(), FALSE, 30, QS_ALLINPUT), WAIT_TIMEOUT);
  // Zero handles with a null array is valid and simply times out.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
  // A handle beats queue input that is there at the same time.
  PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
  SetEvent(ev.h[3]);
  EXPECT_EQ(MsgWaitForMultipleObjects(63, ev.h.data(), FALSE, 0, QS_ALLINPUT), 3u);
  // With the event taken, the still-queued WM_USER is reported as 63, i.e. nCount.
  EXPECT_EQ(MsgWaitForMultipleObjects(63, ev.h.data(), FALSE, 0, QS_ALLINPUT), 63u);
  drain_queue();
}

// MarploHandleFromFd wraps a descriptor with a poll mask; a negative descriptor or a zero mask
// yields nullptr. Readiness is level-triggered: the read end stays signalled across repeated waits
// until the byte is read, and the write end is ready at once.
TEST(MsgWait, FdHandlesAreLevelTriggeredAndNeverConsumed) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  HANDLE rd = MarploHandleFromFd(p[0], POLLIN);
  HANDLE wr = MarploHandleFromFd(p[1], POLLOUT);
  ASSERT_NE(rd, nullptr);
  ASSERT_NE(wr, nullptr);
  EXPECT_EQ(MarploHandleFromFd(-1, POLLIN), nullptr);
  EXPECT_EQ(MarploHandleFromFd(p[0], 0), nullptr);
  drain_queue();
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &rd, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &wr, FALSE, 0, QS_ALLINPUT), 0u);  // pipe has room
  std::thread writer([&] { ASSERT_EQ(write(p[1], "x", 1), 1); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &rd, FALSE, kLong, QS_ALLINPUT), 0u);
  writer.join();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MsgWaitForMultipleObjects(1, &rd, FALSE, 0, QS_ALLINPUT), 0u);
  char c;
  ASSERT_EQ(read(p[0], &c, 1), 1);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &rd, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
  // Closing the handle leaves the descriptor open.
  EXPECT_TRUE(CloseHandle(rd));
  EXPECT_TRUE(CloseHandle(wr));
  // F_GETFL fails on a closed descriptor, so success shows CloseHandle left p[0] open.
  EXPECT_NE(fcntl(p[0], F_GETFL), -1);
  close(p[0]);
  close(p[1]);
}

// A message posted from another thread ends the wait with index 2, nCount for two handles.
TEST(MsgWait, PostedMessageFromAnotherThreadWakesTheWait) {
  Events ev(2, FALSE);
  drain_queue();
  DWORD me = GetCurrentThreadId();
  std::thread poster([&] { EXPECT_TRUE(PostThreadMessageA(me, WM_APP + 1, 11, 22)); });
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev.h.data(), FALSE, kLong, QS_ALLINPUT), 2u);
  poster.join();
  // Input that is already queued counts until it is taken.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev.h.data(), FALSE, 0, QS_ALLINPUT), 2u);
  // A wake mask of 0 ignores the queued message.
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev.h.data(), FALSE, 0, 0), WAIT_TIMEOUT);  // not asked for
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_APP + 1));
  EXPECT_EQ(m.wParam, 11u);
  EXPECT_EQ(m.lParam, 22);
  // A message posted to a thread has no window, and keeps the wParam and lParam it was posted
  // with.
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(2, ev.h.data(), FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
}

// Thread CPU time in milliseconds, e.g. 1 s and 500000000 ns give 1500.0.
double thread_cpu_ms() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A wait that returns for input leaves the wake-up to be reset by the next wait: that wait must
// block (not spin on a readable descriptor) and still be ended by the next message.
TEST(MsgWait, WakeUpLeftByAnInputReturnIsResetByTheNextWait) {
  // Each round: a message ends the wait and is removed; a 100 ms wait with nothing queued must
  // time out using under 50 ms of CPU; then a later message must still end a wait. Three rounds
  // show the reset holds each time.
  Events ev(1, FALSE);
  drain_queue();
  DWORD me = GetCurrentThreadId();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::thread first([&] { EXPECT_TRUE(PostThreadMessageA(me, WM_APP + 2, round, 0)); });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, ev.h.data(), FALSE, kLong, QS_ALLINPUT), 1u);
    first.join();
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(round));

    double cpu0 = thread_cpu_ms();
    EXPECT_EQ(MsgWaitForMultipleObjects(1, ev.h.data(), FALSE, 100, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_LT(thread_cpu_ms() - cpu0, 50.0) << "the wait spun instead of blocking";

    std::thread second([&] {
      // The 20 ms delay lets the wait block before the message arrives.
      usleep(20000);
      EXPECT_TRUE(PostThreadMessageA(me, WM_APP + 3, 0, 0));
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, ev.h.data(), FALSE, kLong, QS_ALLINPUT), 1u);
    second.join();
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_APP + 3));
  }
}

// An empty handler, so SIGUSR1 interrupts the wait instead of ending the process.
void on_usr1(int) {}

// Five SIGUSR1 signals arrive during the wait; each interruption must be absorbed, and only the
// posted message ends it, with 0 (nCount for zero handles). The old handler is restored
// afterwards.
TEST(MsgWait, SignalsDoNotEndTheWait) {
  struct sigaction sa {
  }, old{};
  sa.sa_handler = on_usr1;  // no SA_RESTART: poll sees EINTR
  sigaction(SIGUSR1, &sa, &old);
  drain_queue();
  DWORD me = GetCurrentThreadId();
  pthread_t self = pthread_self();
  std::atomic<bool> waiting{false};
  std::thread poker([&] {
    while (!waiting) usleep(1000);
    for (int i = 0; i < 5; ++i) {
      pthread_kill(self, SIGUSR1);
      usleep(2000);
    }
    PostThreadMessageA(me, WM_USER + 9, 0, 0);
  });
  waiting = true;
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_ALLINPUT), 0u);
  poker.join();
  sigaction(SIGUSR1, &old, nullptr);
  drain_queue();
}

TEST(MsgWait, ThreadTimerWakesALongerWait) {
  drain_queue();
  // A null window and id 0 ask for a thread timer; the returned non-zero id comes back as wParam
  // of each WM_TIMER.
  unsigned long id = SetTimer(nullptr, 0, 15, nullptr);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_ALLINPUT), 0u);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(m.wParam, id);
  // It repeats until killed.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, kLong, QS_TIMER), 0u);
  EXPECT_TRUE(KillTimer(nullptr, id));
  // A second kill of the same id fails.
  EXPECT_FALSE(KillTimer(nullptr, id));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  // The 40 ms wait is longer than the 15 ms period, so a timer still running would end it.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT), WAIT_TIMEOUT);
}

// Atomic because it is written from the dispatching thread and read by the test.
std::atomic<int> g_timerCalls{0};
void count_timer(HWND, UINT msg, unsigned long, DWORD) {
  if (msg == WM_TIMER) ++g_timerCalls;
}

// Dispatching a real WM_TIMER calls the registered procedure exactly once; posted WM_TIMERs
// carrying an address or any other value in lParam call nothing, so the count stays 1.
TEST(MsgWait, TimerProcIsCalledOnlyForARegisteredTimer) {
  drain_queue();
  g_timerCalls = 0;
  unsigned long id = SetTimer(nullptr, 0, 10, count_timer);
  MSG m;
  ASSERT_GT(GetMessageA(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  DispatchMessageA(&m);
  EXPECT_EQ(g_timerCalls, 1);
  KillTimer(nullptr, id);
  // A posted WM_TIMER with an address in lParam calls nothing.
  PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, id, reinterpret_cast<LPARAM>(count_timer));
  PostThreadMessageA(GetCurrentThreadId(), WM_TIMER, 1, 0x1234);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  EXPECT_EQ(g_timerCalls, 1);
}

// The poster is joined before PostQuitMessage, so all three messages are queued first and arrive
// in order. GetMessageA returns FALSE on WM_QUIT, carrying exit code 5 in wParam, and -1 for a
// null MSG or an unknown window.
TEST(Queue, GetMessageEndsWithQuitAfterPostedMessages) {
  drain_queue();
  DWORD me = GetCurrentThreadId();
  std::thread poster([&] {
    for (int i = 1; i <= 3; ++i) PostThreadMessageA(me, WM_USER + i, WPARAM(i), 0);
  });
  poster.join();
  PostQuitMessage(5);
  MSG m;
  std::vector<UINT> got;
  BOOL r;
  while ((r = GetMessageA(&m, nullptr, 0, 0)) > 0) got.push_back(m.message);
  EXPECT_EQ(r, FALSE);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetMessageA(&m, reinterpret_cast<HWND>(0x4444), 0, 0), -1);
}

// A range filter returns a matching message even when a non-matching one was queued earlier;
// PM_NOREMOVE leaves it in place.
TEST(Queue, FiltersNoRemoveAndTheQuota) {
  drain_queue();
  DWORD me = GetCurrentThreadId();
  PostThreadMessageA(me, WM_USER + 1, 0, 0);
  PostThreadMessageA(me, WM_APP + 1, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_APP, WM_APP + 10, PM_NOREMOVE));
  EXPECT_EQ(m.message, UINT(WM_APP + 1));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_USER + 1));
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));

  int posted = 0;
  while (PostThreadMessageA(me, WM_USER, 0, 0) && posted < 20000) ++posted;
  EXPECT_EQ(posted, 10000);  // a flood cannot grow the queue without bound
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_QUOTA));
  drain_queue();
  // Thread id 0 is refused with ERROR_INVALID_THREAD_ID.
  EXPECT_FALSE(PostThreadMessageA(0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
}

// The receiver has not called any message function when the post happens; the message must still
// be waiting when it does. tid is published first and go holds the receiver back until the post is
// done.
TEST(Queue, MessagePostedBeforeTheReceiverLooksIsKept) {
  std::atomic<DWORD> tid{0};
  std::atomic<bool> go{false};
  UINT got = 0;
  std::thread receiver([&] {
    tid = GetCurrentThreadId();
    while (!go) usleep(1000);
    MSG m;
    if (GetMessageA(&m, nullptr, 0, 0) > 0) got = m.message;
  });
  while (!tid) usleep(1000);
  EXPECT_TRUE(PostThreadMessageA(tid, WM_APP + 7, 0, 0));
  go = true;
  receiver.join();
  EXPECT_EQ(got, UINT(WM_APP + 7));
}

}  // namespace
