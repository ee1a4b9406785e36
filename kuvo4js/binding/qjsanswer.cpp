// The look before the script thread sleeps.
#include "qjsanswer.h"

#include <time.h>

#include <algorithm>
#include <cstdint>

#include "host_loop.h"

namespace qjsbind {

namespace {

// How long after a request the thread looks for its answer: about one hop to a peer in this
// process and back, on a busy machine (a thread of either side may wait for a core meanwhile).
constexpr int64_t kLookNs = 100 * 1000;
// How often the look asks the platform for input and the other handles (a system call); between
// those it reads the engine's count of queued jobs only.
constexpr int64_t kPollEveryNs = 4 * 1000;

struct AnswerState {
  int64_t sentAt = 0;  // the last request, steady clock
  bool due = false;
  int misses = 0;   // looks in a row that found nothing
  int skipped = 0;  // due answers not looked for since the last probe
  int probeEvery = kLookProbeEvery;
};

thread_local AnswerState t_answer;

int64_t NowNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Engine jobs from other threads are queued; `looking` as HostLoop::LookForJobs's.
bool JobsQueued(qjsloop::HostLoop* loop, bool looking) { return loop && loop->LookForJobs(looking); }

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
  s.skipped = 0;
  s.probeEvery = kLookProbeEvery;
}

DWORD LookBeforeSleep(qjsloop::HostLoop* loop, DWORD count, const HANDLE* handles) {
  AnswerState& s = t_answer;
  if (!s.due) return kNothingCame;
  if (s.misses >= kLookMaxMisses) {
    if (++s.skipped < s.probeEvery) {
      s.due = false;
      return kNothingCame;
    }
    s.skipped = 0;  // this one is a probe
  }
  // A script that ran longer than a look since it sent gets one poll, which counts as a look:
  // its answer is slower than the script was.
  const int64_t until = s.sentAt + kLookNs;
  int64_t nextPoll = NowNs() + kPollEveryNs;
  DWORD r = kNothingCame;
  while (r == kNothingCame) {
    if (JobsQueued(loop, true)) {
      r = WAIT_TIMEOUT;
      break;
    }
    int64_t now = NowNs();
    if (now >= nextPoll || now >= until) {
      DWORD polled = MsgWaitForMultipleObjects(count, handles, FALSE, 0, QS_ALLINPUT);
      if (polled != WAIT_TIMEOUT) r = polled;
      nextPoll = now + kPollEveryNs;
      if (now >= until) break;
    }
  }
  // Jobs queued once the look ends wake the thread again; those queued before are seen here.
  if (JobsQueued(loop, false) && r == kNothingCame) r = WAIT_TIMEOUT;
  if (r == kNothingCame) {
    // Nothing came in time: the answer is slower than a look.
    s.due = false;
    // A probe that found nothing: the next one comes twice as late.
    if (++s.misses > kLookMaxMisses) s.probeEvery = std::min(s.probeEvery * 2, kLookMaxProbeEvery);
  }
  return r;
}

}  // namespace qjsbind
