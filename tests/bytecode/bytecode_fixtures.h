// Byte-code start scripts compiled at build time by the build's own qjsc from start_*.js here: each
// defines globalThis.main, which returns kMainResult when each of the script's checks holds.
#pragma once

#include <string>
#include <vector>

namespace bcfixtures {

constexpr int kMainResult = 6;

struct Fixture {
  const char* name;   // the source file
  std::string bytes;  // its byte code, as qjsc wrote it
};

// The small script first, then the one with a constant of every kind.
const std::vector<Fixture>& All();

}  // namespace bcfixtures
