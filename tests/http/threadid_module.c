/* Test-only native module: "threadId()" answers the calling thread's id, so a script can show on
   which thread each of its callbacks runs. */
#include <sys/syscall.h>
#include <unistd.h>

#include "quickjs.h"

static JSValue ThreadId(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  (void)this_val;
  (void)argc;
  (void)argv;
  return JS_NewInt64(ctx, (int64_t)syscall(SYS_gettid));
}

static const JSCFunctionListEntry kFuncs[] = {
    JS_CFUNC_DEF("threadId", 0, ThreadId),
};

static int InitModule(JSContext* ctx, JSModuleDef* m) {
  return JS_SetModuleExportList(ctx, m, kFuncs, sizeof(kFuncs) / sizeof(kFuncs[0]));
}

__attribute__((visibility("default"))) JSModuleDef* js_init_module(JSContext* ctx, const char* name) {
  JSModuleDef* m = JS_NewCModule(ctx, name, InitModule);
  if (!m) return NULL;
  JS_AddModuleExportList(ctx, m, kFuncs, sizeof(kFuncs) / sizeof(kFuncs[0]));
  return m;
}
