// Shared-library loading over the dynamic loader.
#include <dlfcn.h>
#include <link.h>
#include <string.h>
#include <unistd.h>

#include "internal.h"

using namespace marplo;

namespace {

HMODULE main_handle() {
  static HMODULE h = dlopen(nullptr, RTLD_NOW);
  return h;
}

std::string exe_dir() {
  const std::string& p = exe_path();
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

// A dlopen handle is the loader's link_map entry. Handles are compared against the live list
// (walked while the loader holds its lock inside dl_iterate_phdr) so that a stale or made-up
// value is refused instead of being dereferenced.
struct FindCtx {
  const void* wanted;
  bool found;
  bool walked;
};

int find_cb(struct dl_phdr_info*, size_t, void* data) {
  auto* ctx = static_cast<FindCtx*>(data);
  if (ctx->walked) return 1;
  ctx->walked = true;
  struct link_map* head = nullptr;
  if (dlinfo(main_handle(), RTLD_DI_LINKMAP, &head) != 0 || !head) return 1;
  while (head->l_prev) head = head->l_prev;
  for (struct link_map* l = head; l; l = l->l_next) {
    if (l == ctx->wanted) {
      ctx->found = true;
      break;
    }
  }
  return 1;
}

bool valid_module(HMODULE m) {
  if (!m) return false;
  if (m == main_handle()) return true;
  FindCtx ctx{m, false, false};
  dl_iterate_phdr(find_cb, &ctx);
  return ctx.found;
}

}  // namespace

extern "C" {

HMODULE LoadLibraryA(const char* path) {
  if (!path || !path[0]) {
    set_error(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!strchr(path, '/')) {
    std::string dir = exe_dir();
    if (!dir.empty()) {
      std::string local = dir + "/" + path;
      // A file beside the executable wins; if it is there but cannot load, that error (still the
      // loader's last one) is the one to report. Loaded at once: the usual case needs no probe.
      HMODULE h = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (h) return h;
      if (access(local.c_str(), F_OK) == 0) {
        set_error(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
    }
  }
  HMODULE h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!h) set_error(ERROR_FILE_NOT_FOUND);
  return h;
}

BOOL FreeLibrary(HMODULE module) {
  if (!valid_module(module)) {
    set_error(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (module == main_handle()) return TRUE;  // the process image stays
  return dlclose(module) == 0 ? TRUE : FALSE;
}

void* GetProcAddress(HMODULE module, const char* name) {
  if (!name || !valid_module(module)) {
    set_error(module ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  void* p = dlsym(module, name);
  if (!p) set_error(127 /* procedure not found */);
  return p;
}

DWORD GetModuleFileNameA(HMODULE module, char* buffer, DWORD size) {
  std::string path;
  if (!module || module == main_handle()) {
    path = exe_path();
  } else {
    if (!valid_module(module)) {
      set_error(ERROR_INVALID_HANDLE);
      return 0;
    }
    struct link_map* lm = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &lm) != 0 || !lm) {
      set_error(ERROR_INVALID_HANDLE);
      return 0;
    }
    path = (lm->l_name && lm->l_name[0]) ? lm->l_name : exe_path();
  }
  if (path.empty()) {
    set_error(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (!buffer || size == 0) {
    set_error(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() < size) {
    memcpy(buffer, path.c_str(), path.size() + 1);
    return DWORD(path.size());
  }
  // Win32: truncated and terminated, the full size returned, with the error set.
  memcpy(buffer, path.data(), size - 1);
  buffer[size - 1] = 0;
  set_error(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

HMODULE GetModuleHandleA(const char* name) {
  if (!name) return main_handle();
  HMODULE h = nullptr;
  if (!strchr(name, '/')) {
    std::string dir = exe_dir();
    if (!dir.empty()) h = dlopen((dir + "/" + name).c_str(), RTLD_NOW | RTLD_NOLOAD);
  }
  if (!h) h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    set_error(126 /* module not found */);
    return nullptr;
  }
  // No reference is kept, as in Win32; the module stays loaded by whoever loaded it.
  dlclose(h);
  return h;
}

}  // extern "C"
