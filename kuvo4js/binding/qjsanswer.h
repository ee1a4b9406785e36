// A short look for work before the script thread sleeps, while an answer is due within tens of
// microseconds (a message sent to a peer in this process or on loopback): sleeping and being
// woken again would cost more than the answer takes to come.
//
// All three run on the script thread; the state is the thread's own.
#pragma once

#include <marplo.h>

#include "qjsvalue.h"

namespace qjsbind {

// A request went out whose answer usually comes within the look's length.
QJSBIND_API void AnswerDueSoon();
// An answer came: the next wait looks no more for it.
QJSBIND_API void AnswerCame();
// The message loop's wait, before it sleeps: looks at the `count` handles, window input and posted
// messages without sleeping while an answer is due. Answers as MsgWaitForMultipleObjects, with
// WAIT_TIMEOUT when nothing came (the caller then sleeps as usual).
QJSBIND_API DWORD LookBeforeSleep(DWORD count, const HANDLE* handles);

}  // namespace qjsbind
