// The layout fixture of the tree adapter tests: a host with two tree views, the first with an
// item template.
#pragma once

#include <string>

#include "fixtures.h"

namespace treeadapter {

// Writes the layout and returns the prelude: `newHost()` makes the host, `tv(host, name)` queries
// a tree view (ITreeView), `click(host, x, y)` and `wheel(host, x, y, delta)` send input there,
// `slot(w, evt, fn)` subscribes fn to an event of a window, `row(view, y)` is the text of the item
// panel at height y of the first view (0 for none).
std::string Fixture(const e2e::Install& inst);

}  // namespace treeadapter
