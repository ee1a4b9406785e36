// MsgHandle: the script view of one message callback's handled flag, and the one way a message
// reaches a script callback (the hooks and the script host windows share it).
#pragma once

#include <kuvo4/kuvo4.h>

#include "qjsbind.h"
#include "qjslent.h"

struct MsgHandle {
  int msgHandled = 1;
};

// Calls `fn` with (hwnd, msg, wParam, lParam, MsgHandle) through `owner`'s Invoke. The MsgHandle is
// a lent wrapper (qjslent.h): after the call it answers "no this pointer exist", so it never reaches
// the flag of a finished call, and it serves the next message only when the script left no trace
// on it (no reference kept, no property set), so every message sees a clean one. A Number result
// is the message's result (its 32-bit conversion, widened with its sign) and the message counts
// as handled unless the script cleared msgHandled; any other result, or an exception, leaves the
// message unhandled and `*result` untouched.
template <class Owner>
BOOL RunMsgCallback(const Owner& owner, const qjsbind::Value& fn, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                    LRESULT* result) {
  if (!fn.IsFunction() || !owner.ScriptReachable()) return FALSE;
  MsgHandle flag;
  qjsbind::LentArg<MsgHandle> handle(fn.context(), &flag);
  qjsbind::Reply r = owner.Invoke(fn, reinterpret_cast<unsigned long>(hwnd), msg, static_cast<unsigned long>(wParam),
                                  static_cast<long>(lParam), handle.value());
  if (!r.returned() || !r.value().IsNumber()) return FALSE;
  *result = static_cast<LRESULT>(r.value().ToInt32());
  return flag.msgHandled != 0;
}
