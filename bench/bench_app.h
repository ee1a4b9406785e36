// What the benchmarks that run script in the stand-in share: one resource file in a new temporary
// folder, and the script lines that make that folder a resource provider of the application.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// Writes `text` as resource `<kind>/<name>` of a new temporary folder: the folder, "" on failure.
inline std::string WriteResourceFolder(const char* kind, const char* name, const char* text) {
  char dir[] = "/tmp/kuvo4js-bench-XXXXXX";
  if (!mkdtemp(dir)) return "";
  std::string sub = std::string(dir) + "/" + kind;
  mkdir(sub.c_str(), 0700);
  FILE* f = fopen((sub + "/" + name).c_str(), "w");
  if (!f) return "";
  fputs(text, f);
  fclose(f);
  return dir;
}

// The start of a benchmark's module: "kuvo4" as k, and `dir` added as a file resource provider.
inline std::string ResourcePrelude(const std::string& dir) {
  return "import * as k from 'kuvo4';\n"
         "const p = k.CreateKuvoFactory().CreateResProvider(1);\n"
         "k.InitFileResProvider(p, '" +
         dir + "');\nk.GetApp().GetResProviderMgr().AddResProvider(p);\np.Release();\n";
}

}  // namespace bench
