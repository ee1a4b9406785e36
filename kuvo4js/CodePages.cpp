#include "CodePages.h"

namespace {

// Runs before the library's other constructors, which are the first of its code to run.
__attribute__((constructor(101))) void PopulateOwnCode() {
  KUVO::PopulateCodeOf(reinterpret_cast<const void*>(&PopulateOwnCode));
}

}  // namespace
