// What the benchmarks that run script in the stand-in share: an application with a script module,
// one resource file in a new temporary folder, and the script lines that make that folder a
// resource provider of the application.
#pragma once
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kuvo4js.h"

namespace bench {

// An application whose script factory is the script component, with one script module, made as
// the launcher makes them; both are given back when it goes.
struct ScriptApp {
  KUVO::KuvoFactory kf;
  KUVO::IApplication* app = nullptr;
  KUVO::IScriptModule* module = nullptr;
  ScriptApp() {
    app = kf.CreateApp(NULL, NULL, "KUVOHOST", FALSE);
    KUVO::IObjRef* obj = NULL;
    SCreateInstance(&obj);
    app->SetScriptFactory(static_cast<KUVO::IScriptFactory*>(obj));
    obj->Release();
    app->CreateScriptModule(&module);
  }
  ~ScriptApp() {
    module->Release();
    app->Release();
  }
  ScriptApp(const ScriptApp&) = delete;
  ScriptApp& operator=(const ScriptApp&) = delete;
};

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
