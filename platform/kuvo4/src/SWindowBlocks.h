// Memory for window objects: a layout makes and ends windows by the thousand, so the blocks of
// ended windows are kept per thread and size and handed to the next windows of that size.
#pragma once
#include <cstddef>

namespace KUVO {
namespace internal {

void* NewWindowBlock(size_t size);
void FreeWindowBlock(void* block, size_t size);

}  // namespace internal
}  // namespace KUVO
