// The launcher: prepares the working folder, starts the framework with its render, image-decoder
// and system-resource components, loads the script component and runs the start script's `main`,
// whose result is the exit code.
#include <kuvo4/kuvo4.h>

#include <cstdio>
#include <cstring>

#include "LazyComponents.h"
#include "SComMgr.h"

#if defined(__SANITIZE_ADDRESS__)
// This toolchain's leak checker misreads the size of a loaded library's thread-local block that the C
// library allocated with malloc (spdlog's, when a script logs on the main thread) and faults scanning
// it at exit; so thread-local storage is not scanned for roots. LSAN_OPTIONS still overrides this.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() { return "use_tls=0"; }
#endif

using namespace KUVO;

namespace {

const int kLogLevel = LOG_LEVEL_WARN;
const char kTag[] = "kuvo4";

// The launcher's folder, read once: start-up asks for it several times.
const SStringA& GetExeDir() {
  static const SStringA dir = [] {
    char buf[1000];
    memset(buf, 0, sizeof(buf));
    GetModuleFileNameA(NULL, buf, sizeof(buf) - 1);
    char* slash = strrchr(buf, '/');
    if (slash) *slash = 0;
    return SStringA(buf);
  }();
  return dir;
}

SStringA GetFontPath() {
  SStringA path = GetExeDir();
  path += "/simsun.ttc";
  return path;
}

BOOL InitApp(SComMgr2& comMgr, IApplication* app) {
  IObjRef* render = NULL;
  if (!comMgr.CreateInstance(COM_RENDER, "libvexor-gdi", &render) || !render) {
    if (render) render->Release();
    SLOG(kTag, kLogLevel) << "load interface [render] failed!";
    return FALSE;
  }
  SStringA decoderName = comMgr.GetImgDecoderName();
  decoderName.MakeLower();
  IObjRef* decoder = NULL;
  if (ComponentInFolder(GetExeDir(), decoderName.c_str())) {
    // Loaded when the first image is decoded or saved: many applications never do.
    decoder = new LazyImgDecoderFactory(comMgr, decoderName.c_str(), kTag, kLogLevel);
  } else if (!comMgr.CreateInstance(COM_IMGDECODER, decoderName.c_str(), &decoder) || !decoder) {
    SLOG(kTag, kLogLevel) << "load interface ["
                          << "imgdecoder"
                          << "] failed!";
    if (decoder) decoder->Release();
    render->Release();
    return FALSE;
  }
  IRenderFactory* renderFactory = static_cast<IRenderFactory*>(render);
  renderFactory->SetImgDecoderFactory(static_cast<IImgDecoderFactory*>(decoder));
  decoder->Release();
  app->SetRenderFactory(renderFactory);
  render->Release();
  return TRUE;
}

BOOL LoadSystemRes(IApplication* app, KuvoFactory& factory, SComMgr2& comMgr) {
  (void)factory;
  IObjRef* obj = NULL;
  if (ComponentInFolder(GetExeDir(), "libarkfeed-zip")) {
    // The archive component (and the libraries it needs) is loaded on the first lookup.
    obj = new LazyArchiveProvider(comMgr, "libarkfeed-zip", kTag, kLogLevel, app);
  } else if (!comMgr.CreateInstance(COM_ZIPRESPROVIDER, "libarkfeed-zip", &obj) || !obj) {
    if (obj) obj->Release();
    SLOG(kTag, kLogLevel) << "load interface ["
                          << "arkfeed_zip"
                          << "] failed!";
    return FALSE;
  }
  IResProvider* provider = static_cast<IResProvider*>(obj);
  SStringA archive;
  archive.Format("%s/kuvo-sys-resource.zip", GetExeDir().c_str());
  ArchiveProviderParams params;
  memset(&params, 0, sizeof(params));
  params.type = 0;
  params.renderFactory = app->GetRenderFactory();
  params.path = archive.c_str();
  params.password = NULL;
  BOOL ok = provider->Init(reinterpret_cast<WPARAM>(&params), 0);
  if (ok) app->LoadSystemNamedResource(provider);
  provider->Release();
  return ok;
}

BOOL LoadScriptModule(IApplication* app, SComMgr2& comMgr) {
  IObjRef* obj = NULL;
  BOOL ok = comMgr.CreateInstance(COM_SCRIPT, "libkuvo4js", &obj);
  if (!ok || !obj)
    SLOG(kTag, kLogLevel) << "load interface ["
                          << "scirpt_qjs"
                          << "] failed!";
  app->SetScriptFactory(static_cast<IScriptFactory*>(obj));
  if (obj) obj->Release();
  return ok && obj;
}

int RunHost(HMODULE hInst, const SStringA& workDir, const SStringA& script) {
  OleInitialize(NULL);
  int code = 0;
  {
    KuvoFactory factory;
    SComMgr2 comMgr("libpixdek-stb");
    IApplication* app = factory.CreateApp(NULL, hInst, "KUVOHOST", FALSE);
    IScriptModule* module = NULL;
    if (!app) {
      SLOG(kTag, kLogLevel) << "create application failed!";
      code = -1;
    } else if (!InitApp(comMgr, app)) {
      code = -1;  // without render and decoder nothing can run: a failure, not a success
    } else {
      LoadSystemRes(app, factory, comMgr);
      LoadScriptModule(app, comMgr);
      if (FAILED(app->CreateScriptModule(&module)) || !module) {
        module = NULL;
        SLOG(kTag, kLogLevel) << "no script module: cannot run " << script;
        code = -1;
      } else {
        SStringA path;
        path.Format("%s/%s", workDir.c_str(), script.c_str());
        if (!module->executeScriptFile(path.c_str())) {
          SStringA name = SStrCpCvt::CvtA2A(script, CP_UTF8, CP_ACP);
          SStringA msg;
          msg.Format("load js file %s failed!", name.c_str());
          MessageBoxA(NULL, msg.c_str(), "error", 0);
          code = -1;
        } else {
          code = module->executeMain(hInst, workDir.c_str(), NULL);
        }
      }
    }
    // The process ends after this teardown: the script runtime leaves the memory it frees to the
    // exit, and the components stay loaded until then.
    typedef void (*FunProcessEnds)();
    if (FunProcessEnds ends =
            reinterpret_cast<FunProcessEnds>(comMgr.Loader(COM_SCRIPT).GetProc("Kuvo4Js_ProcessEnds")))
      ends();
    comMgr.KeepLoaded();
    // The script module before the application, both before their components would be unloaded.
    if (module) module->Release();
    if (app) app->Release();
  }
  OleUninitialize();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 0; i < argc; i++) printf("arg %d=%s\n", i, argv[i]);
  fflush(stdout);
  SStringA script("main.js");
  SStringA exeDir = SStrCpCvt::CvtA2A(GetExeDir(), CP_UTF8, CP_ACP);
  AddFontResourceA(GetFontPath().c_str());
  SStringA workDir = exeDir;
  if (argc > 1) {
    workDir = argv[1];
    if (argc > 2) script = argv[2];
  }
  if (!(workDir == exeDir) && (workDir.IsEmpty() || workDir.GetAt(0) != '/')) {
    SStringA relative = workDir;
    workDir.Format("%s/%s", exeDir.c_str(), relative.c_str());
  }
  SetCurrentDirectoryA(workDir.c_str());
  return RunHost(GetModuleHandleA(NULL), workDir, script);
}
