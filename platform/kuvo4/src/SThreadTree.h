// The calling thread's window tree, for the library's own code: read without a call once made.
#pragma once
#include "kuvo4/SWindowTree.h"

namespace KUVO {
namespace internal {

// Plain data, in the thread's own block: read without the guard of the object or a look-up of the
// library's storage. Set by SWindowTree::ForThread when it makes the tree.
extern __thread SWindowTree* t_threadTree __attribute__((tls_model("initial-exec"), visibility("hidden")));

// SWindowTree::ForThread, inline when the thread has its tree (every window made after the first).
inline SWindowTree& ThreadTree() {
  SWindowTree* tree = t_threadTree;
  return tree ? *tree : SWindowTree::ForThread();
}

}  // namespace internal
}  // namespace KUVO
