/*
 * Routes this library's allocations to the C runtime malloc and free.
 */
#include "nollia4/smem.h"

#include <stdlib.h>

namespace KUVO {
namespace kuvo_mem_wrapper {

void* KuvoMalloc(size_t size) { return malloc(size); }
void KuvoFree(void* p) { free(p); }

}  // namespace kuvo_mem_wrapper
}  // namespace KUVO
