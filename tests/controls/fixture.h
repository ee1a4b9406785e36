// The layout fixture of the control tests: one host with a control of every class.
#pragma once

#include <string>

#include "fixtures.h"

namespace controls {

// Writes the layouts and returns the prelude: `newHost()` makes the host of layout "ctrls";
// `qi(host, name, cls)` finds the window by name and queries it with Qi<cls> (`peek` gives the
// query's reference back at once), `lp(x, y)` packs a
// point, `click(host, x, y)` and `wheel(host, x, y, delta)` send input there; `slot(w, evt, fn)`
// subscribes fn to an event of a window.
std::string Fixture(const e2e::Install& inst);

using app1::ExpectClean;

}  // namespace controls
