// Errors, ids, counters, environment, folders, files, time, OLE and font bookkeeping.
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "internal.h"

namespace marplo {

// Per-thread error code shared by set_error, GetLastError and SetLastError, so each thread reads
// back only the codes its own calls set.
static thread_local DWORD t_lastError = 0;

void set_error(DWORD code) { t_lastError = code; }

uint64_t now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Monotonic milliseconds: tv_sec 5 and tv_nsec 250000000 give 5000 + 250 = 5250; GetTickCount
  // cuts this to a DWORD, so it wraps after 2^32 ms, about 49.7 days.
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// Read once per process: each look through /proc walks the path in the kernel, and start-up asks
// for it every time a library is loaded.
const std::string& exe_path() {
  // The lambda runs once, on first call, under C++'s thread-safe static initialisation; readlink
  // writes no NUL, so n bytes are used as the length, and a failure gives an empty string.
  static const std::string path = [] {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
  }();
  return path;
}

uintptr_t next_id() {
  // Ids step by 4 from a value no small constant (NULL, -1..-4, 0xffff) can reach.
  static std::atomic<uintptr_t> counter{0x10000};
  // fetch_add answers the old value, so the first id is 0x10004, then 0x10008, 0x1000C; every id
  // is a multiple of 4.
  return counter.fetch_add(4) + 4;
}

// getenv/setenv are not thread-safe against each other; every use in this library goes through this.
std::mutex& env_mutex() {
  static std::mutex m;
  return m;
}

// Any errno not listed below becomes ERROR_INVALID_PARAMETER.
DWORD errno_to_error(int e) {
  switch (e) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
      return ERROR_PATH_NOT_FOUND;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

// Win32 string-out convention: returns the length without the NUL when it fits, otherwise the
// size needed including the NUL (and leaves the buffer alone).
static DWORD copy_out(const std::string& s, char* buffer, DWORD size) {
  // With s "abc", size 4 copies four bytes and returns 3; size 3 or a null buffer returns 4.
  if (buffer && size > s.size()) {
    memcpy(buffer, s.c_str(), s.size() + 1);
    return DWORD(s.size());
  }
  return DWORD(s.size() + 1);
}

static std::string home_dir() {
  {
    std::lock_guard<std::mutex> lock(env_mutex());
    const char* h = getenv("HOME");
    if (h && h[0] == '/') return h;
  }
  struct passwd pw, *res = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &res) == 0 && res && res->pw_dir) return res->pw_dir;
  return "/";
}

// Unset or relative values come back empty, which callers treat as "use the default".
static std::string env_abs(const char* name) {
  std::lock_guard<std::mutex> lock(env_mutex());
  const char* v = getenv(name);
  return (v && v[0] == '/') ? std::string(v) : std::string();
}

static std::string config_home() {
  std::string c = env_abs("XDG_CONFIG_HOME");
  return c.empty() ? home_dir() + "/.config" : c;
}

