/* A minimal native module, loaded by the engine's shared-library loader in the tests. */
#include "quickjs.h"

static int testmod_init(JSContext *ctx, JSModuleDef *m) {
  return JS_SetModuleExport(ctx, m, "answer", JS_NewInt32(ctx, 42));
}

JSModuleDef *js_init_module(JSContext *ctx, const char *name) {
  JSModuleDef *m = JS_NewCModule(ctx, name, testmod_init);
  if (m) JS_AddModuleExport(ctx, m, "answer");
  return m;
}

#ifdef WITH_UNINIT
/* defined by the test executable */
extern void engine_test_note_uninit(JSContext *ctx, JSModuleDef *m);

void js_uninit_module(JSContext *ctx, JSModuleDef *m) { engine_test_note_uninit(ctx, m); }
#endif
