// libsockjet: the WebSocket module, a native ES module of the engine that scripts import by its
// file name. It attaches to the binding context of the importing engine context, or wraps a
// context that has none (a worker's) until the engine unloads the module there.
#pragma once

#include "qjsbind.h"

// Registers the module's classes into `module`.
void Exp_Ws(qjsbind::Module* module);

extern "C" {
QJSBIND_API JSModuleDef* js_init_module(JSContext* ctx, const char* name);
QJSBIND_API void js_uninit_module(JSContext* ctx, JSModuleDef* module);
}
