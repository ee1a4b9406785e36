// The look for a due answer before the script thread sleeps: it happens only while an answer is
// due, ends at once on input, a posted message or a signalled handle, and stops after looks that
// found nothing until a probe finds the answer quick again.
#include <gtest/gtest.h>
#include <marplo.h>

#include <chrono>
#include <functional>
#include <thread>

#include "qjsanswer.h"

using namespace qjsbind;

namespace {

// The state is the thread's own: each case starts from a fresh thread.
void OnFreshThread(const std::function<void()>& body) { std::thread(body).join(); }

void PostToSelf() { ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0)); }

void TakeMessages() {
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
  }
}

TEST(AnswerLook, OnlyWhileAnAnswerIsDue) {
  OnFreshThread([] {
    PostToSelf();
    EXPECT_EQ(LookBeforeSleep(nullptr, 0, nullptr), kNothingCame) << "nothing was sent";
    AnswerDueSoon();
    EXPECT_EQ(LookBeforeSleep(nullptr, 0, nullptr), 0u) << "a posted message ends the look";
    AnswerCame();
    EXPECT_EQ(LookBeforeSleep(nullptr, 0, nullptr), kNothingCame) << "the answer came";
    TakeMessages();
  });
}

TEST(AnswerLook, EndsOnASignalledHandleOrMessageFromAnotherThread) {
  OnFreshThread([] {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    ASSERT_TRUE(SetEvent(event));
    AnswerDueSoon();
    EXPECT_EQ(LookBeforeSleep(nullptr, 1, &event), 0u);
    // However long the script ran since it sent (here far longer than a look), the look sees
    // what came.
    AnswerDueSoon();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(LookBeforeSleep(nullptr, 1, &event), 0u) << "a late look";
    ASSERT_TRUE(ResetEvent(event));

    // A message posted while the thread looks: the look may also have ended empty by then, in
    // which case the ordinary wait takes the message.
    DWORD self = GetCurrentThreadId();
    AnswerDueSoon();
    std::thread poster([self] { PostThreadMessageA(self, WM_USER, 0, 0); });
    DWORD r = LookBeforeSleep(nullptr, 1, &event);
    if (r == kNothingCame) r = MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT);
    poster.join();
    EXPECT_EQ(r, 1u);
    TakeMessages();
    CloseHandle(event);
  });
}

// Due answers until the next look: the count of those skipped, and whether the one after them
// was looked for (a posted message waits, so a look ends at once).
int SkippedBeforeALook(int most) {
  PostToSelf();
  for (int i = 0; i < most; i++) {
    AnswerDueSoon();
    if (LookBeforeSleep(nullptr, 0, nullptr) != kNothingCame) {
      TakeMessages();
      return i;
    }
  }
  TakeMessages();
  return -1;
}

TEST(AnswerLook, StopsAfterEmptyLooksAndProbesLessOftenUntilAnAnswerComes) {
  OnFreshThread([] {
    for (int i = 0; i < kLookMaxMisses; i++) {
      AnswerDueSoon();
      // A look that begins late (the script ran on) and finds nothing counts all the same.
      if (i % 2) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_EQ(LookBeforeSleep(nullptr, 0, nullptr), kNothingCame);
      EXPECT_EQ(LookBeforeSleep(nullptr, 0, nullptr), kNothingCame) << "a look that found nothing ends the due answer";
    }
    // From now on the thread sleeps at once, even with input waiting, except for a probe; each
    // probe that finds nothing makes the next one come twice as late, up to the most.
    for (int every = kLookProbeEvery; every <= kLookMaxProbeEvery; every *= 2) {
      EXPECT_EQ(SkippedBeforeALook(200), every - 1);
      for (int i = 0; i < every; i++) {  // the last one is a probe that finds nothing
        AnswerDueSoon();
        ASSERT_EQ(LookBeforeSleep(nullptr, 0, nullptr), kNothingCame);
      }
    }
    EXPECT_EQ(SkippedBeforeALook(200), kLookMaxProbeEvery - 1);
    // An answer came: looks are back at once.
    AnswerCame();
    EXPECT_EQ(SkippedBeforeALook(1), 0);
  });
}

}  // namespace
