// qjsbind's class registry: the script classes that JsClass made, process-wide, by engine class
// id, with the native pointer type of their objects and the other pointer types they serve as.
// Only objects of these classes carry a JsProxy holder.
#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

#include "qjsvalue.h"

namespace qjsbind {

// Class `id` holds native objects of pointer type `native` (`T*` of JsClass<T>); its name must live
// as long as the process (a literal of a library that stays loaded).
// The engine class id of native pointer type `native`, one slot per type for the whole process
// (0 until the class is registered). The slot lives as long as the process.
QJSBIND_API JSClassID& ClassIdSlot(const std::type_info& native);
QJSBIND_API void MarkBoundClass(JSClassID id, const char* name, const std::type_info& native);
QJSBIND_API bool IsBoundClass(JSClassID id);
QJSBIND_API std::string BoundClassName(JSClassID id);
// Objects of class `id` also serve as pointers of type `as` (an interface without a script class
// that the native class implements), converted by `cast`.
QJSBIND_API void AddBoundClassCast(JSClassID id, std::type_index as, void* (*cast)(void*));
// The native object of an object of class `id` (or of a class above it) as a pointer of type
// `want`; null when no class on the way serves as that type.
QJSBIND_API void* CastBoundObject(JSContext* ctx, JSClassID id, void* native, std::type_index want);

}  // namespace qjsbind
