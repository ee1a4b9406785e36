/*
 * Wraps the two byte arrays that qjsc wrote, each with its paired size symbol, into named
 * fixtures; the vector is built once on the first call and returned by reference, small script
 * first.
 */
#include "bytecode_fixtures.h"

#include <cstdint>

// Written by qjsc -c (see CMakeLists.txt).
extern "C" {
extern const uint32_t kuvo_bc_start_small_size;
extern const uint8_t kuvo_bc_start_small[];
extern const uint32_t kuvo_bc_start_full_size;
extern const uint8_t kuvo_bc_start_full[];
}

namespace bcfixtures {

const std::vector<Fixture>& All() {
  static const std::vector<Fixture> fixtures = {
      {"start_small.js", std::string(reinterpret_cast<const char*>(kuvo_bc_start_small), kuvo_bc_start_small_size)},
      {"start_full.js", std::string(reinterpret_cast<const char*>(kuvo_bc_start_full), kuvo_bc_start_full_size)},
  };
  return fixtures;
}

}  // namespace bcfixtures
