// Starting programs and documents, and the headless stand-ins for dialogs.
#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "internal.h"

extern char** environ;

namespace marplo {

// Splits a parameter text into arguments: blanks separate, double quotes group (and are removed),
// a backslash before a double quote makes it literal, any other backslash is kept as it is.
std::vector<std::string> split_arguments(const char* text) {
  std::vector<std::string> args;
  if (!text) return args;
  std::string cur;
  bool inArg = false, quoted = false;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    if (c == '\\' && p[1] == '"') {
      cur += '"';
      inArg = true;
      ++p;
    } else if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      if (inArg) args.push_back(cur);
      cur.clear();
      inArg = false;
    } else {
      cur += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(cur);
  return args;
}

namespace {

constexpr uintptr_t kNoAssociation = 31;
constexpr uintptr_t kBadFormat = 11;

std::string search_path(const std::string& name) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(env_mutex());
    const char* p = getenv("PATH");
    path = p ? p : "/usr/local/bin:/usr/bin:/bin";
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string cand = dir + "/" + name;
    struct stat sb;
    if (stat(cand.c_str(), &sb) == 0 && S_ISREG(sb.st_mode) && access(cand.c_str(), X_OK) == 0) return cand;
    start = end + 1;
  }
  return std::string();
}

// A start that fails on a missing file or path, or on memory, answers as a file operation would;
// any other failure is a refusal.
uintptr_t errno_code(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENOMEM:
      return errno_to_error(e);
    case ENOEXEC:
      return kBadFormat;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

// Returns 0 and the process handle (when asked) on success, or the error code.
uintptr_t start(const char* verb, const char* file, const char* parameters, const char* directory, bool wantHandle,
                HANDLE* process) {
  if (process) *process = nullptr;
  if (verb && verb[0] && strcmp(verb, "open") != 0 && strcmp(verb, "runas") != 0) return kNoAssociation;
  if (!file || !file[0]) return ERROR_FILE_NOT_FOUND;
  if (directory && directory[0]) {
    struct stat sb;
    if (stat(directory, &sb) != 0 || !S_ISDIR(sb.st_mode)) return ERROR_PATH_NOT_FOUND;
  }
  std::string program;
  std::vector<std::string> args;
  std::string name(file);
  std::string resolved;
  if (name.find('/') == std::string::npos) resolved = search_path(name);
  if (resolved.empty()) {
    // A path (or a bare name that is no program on PATH) is taken relative to the current folder.
    resolved = name;
    if (resolved[0] != '/') {
      char cwd[4096];
      if (!getcwd(cwd, sizeof cwd)) return ERROR_PATH_NOT_FOUND;
      resolved = std::string(cwd) + "/" + resolved;
    }
  }
  struct stat sb;
  if (stat(resolved.c_str(), &sb) != 0) return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
  if (S_ISREG(sb.st_mode) && access(resolved.c_str(), X_OK) == 0) {
    program = resolved;
    args.push_back(name);
    for (auto& a : split_arguments(parameters)) args.push_back(a);
  } else {
    // A document or folder goes to the desktop's opener; without one nothing is associated.
    program = search_path("xdg-open");
    if (program.empty()) return kNoAssociation;
    args.push_back("xdg-open");
    args.push_back(resolved);
  }
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (directory && directory[0]) posix_spawn_file_actions_addchdir_np(&actions, directory);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return errno_code(rc);
  HANDLE h = track_process(pid, wantHandle);
  if (process) *process = h;
  return 0;
}

}  // namespace
}  // namespace marplo

using namespace marplo;

extern "C" {

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
  std::string line = std::string("MessageBox [") + (caption ? caption : "Error") + "] " + (text ? text : "") + "\n";
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
  return IDOK;
}

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char* parameters, const char* directory,
                        int) {
  uintptr_t err = start(operation, file, parameters, directory, false, nullptr);
  if (err) {
    set_error(DWORD(err == kNoAssociation ? ERROR_NO_ASSOCIATION : err));
    return reinterpret_cast<HINSTANCE>(err);
  }
  return reinterpret_cast<HINSTANCE>(uintptr_t(42));
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA)) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  HANDLE h = nullptr;
  uintptr_t err = start(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                        (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0, &h);
  if (err) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(err);
    set_error(DWORD(err == kNoAssociation ? ERROR_NO_ASSOCIATION : err));
    return FALSE;
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(uintptr_t(42));
  info->hProcess = h;
  return TRUE;
}

BOOL PickFolderA(PICKFOLDERA* request) {
  if (request && request->buffer && request->bufferSize > 0) request->buffer[0] = 0;
  set_error(ERROR_SUCCESS);
  return FALSE;
}

}  // extern "C"
