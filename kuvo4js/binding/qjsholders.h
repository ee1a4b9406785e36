// qjsbind holders and argument errors: the native object behind a script object of a bound class,
// the number given for a pointer, and the errors that refuse an argument or `this`.
#pragma once

#include <string>
#include <typeindex>

#include "qjsobjects.h"
#include "qjsscope.h"

namespace qjsbind {

// The holder of a bound object when its class is `expected` or descends from it; null otherwise.
// `bound` tells whether the object is of any bound class at all.
QJSBIND_API void* HolderOf(JSContext* ctx, JSValueConst v, JSClassID expected, bool* bound);
QJSBIND_API JSValue ThrowArgType(JSContext* ctx, int index, const char* what);
QJSBIND_API JSValue ThrowNoThis(JSContext* ctx);

// A number or BigInt given for a pointer of type `type`: 0, or an address the system handed to
// script as that type.
QJSBIND_API void* KnownAddressArg(CallState& st, JSValueConst x, int i, std::type_index type);

// The native object of a bound object given for a parameter of pointer type `want` whose script
// class is `id` (0 when it has none): an object of that class or below it; for a class that is not
// registered, an object whose class serves as `want` (its own native type, or a cast it declared).
// `holder` receives the holder, `bound` whether the object is of a bound class at all. Null when
// the object does not fit (or its native object is gone).
QJSBIND_API void* ObjectFor(JSContext* ctx, JSValueConst x, JSClassID id, std::type_index want, Holder** holder,
                            bool* bound);

// True when `x` is a bound object of class `id` (or below it) whose native object is gone: released,
// or lent for a delivery that has ended.
QJSBIND_API bool IsGoneObject(JSContext* ctx, JSValueConst x, JSClassID id, std::type_index want);

// What an interface argument must be: its class's name, or (for an interface without a script
// class) 0 or an address.
QJSBIND_API std::string ClassOrAddress(JSContext* ctx, JSClassID id);

// True when `id` names a registered script class.
QJSBIND_API bool HasScriptClass(JSContext* ctx, JSClassID id);

// The object behind a pointer argument (when there was one) stays until the native call: a
// conversion after it that ran script (a valueOf that released it) ends the call instead.
struct HeldObject {
  Holder* holder = nullptr;
  bool Live() const { return !holder || holder->ptr; }
};

}  // namespace qjsbind
