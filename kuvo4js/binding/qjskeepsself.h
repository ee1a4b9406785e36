// Lifetime policy KeepsSelf: the result (a non-owning wrapper of something the native object of
// `this` holds) keeps alive the script object that owns what keeps its target alive: `this` when it
// owns its native object (whatever its bound class), else the owner that `this` is linked to itself.
// The link is the result's property `Link::kName`.
#pragma once

#include "qjsclass.h"

namespace qjsbind {

template <class Link>
struct KeepsSelf {
  static void After(JSContext* ctx, JSValueConst self, int, JSValueConst*, JSValueConst result) {
    if (!JS_IsObject(self)) return;
    JSClassID id = JS_GetObjectClassID(self);
    auto* h = id ? static_cast<JsProxy<void>*>(JS_GetOpaque(self, id)) : nullptr;
    LinkOwner(ctx, self, result, h && h->owned ? id : 0, Link::kName);
  }
};

}  // namespace qjsbind
