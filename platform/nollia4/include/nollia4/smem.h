// The support library's heap: what the framework's header templates allocate their blocks with,
// so that memory taken in one module can be given back in another.
#pragma once
#include <stddef.h>

namespace KUVO {
namespace kuvo_mem_wrapper {

// NULL when the heap has no room; KuvoFree(NULL) does nothing.
void* KuvoMalloc(size_t size);
void KuvoFree(void* p);

}  // namespace kuvo_mem_wrapper
}  // namespace KUVO
