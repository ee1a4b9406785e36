// MsgHandle: the script view of one message callback's handled flag, and the one way a message
// reaches a script callback (the hooks and the script host windows share it).
#pragma once

#include <kuvo4/kuvo4.h>

#include "qjsbind.h"

struct MsgHandle {
  int msgHandled = 1;
};

// A MsgHandle object over `flag`, valid until Close: then the object forgets the flag and answers
// "no this pointer exist", so it never reaches the int of a finished call.
class ScopedMsgHandle {
 public:
  ScopedMsgHandle(JSContext* ctx, MsgHandle* flag);
  ~ScopedMsgHandle();
  const qjsbind::Value& value() const { return value_; }

 private:
  qjsbind::Value value_;
};

// Calls `fn` with (hwnd, msg, wParam, lParam, MsgHandle) through `owner`'s Invoke. A Number result
// is the message's result (its 32-bit conversion, widened with its sign) and the message counts
// as handled unless the script cleared msgHandled; any other result, or an exception, leaves the
// message unhandled and `*result` untouched.
template <class Owner>
BOOL RunMsgCallback(const Owner& owner, const qjsbind::Value& fn, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                    LRESULT* result) {
  if (!fn.IsFunction()) return FALSE;
  MsgHandle flag;
  ScopedMsgHandle handle(fn.context(), &flag);
  qjsbind::Reply r = owner.Invoke(fn, reinterpret_cast<unsigned long>(hwnd), msg, static_cast<unsigned long>(wParam),
                                  static_cast<long>(lParam), handle.value());
  if (!r.returned() || !r.value().IsNumber()) return FALSE;
  *result = static_cast<LRESULT>(r.value().ToInt32());
  return flag.msgHandled != 0;
}
