// qjsbind call scopes: the state of one native entry while its arguments convert and its native
// code runs.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "qjsvalue.h"

namespace qjsbind {

// The state of one native entry: set once a conversion raised an engine exception or an argument
// was refused with a TypeError; the entry then returns the exception instead of calling native code.
struct CallState {
  JSContext* ctx;
  bool failed = false;
  explicit CallState(JSContext* c) : ctx(c) {}
};

// A native entry whose code converts through WeakValue (hand-written methods, constructors,
// setters). Conversions record their failures and their wide texts here, so each text lives until
// the entry returns and a failure is never left pending.
class QJSBIND_API CallScope : public CallState {
 public:
  explicit CallScope(JSContext* ctx);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  static CallScope* Current();
  // Keeps a wide text alive until the scope ends.
  const wchar_t* Keep(std::wstring&& text);

 private:
  struct Text;
  CallScope* prev_;
  Text* texts_ = nullptr;
};

// Records a failed conversion in the innermost scope.
QJSBIND_API void NoteConversionFailure();

namespace detail {

// Call inside a catch block. Kept inside each library that includes it, never exported: a library
// may carry its own copy of the C++ run time, and the rethrow must run in the copy that caught.
__attribute__((visibility("hidden"))) inline JSValue ThrowNativeException(JSContext* ctx) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return JS_ThrowOutOfMemory(ctx);
  } catch (const std::exception& e) {
    return JS_ThrowInternalError(ctx, "native exception: %s", e.what());
  } catch (...) {
    return JS_ThrowInternalError(ctx, "native exception");
  }
}

// Finishes a native entry that ran in a CallScope: a failed conversion turns the result into the
// pending exception.
QJSBIND_API JSValue FinishScoped(CallScope& scope, JSValue result);

// Runs a native call in `scope`: a native exception becomes a script error, a failed conversion
// the pending exception.
template <class Call>
inline JSValue ScopedCall(CallScope& scope, Call&& call) {
  JSValue r;
  try {
    r = call();
  } catch (...) {
    return ThrowNativeException(scope.ctx);
  }
  return FinishScoped(scope, r);
}

}  // namespace detail
}  // namespace qjsbind
