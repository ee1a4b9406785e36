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
  explicit CallScope(JSContext* ctx) : CallState(ctx), innermost_(InnermostSlot()), outer_(*innermost_) {
    *innermost_ = this;
  }
  ~CallScope() {
    *innermost_ = outer_;
    if (texts_) FreeTexts();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // The innermost scope of this thread's running native entries; null outside any.
  static CallScope* Current() { return *InnermostSlot(); }
  // Keeps a wide text alive until the scope ends.
  const wchar_t* Keep(std::wstring&& text);
  // The entry's result: the pending exception in place of `result` once a conversion failed.
  JSValue Finish(JSValue result) {
    if (!failed || JS_IsException(result)) return result;
    JS_FreeValue(ctx, result);
    return JS_EXCEPTION;
  }

 private:
  struct Text;
  // Where this thread keeps its innermost scope (looked up once per scope).
  static CallScope** InnermostSlot();
  void FreeTexts();

  CallScope** innermost_;
  CallScope* outer_;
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

// Runs the native part of an entry from script, `call(scope)`, in a new CallScope: a native
// exception becomes a script error (the rethrow runs in this library), a failed conversion the
// pending exception in place of the result. Every entry from script goes through here.
template <class Call>
inline JSValue ScopedCall(JSContext* ctx, Call&& call) {
  CallScope scope(ctx);
  try {
    return scope.Finish(call(scope));
  } catch (...) {
    return ThrowNativeException(ctx);
  }
}

}  // namespace detail
}  // namespace qjsbind
