// Runs one script on the engine it is linked with, as the engine's own `qjs` would, plus a global
// performance.now() in milliseconds with sub-millisecond digits (the engine's Date.now() counts
// whole ones). Linked once with the project's engine and once with the anchor engine, for
// bench_map_keys.
//
//   map_keys_runner script.js [args...]     (scriptArgs holds script.js and the args)
#include <time.h>

#include <cstdio>

#include "quickjs-libc.h"

namespace {

JSValue PerformanceNow(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return JS_NewFloat64(ctx, ts.tv_sec * 1e3 + ts.tv_nsec / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s script.js [args...]\n", argv[0]);
    return 2;
  }
  JSRuntime* rt = JS_NewRuntime();
  js_std_init_handlers(rt);
  JSContext* ctx = JS_NewContext(rt);
  js_std_add_helpers(ctx, argc - 1, argv + 1);
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue performance = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, performance, "now", JS_NewCFunction(ctx, PerformanceNow, "now", 0));
  JS_SetPropertyStr(ctx, global, "performance", performance);
  JS_FreeValue(ctx, global);

  int rc = 1;
  size_t len = 0;
  uint8_t* text = js_load_file(ctx, &len, argv[1]);
  if (!text) {
    fprintf(stderr, "cannot read %s\n", argv[1]);
  } else {
    JSValue v = JS_Eval(ctx, reinterpret_cast<const char*>(text), len, argv[1], JS_EVAL_TYPE_GLOBAL);
    js_free(ctx, text);
    if (JS_IsException(v))
      js_std_dump_error(ctx);
    else
      rc = 0;
    JS_FreeValue(ctx, v);
  }
  js_std_free_handlers(rt);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return rc;
}
