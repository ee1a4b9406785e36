// A short look for work before the script thread sleeps, while an answer is due within tens of
// microseconds (a message sent to a peer in this process or on loopback): sleeping and being
// woken again would cost more than the answer takes to come.
//
// All three run on the script thread; the state is the thread's own.
#pragma once

#include <marplo.h>

#include "qjsvalue.h"

namespace qjsloop {
class HostLoop;
}  // namespace qjsloop

namespace qjsbind {

// A request went out whose answer usually comes within the look's length.
QJSBIND_API void AnswerDueSoon();
// An answer came: the next wait looks no more for it.
QJSBIND_API void AnswerCame();

// After this many looks in a row that found nothing, the thread sleeps at once, except that every
// kLookProbeEvery-th due answer is looked for again (the peer may have become quick again); each
// probe that finds nothing doubles that interval, up to kLookMaxProbeEvery. An answer in time
// ends all that.
constexpr int kLookMaxMisses = 8;
constexpr int kLookProbeEvery = 4;
constexpr int kLookMaxProbeEvery = 64;

// LookBeforeSleep's answer when nothing came: the caller sleeps as usual.
constexpr DWORD kNothingCame = 0xFFFFFFFEu;
// The message loop's wait, before it sleeps, while an answer is due: looks without sleeping at the
// engine's jobs from other threads (`loop` may be null: none), and now and then at the `count`
// handles, window input and posted messages. Answers as MsgWaitForMultipleObjects (WAIT_TIMEOUT
// when engine jobs came, which the loop's HandleWaitResult then runs), or kNothingCame.
QJSBIND_API DWORD LookBeforeSleep(qjsloop::HostLoop* loop, DWORD count, const HANDLE* handles);

}  // namespace qjsbind
