// Shared fixture for the engine tests: one runtime with the stock handlers, the library's module
// loader/unloader, the host loop, and a context with "std", "os" and the print helpers (workers get
// the same).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host_loop.h"
#include "quickjs-libc.h"

namespace enginetest {

inline JSContext* NewContext(JSRuntime* rt) {
  JSContext* ctx = JS_NewContext(rt);
  if (!ctx) return nullptr;
  js_init_module_std(ctx, "std");
  js_init_module_os(ctx, "os");
  js_std_add_helpers(ctx, -1, nullptr);
  return ctx;
}

// Text of the pending exception (cleared).
inline std::string TakeError(JSContext* ctx) {
  JSValue ex = JS_GetException(ctx);
  const char* s = JS_ToCString(ctx, ex);
  std::string text = s ? s : "[exception]";
  JS_FreeCString(ctx, s);
  JS_FreeValue(ctx, ex);
  return text;
}

// Value of a global script expression (owned by the caller).
inline JSValue Eval(JSContext* ctx, const std::string& expr) {
  return JS_Eval(ctx, expr.c_str(), expr.size(), "<expr>", JS_EVAL_TYPE_GLOBAL);
}

// Text of a global script expression's value, or "exception: " and the error.
inline std::string EvalString(JSContext* ctx, const std::string& expr) {
  JSValue v = Eval(ctx, expr);
  if (JS_IsException(v)) return "exception: " + TakeError(ctx);
  const char* s = JS_ToCString(ctx, v);
  std::string text = s ? s : "";
  JS_FreeCString(ctx, s);
  JS_FreeValue(ctx, v);
  return text;
}

class Engine {
 public:
  enum class Teardown { ContextFirst, HandlersFirst };

  Engine() {
    rt = JS_NewRuntime();
    js_std_init_handlers(rt);
    JS_SetModuleLoaderFunc(rt, nullptr, js_module_loader, nullptr);
    JS_SetModuleUnloaderFunc(rt, js_module_unloader, nullptr);
    js_std_set_worker_new_context_func(NewContext);
    loop = qjsloop::HostLoop::Attach(rt);
    ctx = NewContext(rt);
  }
  ~Engine() { Close(); }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void Close(Teardown order = Teardown::ContextFirst) {
    if (!rt) return;
    if (order == Teardown::ContextFirst) {
      JS_FreeContext(ctx);
      js_std_free_handlers(rt);
    } else {
      js_std_free_handlers(rt);
      JS_FreeContext(ctx);
    }
    JS_FreeRuntime(rt);
    rt = nullptr;
    ctx = nullptr;
    loop = nullptr;
  }

  // Runs source as a module (so it can import "os"); the error text on failure.
  ::testing::AssertionResult Run(const std::string& src, const char* name = "/engine-test.js") {
    JSValue v = JS_Eval(ctx, src.c_str(), src.size(), name, JS_EVAL_TYPE_MODULE);
    if (JS_IsException(v)) return ::testing::AssertionFailure() << TakeError(ctx);
    JS_FreeValue(ctx, v);
    return ::testing::AssertionSuccess();
  }

  JSValue Eval(const std::string& expr) { return enginetest::Eval(ctx, expr); }
  std::string EvalString(const std::string& expr) { return enginetest::EvalString(ctx, expr); }

  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
  qjsloop::HostLoop* loop = nullptr;  // goes with js_std_free_handlers
};

// Runs `(o) => { body }` on `holder` (taken) and answers the JSON text of its result, functions
// shown by name and length and undefined as 'undefined'; or the error.
inline std::string ProbeHolder(Engine& e, const std::string& body, JSValue holder) {
  std::string src =
      "(o) => JSON.stringify((() => {" + body +
      "})(), (k, v) => typeof v === 'function' ? `fn '${v.name}'/${v.length}` : v === undefined ? 'undefined' : v)";
  JSValue fn = e.Eval(src);
  if (JS_IsException(fn)) {
    JS_FreeValue(e.ctx, holder);
    return "compile: " + TakeError(e.ctx);
  }
  JSValue r = JS_Call(e.ctx, fn, JS_UNDEFINED, 1, &holder);
  JS_FreeValue(e.ctx, holder);
  JS_FreeValue(e.ctx, fn);
  if (JS_IsException(r)) return "threw: " + TakeError(e.ctx);
  const char* s = JS_ToCString(e.ctx, r);
  std::string text = s ? s : "";
  JS_FreeCString(e.ctx, s);
  JS_FreeValue(e.ctx, r);
  return text;
}

}  // namespace enginetest
