// The process's window handles as the window trees use them: a window made by the framework is
// known by its handle once, to the process and to its thread's tree together.
#pragma once
#include <cstddef>
#include <cstdint>

#include "kuvo4/SWindowTree.h"

namespace KUVO {
namespace internal {

// A new handle for a window at `node` of `tree` (SWindowMgr::GetWindow answers the window).
UINT NewTreeHandle(IWindow* window, const SWindowTree* tree, uint32_t node);
// NewTreeHandle, the handle stored in *nodeSwnd and *out; answers `node`, so a caller can end on
// this call and keep nothing across it.
uint32_t GiveTreeHandle(IWindow* window, const SWindowTree* tree, uint32_t node, UINT* nodeSwnd, UINT* out);
// The node that NewTreeHandle gave the handle, when it was given for `tree` and is not freed.
// The node may have been freed (and reused) since: the tree checks its handle.
bool TreeNodeOf(UINT swnd, const SWindowTree* tree, uint32_t* node);
// SWindowMgr::FreeSwnd of each handle, the table locked once.
void FreeTreeHandles(const UINT* swnds, size_t count);

}  // namespace internal
}  // namespace KUVO
