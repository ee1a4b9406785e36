// Run-time component loaders: each loader opens one component library once, keeps its
// "SCreateInstance" entry and calls it for every object wanted. Header-only, so the launcher
// (which does not link the script component) uses the same code as libkuvo4js.
#pragma once

#include <dlfcn.h>
#include <kuvo4/kuvo4.h>

#include <cstdio>
#include <cstring>

namespace KUVO {

class SComLoader {
 public:
  SComLoader() : m_hMod(NULL), m_funCreateInst(NULL) {}
  SComLoader(const SComLoader&) = delete;
  SComLoader& operator=(const SComLoader&) = delete;

  // `pszDllPath` is the folder prefix and the component's file name without ".so". The library is
  // loaded on the first call only; later calls go straight to the cached entry.
  BOOL CreateInstance(const char* pszDllPath, IObjRef** ppObj, const char* pszFnName = "SCreateInstance") {
    if (ppObj) *ppObj = NULL;
    if (!pszDllPath || !ppObj || !pszFnName) return FALSE;
    char path[kMaxPath];
    size_t len = strlen(pszDllPath);
    if (len + 4 > sizeof(path)) return FALSE;  // ".so" and the terminator must fit
    if (m_funCreateInst) return m_funCreateInst(ppObj);
    memcpy(path, pszDllPath, len);
    memcpy(path + len, ".so", 4);
    m_hMod = LoadLibraryA(path);
    if (!m_hMod) {
      const char* err = dlerror();
      printf("load so failed, err=%s\n", err ? err : "unknown error");
      fflush(stdout);
      dlerror();  // the C library keeps the message until it is asked again: let it go
      return FALSE;
    }
    m_funCreateInst = reinterpret_cast<FunSCreateInstance>(dlsym(m_hMod, pszFnName));
    if (!m_funCreateInst) {
      dlerror();
      dlclose(m_hMod);
      m_hMod = NULL;
      return FALSE;
    }
    m_path = path;
    return m_funCreateInst(ppObj);
  }

  BOOL IsLoaded() const { return m_hMod != NULL; }
  // Another entry of the loaded component, NULL when it is not loaded or lacks the entry.
  void* GetProc(const char* pszFnName) const { return m_hMod && pszFnName ? dlsym(m_hMod, pszFnName) : NULL; }
  const char* GetPath() const { return m_path.c_str(); }

  void Unload() {
    if (m_hMod) dlclose(m_hMod);
    m_hMod = NULL;
    m_funCreateInst = NULL;
    m_path.Empty();
  }

 private:
  enum { kMaxPath = 1000 };
  HMODULE m_hMod;
  FunSCreateInstance m_funCreateInst;
  // Kept out of line: ten loaders of fixed buffers would take ten kilobytes of pages to start.
  SStringA m_path;
};

// Loader slots; an index always serves the same component.
enum {
  COM_IMGDECODER = 0,
  COM_RENDER = 1,
  COM_TRANSLATOR = 2,
  COM_SCRIPT = 3,
  COM_ZIPRESPROVIDER = 4,
  COM_LOG4Z = 5,
  COM_7ZIPRESPROVIDER = 6,
  COM_TASKLOOP = 7,
  COM_RESERVED = 8,
  COM_HTTPCLIENT = 9,
  COM_COUNT = 10,
};

class SComMgr2 {
 public:
  explicit SComMgr2(const char* pszImgDecoder = "libpixdek-stb", const char* pszDllPath = "")
      : m_strImgDecoder(pszImgDecoder ? pszImgDecoder : ""), m_strDllPath(pszDllPath ? pszDllPath : "") {}
  SComMgr2(const SComMgr2&) = delete;
  SComMgr2& operator=(const SComMgr2&) = delete;

  // Objects made by the components must be gone before: their code is unloaded here, from the
  // last loader down to the first (unless the process ends next, see KeepLoaded).
  ~SComMgr2() {
    m_strImgDecoder.Empty();
    m_strDllPath.Empty();
    if (m_keepLoaded) return;
    for (int i = COM_COUNT - 1; i >= 0; i--) m_loaders[i].Unload();
  }

  // For a manager that lives until the process ends: its components stay loaded, and the exit
  // runs their destructors and unmaps them with everything else.
  void KeepLoaded() { m_keepLoaded = true; }

  // Loads `pszName` (folder prefix + name + ".so") in loader `index` and asks it for an object.
  BOOL CreateInstance(int index, const char* pszName, IObjRef** ppObj) {
    if (ppObj) *ppObj = NULL;
    if (index < 0 || index >= COM_COUNT || !pszName) return FALSE;
    SStringA path = m_strDllPath;
    path += pszName;
    return m_loaders[index].CreateInstance(path.c_str(), ppObj, "SCreateInstance");
  }

  const SStringA& GetImgDecoderName() const { return m_strImgDecoder; }
  const SStringA& GetDllPath() const { return m_strDllPath; }
  SComLoader& Loader(int index) { return m_loaders[index]; }

 private:
  SComLoader m_loaders[COM_COUNT];
  SStringA m_strImgDecoder;
  SStringA m_strDllPath;
  bool m_keepLoaded = false;
};

}  // namespace KUVO
