// The C++ run time in the launcher's process: each library may carry a private copy of it, so
// native exceptions and dynamic types that cross library lines must still be recognised.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"

using e2e::Install;
using e2e::RunResult;

namespace {

std::string Js(const std::string& s) { return "\"" + s + "\""; }

// Thrown in the string library, passing through this module's function, turned into a script
// error by the binding code this module carries: the catch and the rethrow run in one copy.
TEST(Exceptions, CrossingLibrariesBecomeScriptErrors) {
  Install inst;
  e2e::WriteFile(inst.work() + "/main.js", e2e::MainScript(R"JS(
    const seen = [];
    const text = (fn) => { try { return "returned " + fn(); } catch (e) { return e.name + ": " + e.message; } };
    seen.push(text(() => probe.RepeatText(3)));
    // Twice, and with other throws between: the run times' exception state stays sound.
    for (let i = 0; i < 2; i++) {
      seen.push(text(() => probe.RepeatText(0x7fffffff)));
      seen.push(text(() => probe.ThrowText("boom " + i)));
    }
    seen.push(text(() => probe.RepeatText(2)));
    k.log("SEEN " + seen.join(" | "));
    return 0;
  )JS",
                                                           "import * as probe from " + Js(RUNTIME_PROBE) + ";\n"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Count("SEEN returned 3 | InternalError: out of memory | InternalError: native exception: boom 0"
                    " | InternalError: out of memory | InternalError: native exception: boom 1 | returned 2"),
            1)
      << r.err;
}

// The thread's loop is made by the script component from the framework's class: a dynamic_cast in
// a third library finds the framework class.
TEST(DynamicTypes, CastAcrossLibrariesFindsTheFrameworkClass) {
  Install inst;
  e2e::WriteFile(inst.work() + "/main.js", e2e::MainScript("k.log(\"LOOP \" + probe.LoopIsFrameworkLoop()); return 0;",
                                                           "import * as probe from " + Js(RUNTIME_PROBE) + ";\n"));
  RunResult r = inst.Run({inst.work()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.Count("LOOP 1"), 1) << r.err;
}

// With the run time linked into each binary, an application's start loads no shared C++ run time.
TEST(Loading, NoSharedCxxRuntimeAtStart) {
  if (!KUVO_STATIC_CXX_RUNTIME) GTEST_SKIP() << "built with the shared C++ run time";
  Install inst;
  e2e::WriteFile(inst.work() + "/main.js", "globalThis.main = () => 0;\n");
  RunResult r = inst.Run({inst.work()}, {{"LD_DEBUG", "files"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_GT(r.Count("calling init:"), 0) << "the loader's report is missing";
  EXPECT_EQ(r.Count("libstdc++"), 0) << r.err;
}

// The dynamic section's DT_FLAGS of a 64-bit ELF file; -1 when it cannot be read.
int64_t DynamicFlags(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < sizeof(Elf64_Ehdr)) return -1;
  const auto* eh = reinterpret_cast<const Elf64_Ehdr*>(file.data());
  if (std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0 || eh->e_ident[EI_CLASS] != ELFCLASS64) return -1;
  if (eh->e_shoff + uint64_t(eh->e_shnum) * sizeof(Elf64_Shdr) > file.size()) return -1;
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(file.data() + eh->e_shoff);
  for (int i = 0; i < eh->e_shnum; i++) {
    if (sections[i].sh_type != SHT_DYNAMIC || sections[i].sh_offset + sections[i].sh_size > file.size()) continue;
    const auto* dyn = reinterpret_cast<const Elf64_Dyn*>(file.data() + sections[i].sh_offset);
    int64_t flags = 0;
    for (size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Dyn) && dyn[k].d_tag != DT_NULL; k++)
      if (dyn[k].d_tag == DT_FLAGS) flags = static_cast<int64_t>(dyn[k].d_un.d_val);
    return flags;
  }
  return -1;
}

// The script component is loaded at run time: it needs no room in the C library's small static
// reserve for thread storage, which a process that loads enough such libraries runs out of.
TEST(Loading, ScriptComponentNeedsNoStaticThreadStorage) {
  int64_t flags = DynamicFlags(SCRIPT_LIBRARY);
  ASSERT_GE(flags, 0) << SCRIPT_LIBRARY;
  EXPECT_EQ(flags & DF_STATIC_TLS, 0) << "initial-exec thread-locals in " << SCRIPT_LIBRARY;
}

}  // namespace
