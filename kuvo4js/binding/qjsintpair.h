// qjsbind result kind for two integers that a native call wrote into out-parameters: a new
// two-element Array [first, second] of Numbers.
#pragma once

#include "qjsvalue.h"

namespace qjsbind {

// A new Array [first, second] in the context.
inline Value newIntArray(Context& c, int first, int second) {
  JSContext* ctx = c.context();
  JSValue arr = JS_NewArray(ctx);
  if (!JS_IsException(arr)) {
    JS_SetPropertyUint32(ctx, arr, 0, JS_NewInt32(ctx, first));
    JS_SetPropertyUint32(ctx, arr, 1, JS_NewInt32(ctx, second));
  }
  return Value(ctx, arr);
}

}  // namespace qjsbind
