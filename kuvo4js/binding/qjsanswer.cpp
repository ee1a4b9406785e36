// The look before the script thread sleeps.
#include "qjsanswer.h"

#include <time.h>

#include <cstdint>

namespace qjsbind {

namespace {

// How long after a request the thread looks for its answer: about one hop to a peer in this
// process and back, on a busy machine.
constexpr int64_t kLookNs = 60 * 1000;
// After this many looks in a row that found nothing, the thread sleeps at once, except that every
// kProbeEvery-th due answer is looked for again (the peer may have become quick again).
constexpr int kMaxMisses = 4;
constexpr int kProbeEvery = 32;

struct AnswerState {
  int64_t sentAt = 0;  // the last request, steady clock
  bool due = false;
  int misses = 0;
  int skipped = 0;
};

thread_local AnswerState t_answer;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

void AnswerDueSoon() {
  AnswerState& s = t_answer;
  s.sentAt = NowNs();
  s.due = true;
}

void AnswerCame() {
  AnswerState& s = t_answer;
  if (!s.due) return;
  s.due = false;
  s.misses = 0;
}

DWORD LookBeforeSleep(DWORD count, const HANDLE* handles) {
  AnswerState& s = t_answer;
  if (!s.due) return WAIT_TIMEOUT;
  if (s.misses >= kMaxMisses && ++s.skipped % kProbeEvery != 0) {
    s.due = false;
    return WAIT_TIMEOUT;
  }
  const int64_t until = s.sentAt + kLookNs;
  do {
    DWORD r = MsgWaitForMultipleObjects(count, handles, FALSE, 0, QS_ALLINPUT);
    if (r != WAIT_TIMEOUT) return r;
  } while (NowNs() < until);
  // Nothing came in time: the answer is slower than a look.
  s.due = false;
  s.misses++;
  return WAIT_TIMEOUT;
}

}  // namespace qjsbind
