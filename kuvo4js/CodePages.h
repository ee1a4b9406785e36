// Maps the code of a loaded library in one call. Header-only, so the launcher (which does not link
// the script component) uses the same code as libkuvo4js.
#pragma once

#include <dlfcn.h>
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
// touches most of libkuvo4js) is mapped at once by this, called from its first constructor. Where
// the kernel lacks the call nothing happens and the pages come by faults as before.
inline void PopulateCodeOf(const void* addr) {
  Dl_info info;
  struct link_map* map = NULL;
  if (!dladdr1(addr, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return;
  const ElfW(Ehdr)* ehdr = static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
  const ElfW(Phdr)* phdr = reinterpret_cast<const ElfW(Phdr)*>(reinterpret_cast<const char*>(ehdr) + ehdr->e_phoff);
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < ehdr->e_phnum; i++) {
    if (phdr[i].p_type != PT_LOAD || !(phdr[i].p_flags & PF_X)) continue;
    uintptr_t start = (map->l_addr + phdr[i].p_vaddr) & ~(page - 1);
    uintptr_t end = map->l_addr + phdr[i].p_vaddr + phdr[i].p_memsz;
    madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
  }
}

}  // namespace KUVO
