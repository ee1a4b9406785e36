// What an engine runtime holds once its collector ran: atoms, objects and allocations. An operation
// that fails and frees all it made, and only that, leaves the footprint it found.
#pragma once

#include <cstdint>
#include <ostream>

#include "quickjs.h"

namespace testsupport {

struct EngineFootprint {
  int64_t atoms = 0, objects = 0, allocations = 0;

  static EngineFootprint Of(JSRuntime* rt) {
    JS_RunGC(rt);
    JSMemoryUsage u;
    JS_ComputeMemoryUsage(rt, &u);
    return {u.atom_count, u.obj_count, u.malloc_count};
  }
  bool operator==(const EngineFootprint& o) const {
    return atoms == o.atoms && objects == o.objects && allocations == o.allocations;
  }
  bool operator!=(const EngineFootprint& o) const { return !(*this == o); }
  friend std::ostream& operator<<(std::ostream& os, const EngineFootprint& f) {
    return os << "{atoms " << f.atoms << ", objects " << f.objects << ", allocations " << f.allocations << "}";
  }
};

}  // namespace testsupport
