// qjsbind's address registries: what went out to script as a plain number and may come back as
// one. A number from script is taken for a pointer only when it is 0 or such an address, of the
// parameter's own type, so a made-up number, or an address of something else, is never followed.
#pragma once

#include <cstddef>
#include <typeindex>

#include "qjsobjects.h"

namespace qjsbind {

// Native function addresses handed to script, with their function type (process-wide). A
// callback-typed argument from script is accepted only as 0 or as one of these, of its own type.
QJSBIND_API void RegisterFuncAddress(const void* fn, std::type_index type);
QJSBIND_API bool IsKnownFuncAddress(const void* fn, std::type_index type);

// Object addresses handed to script as numbers (pointers of classes without a script class, named
// exceptions), remembered by the context's object table with the type they were handed out as.
QJSBIND_API void RegisterObjectAddress(JSContext* ctx, const void* p, std::type_index type, const CountOps* ops);
QJSBIND_API bool IsKnownObjectAddress(JSContext* ctx, const void* p, std::type_index type);

// Text buffers handed to script (a string's GetBuffer), with their character pointer type and
// their string, one per string: a native call that writes text may take such an address back
// while it is still that string's buffer. `capacity(owner, p)` gives the characters there are at
// p, 0 once the string's buffer has moved. A string that goes forgets its buffer first.
QJSBIND_API void RegisterTextBuffer(const void* p, std::type_index type, void* owner,
                                    size_t (*capacity)(void* owner, const void* p));
QJSBIND_API void ForgetTextBufferOf(void* owner);
// The characters at a text buffer `p` of character pointer type `type`; 0 when it is none.
QJSBIND_API size_t TextBufferChars(const void* p, std::type_index type);

}  // namespace qjsbind
