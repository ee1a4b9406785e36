#include "CodePages.h"

// This library's own ELF header, placed by the linker.
extern "C" const ElfW(Ehdr) __ehdr_start __attribute__((visibility("hidden")));

namespace {

// Runs before the library's other constructors, which are the first of its code to run.
__attribute__((constructor(101))) void PopulateOwnCode() { KUVO::PopulateCodeOf(&__ehdr_start); }

}  // namespace
