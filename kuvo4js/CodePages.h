// Maps the code of a loaded library in one call. Header-only, so the launcher (which does not link
// the script component) uses the same code as libkuvo4js.
#pragma once

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace KUVO {

// On a virtual machine the first run of each code page is a fault costing tens of microseconds
// (the kernel maps 16 pages around it), while asking it to map a whole range costs well under one
// microsecond a page. A library whose code start-up runs all over (the registration of "kuvo4"
// touches most of libkuvo4js) is mapped at once by this, called from its first constructor with its
// own ELF header (the linker's `__ehdr_start`: looking the library up by an address instead walks
// its whole symbol table). Where the kernel lacks the call nothing happens and the pages come by
// faults as before.
inline void PopulateCodeOf(const ElfW(Ehdr) * ehdr) {
  const ElfW(Phdr)* phdr = reinterpret_cast<const ElfW(Phdr)*>(reinterpret_cast<const char*>(ehdr) + ehdr->e_phoff);
  // The load bias: where the segment that holds the header was placed, less its link address.
  uintptr_t bias = reinterpret_cast<uintptr_t>(ehdr);
  for (int i = 0; i < ehdr->e_phnum; i++) {
    if (phdr[i].p_type == PT_LOAD && phdr[i].p_offset == 0) {
      bias -= phdr[i].p_vaddr;
      break;
    }
  }
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < ehdr->e_phnum; i++) {
    if (phdr[i].p_type != PT_LOAD || !(phdr[i].p_flags & PF_X)) continue;
    uintptr_t start = (bias + phdr[i].p_vaddr) & ~(page - 1);
    uintptr_t end = bias + phdr[i].p_vaddr + phdr[i].p_memsz;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
  }
}

}  // namespace KUVO