// Reads XDG_<key>_DIR from user-dirs.dirs ("$HOME/..." or an absolute path).
static std::string xdg_user_dir(const char* key) {
  // Key "DOCUMENTS" looks for lines starting "XDG_DOCUMENTS_DIR=".
  std::string want = std::string("XDG_") + key + "_DIR=";
  FILE* f = fopen((config_home() + "/user-dirs.dirs").c_str(), "r");
  if (!f) return std::string();
  std::string result;
  char line[2048];
  while (fgets(line, sizeof line, f)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (l.compare(0, want.size(), want) != 0) continue;
    std::string v = l.substr(want.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // "$HOME/Docs" becomes home_dir() + "/Docs"; a value still not absolute is dropped, and a
    // later matching line overrides an earlier one.
    if (v.compare(0, 5, "$HOME") == 0) v = home_dir() + v.substr(5);
    if (!v.empty() && v[0] == '/') result = v;
  }
  fclose(f);
  return result;
}

// Creates each prefix in turn: "/a/b" tries "" (skipped), "/a", then "/a/b"; EEXIST is accepted,
// so the final stat checks that the path really is a directory rather than a file.
static bool make_path(const std::string& path) {
  std::string cur;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    cur = path.substr(0, next);
    if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    // After the last component next is path.size(), so pos passes the end and the loop stops.
    pos = next + 1;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace marplo

using namespace marplo;

extern "C" {

DWORD GetLastError(void) { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

DWORD GetCurrentProcessId(void) { return DWORD(getpid()); }
DWORD GetCurrentThreadId(void) {
  // The kernel thread id is fetched once per thread, on its first call, and cached.
  static thread_local DWORD tid = DWORD(syscall(SYS_gettid));
  return tid;
}

unsigned int get_process_uid(DWORD pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%u/status", unsigned(pid));
  FILE* f = fopen(path, "r");
  if (!f) return unsigned(-1);
  unsigned int uid = unsigned(-1);
  char line[512];
  while (fgets(line, sizeof line, f)) {
    unsigned int real;
    // The first number after "Uid:" is the real uid; a missing process or line leaves
    // unsigned(-1).
    if (strncmp(line, "Uid:", 4) == 0 && sscanf(line + 4, "%u", &real) == 1) {
      uid = real;
      break;
    }
  }
  fclose(f);
  return uid;
}

BOOL SetCurrentDirectoryA(const char* path) {
  if (!path) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (chdir(path) != 0) {
    set_error(errno_to_error(errno));
    return FALSE;
  }
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
  std::vector<char> buf(4096);
  // Starting at 4096, the buffer doubles on ERANGE; a failure at 2 MiB, the first size above 1 <<
  // 20, ends the loop with an error.
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE || buf.size() > (1u << 20)) {
      set_error(errno_to_error(errno));
      return 0;
    }
    buf.resize(buf.size() * 2);
  }
  return copy_out(buf.data(), buffer, size);
}

DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
  if (!name) {
    set_error(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  {
    std::lock_guard<std::mutex> lock(env_mutex());
    const char* v = getenv(name);
    if (!v) {
      set_error(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
    value = v;
  }
  // An empty value also returns 0, so ERROR_SUCCESS is set to let callers tell it from
  // ERROR_ENVVAR_NOT_FOUND.
  if (value.empty()) {
    if (buffer && size > 0) buffer[0] = 0;
    set_error(ERROR_SUCCESS);
    return 0;
  }
  return copy_out(value, buffer, size);
}

BOOL SetEnvironmentVariableA(const char* name, const char* value) {
  // An empty name or one containing '=' is refused; a null value removes the variable instead of
  // setting it.
  if (!name || !name[0] || strchr(name, '=')) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(env_mutex());
  int rc = value ? setenv(name, value, 1) : unsetenv(name);
  if (rc != 0) {
    set_error(errno_to_error(errno));
    return FALSE;
  }
  return TRUE;
}

FILE* _wfopen(const wchar_t* path, const wchar_t* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  // The first conversion asks for the size including the NUL (srcLen -1), the second fills the
  // string, and the NUL is then trimmed.
  auto narrow = [](const wchar_t* w, std::string& out) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out.resize(size_t(n));
    if (WideCharToMultiByte(CP_UTF8, 0, w, -1, &out[0], n, nullptr, nullptr) != n) return false;
    out.resize(size_t(n - 1));
    return true;
  };
  std::string p, m;
  if (!narrow(path, p) || !narrow(mode, m)) {
    errno = EINVAL;
    return nullptr;
  }
  // Text/binary flags and the ccs= suffix have no meaning here.
  std::string cleaned;
  // Mode "rt, ccs=UTF-8" becomes "r", and "w+b" becomes "w+".
  for (char c : m) {
    if (c == ',') break;
    if (c != 't' && c != 'b' && c != ' ') cleaned += c;
  }
  return fopen(p.c_str(), cleaned.c_str());
}

DWORD GetFileAttributesA(const char* path) {
  if (!path || !path[0]) {
    set_error(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    set_error(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errno_to_error(errno));
    return INVALID_FILE_ATTRIBUTES;
  }
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  // Anything but a directory is reported normal or read-only by whether the calling process may
  // write it.
  return access(path, W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// The second parameter is ignored; the 0777 mode is narrowed by the process umask.
BOOL CreateDirectoryA(const char* path, void*) {
  if (!path || !path[0]) {
    set_error(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (mkdir(path, 0777) == 0) return TRUE;
  switch (errno) {
    case EEXIST:
      set_error(ERROR_ALREADY_EXISTS);
      break;
    case ENOENT:
    case ENOTDIR:
      set_error(ERROR_PATH_NOT_FOUND);
      break;
    default:
      set_error(errno_to_error(errno));
      break;
  }
  return FALSE;
}

LONG InterlockedIncrement(volatile LONG* value) {
  return __atomic_add_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(volatile LONG* value) {
  return __atomic_sub_fetch(const_cast<LONG*>(value), 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(const_cast<LONG*>(target), value, __ATOMIC_SEQ_CST);
}
LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  // Either way the result is the target's prior value: on success expected keeps the comparand,
  // which equalled it, and on failure the builtin overwrites expected with the current value.
  LONG expected = comparand;
  __atomic_compare_exchange_n(const_cast<LONG*>(target), &expected, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return expected;
}

BOOL SHGetSpecialFolderPathA(HWND, char* path, int csidl, BOOL create) {
  if (!path) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's buffer must hold MAX_PATH bytes; it is emptied first, so every failure leaves "".
  path[0] = 0;
  std::string dir;
  switch (csidl) {
    case CSIDL_PROFILE:
      dir = home_dir();
      break;
    case CSIDL_APPDATA:
      dir = config_home();
      break;
    case CSIDL_LOCAL_APPDATA: {
      dir = env_abs("XDG_DATA_HOME");
      if (dir.empty()) dir = home_dir() + "/.local/share";
      break;
    }
    case CSIDL_PERSONAL: {
      dir = xdg_user_dir("DOCUMENTS");
      if (dir.empty()) dir = home_dir() + "/Documents";
      break;
    }
    case CSIDL_DESKTOP:
      dir = home_dir() + "/Desktop";
      break;
    case CSIDL_COMMON_APPDATA:
      dir = "/var/lib";
      break;
    default:
      set_error(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir.size() >= MAX_PATH) {
    set_error(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // With create set, the folder and its parents are made, and the call fails when that is not
  // possible.
  if (create && !make_path(dir)) {
    set_error(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  memcpy(path, dir.c_str(), dir.size() + 1);
  return TRUE;
}

DWORD GetTempPathA(DWORD size, char* buffer) {
  std::string dir = env_abs("TMPDIR");
  if (dir.empty()) dir = "/tmp";
  // The result always ends in '/': TMPDIR=/var/tmp gives "/var/tmp/".
  if (dir.back() != '/') dir += '/';
  return copy_out(dir, buffer, size);
}

// Per-thread nesting count: the first OleInitialize answers S_OK, nested ones S_FALSE, and
// OleUninitialize never takes it below zero.
static thread_local int t_oleDepth = 0;

HRESULT OleInitialize(void*) { return t_oleDepth++ == 0 ? S_OK : S_FALSE; }
void OleUninitialize(void) {
  if (t_oleDepth > 0) --t_oleDepth;
}

// Font registration is only a list of paths under this mutex; duplicates are kept, each
// RemoveFontResourceA erases one entry, and GetFontResourceCount counts entries.
static std::mutex g_fontMutex;
static std::vector<std::string>& fonts() {
  static std::vector<std::string> v;
  return v;
}

int AddFontResourceA(const char* file) {
  struct stat st;
  if (!file || stat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
    set_error(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  std::lock_guard<std::mutex> lock(g_fontMutex);
  fonts().push_back(file);
  return 1;
}

BOOL RemoveFontResourceA(const char* file) {
  if (!file) {
    set_error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_fontMutex);
  auto& v = fonts();
  auto it = std::find(v.begin(), v.end(), std::string(file));
  if (it == v.end()) {
    set_error(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  v.erase(it);
  return TRUE;
}

int GetFontResourceCount(void) {
  std::lock_guard<std::mutex> lock(g_fontMutex);
  return int(fonts().size());
}

DWORD GetTickCount(void) { return DWORD(now_ms()); }
uint64_t GetTickCount64(void) { return now_ms(); }

static void fill_time(SYSTEMTIME* st, bool local) {
  // A null pointer is ignored; the milliseconds come from the same clock reading as the
  // broken-down fields, so they agree.
  if (!st) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm;
  if (local)
    localtime_r(&ts.tv_sec, &tm);
  else
    gmtime_r(&ts.tv_sec, &tm);
  st->wYear = WORD(tm.tm_year + 1900);
  st->wMonth = WORD(tm.tm_mon + 1);
  st->wDayOfWeek = WORD(tm.tm_wday);
  st->wDay = WORD(tm.tm_mday);
  st->wHour = WORD(tm.tm_hour);
  st->wMinute = WORD(tm.tm_min);
  st->wSecond = WORD(tm.tm_sec);
  st->wMilliseconds = WORD(ts.tv_nsec / 1000000);
}

void GetLocalTime(SYSTEMTIME* st) { fill_time(st, true); }
void GetSystemTime(SYSTEMTIME* st) { fill_time(st, false); }

void Sleep(DWORD milliseconds) {
  // 2500 ms becomes 2 s plus 500000000 ns; when a signal interrupts the sleep it resumes with the
  // remaining time.
  timespec req{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L}, rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // extern "C"
