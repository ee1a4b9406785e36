// The heap that starting an application fills is reserved in one step and filled in one call.
#pragma once
#include <cstddef>

namespace KUVO {

// Grows the main heap by `bytes` at once and asks the kernel to fill those pages in one call.
// Where the kernel lacks that call nothing more happens: the pages come one fault at a time. The
// trim threshold must already be above `bytes`, or the free top is given back at once.
void ReserveStartHeap(size_t bytes);

}  // namespace KUVO
