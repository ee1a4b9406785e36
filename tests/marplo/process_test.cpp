/*
 * Exercises the Windows-style calls against real processes, files and the dynamic loader. Module
 * tests either call LoadLibraryA directly or run the LOADER program through a shell with its own
 * LD_LIBRARY_PATH, comparing printed output. Shell tests start ARGV_HELPER and steer it through
 * environment variables that the child inherits, so each variable must be set before the start;
 * EnvGuard puts every one back when its scope ends. The remaining tests cover file attributes and
 * folders, XDG-based special folders, temp paths, OLE nesting, font registration and global
 * memory.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "marplo.h"
#include "temp_dir.h"

namespace {

// Milliseconds for process waits; the polling loop in PlainStartReturnsAboveThirtyTwo also uses it
// as a count of 1 ms sleeps, about 20 seconds.
constexpr DWORD kLong = 20000;

using testsupport::TempDir;

// Restores an environment variable when the test ends.
struct EnvGuard {
  std::string name, old;
  // Tells an unset variable from an empty one, so the destructor removes the variable (null value)
  // instead of leaving it set to "".
  bool had;
  EnvGuard(const char* n, const char* value) : name(n) {
    const char* o = getenv(n);
    had = o != nullptr;
    if (had) old = o;
    SetEnvironmentVariableA(n, value);
  }
  ~EnvGuard() { SetEnvironmentVariableA(name.c_str(), had ? old.c_str() : nullptr); }
};

// A missing or unreadable file yields an empty vector, which callers treat as the helper having
// written nothing yet.
std::vector<std::string> read_lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Runs cmd through /bin/sh, so callers quote paths in shell syntax; only standard output is
// captured, and a failed popen gives an empty string.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// Everything before the last '/'; with no slash, rfind gives npos and the whole string comes back.
std::string dir_of(const std::string& path) { return path.substr(0, path.rfind('/')); }

TEST(Modules, LibraryBesideTheExecutableComesBeforeTheSystemSearch) {
  const std::string loaderDir = dir_of(LOADER);
  const std::string beside = loaderDir + "/libmarplo_probe.so";
  // Puts only variant b's folder on the system search path, so a load that prints 1 must have come
  // from the copy beside the loader.
  const std::string env = "LD_LIBRARY_PATH='" + dir_of(PROBE_B) + "' ";
  // Clears a copy left beside the loader by an earlier run.
  std::remove(beside.c_str());
  // Only the system search path has it: variant b.
  EXPECT_EQ(run(env + "'" LOADER "' libmarplo_probe.so"), "value:2\n");
  // A copy beside the executable wins.
  ASSERT_EQ(std::system(("cp '" PROBE_A "' '" + beside + "'").c_str()), 0);
  EXPECT_EQ(run(env + "'" LOADER "' libmarplo_probe.so"), "value:1\n");
  // A broken file beside it is reported with the loader's own message.
  std::ofstream(beside, std::ios::trunc) << "not a library";
  // The broken copy is not skipped in favour of the search path, which would print value:2; its
  // load error is reported and names the loader's folder.
  std::string broken = run(env + "'" LOADER "' libmarplo_probe.so");
  EXPECT_EQ(broken.rfind("error:", 0), 0u) << broken;
  EXPECT_NE(broken.find(loaderDir), std::string::npos) << broken;
  std::remove(beside.c_str());
  // No LD_LIBRARY_PATH here, so nothing is found and the message must name the requested file.
  std::string missing = run("'" LOADER "' libmarplo_no_such_library.so");
  EXPECT_NE(missing.find("error:"), std::string::npos);
  EXPECT_NE(missing.find("libmarplo_no_such_library.so"), std::string::npos) << missing;
}

TEST(Modules, HandlesWorkWithTheLoaderAndBadOnesAreRefused) {
  HMODULE h = LoadLibraryA(PROBE_A);
  ASSERT_NE(h, nullptr) << dlerror();
  auto fn = reinterpret_cast<int (*)()>(dlsym(h, "marplo_probe_value"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 1);
  // The module handle is the loader's own handle, so GetProcAddress and dlsym resolve to the same
  // address.
  EXPECT_EQ(GetProcAddress(h, "marplo_probe_value"), reinterpret_cast<void*>(fn));
  char path[PATH_MAX];
  // The returned length excludes the terminator.
  EXPECT_EQ(GetModuleFileNameA(h, path, sizeof path), DWORD(strlen(PROBE_A)));
  EXPECT_STREQ(path, PROBE_A);
  EXPECT_TRUE(FreeLibrary(h));

  EXPECT_EQ(LoadLibraryA("/nonexistent/libnothing.so"), nullptr);
  const char* err = dlerror();
  ASSERT_NE(err, nullptr);
  EXPECT_NE(std::string(err).find("libnothing.so"), std::string::npos);
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(LoadLibraryA(""), nullptr);

  int local = 0;
  // A stack address and an arbitrary small number, neither returned by LoadLibraryA, must both be
  // refused.
  for (HMODULE bad : {reinterpret_cast<HMODULE>(&local), reinterpret_cast<HMODULE>(0x1000)}) {
    // Cleared first so the checked error code can only come from FreeLibrary.
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(bad));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddress(bad, "malloc"), nullptr);
    EXPECT_EQ(GetModuleFileNameA(bad, path, sizeof path), 0u);
  }

  char exe[PATH_MAX];
  // readlink does not terminate its output, hence one byte kept free and the terminator set by
  // hand.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  EXPECT_EQ(GetModuleFileNameA(nullptr, path, sizeof path), DWORD(n));
  EXPECT_STREQ(path, exe);
  char small[4];
  SetLastError(0);
  // A 4-byte buffer is too short: the call returns the buffer size, sets
  // ERROR_INSUFFICIENT_BUFFER, and still terminates after 3 characters.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), DWORD(sizeof small));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(small[3], '\0');
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, nullptr);
  EXPECT_EQ(self, GetModuleHandleA(nullptr));
  // The program's own handle searches the global scope, so a libc symbol is found through it.
  EXPECT_NE(GetProcAddress(self, "malloc"), nullptr);  // the global scope
}

// Starts the argument recorder and returns the folder and the arguments it saw.
std::vector<std::string> record(const char* verb, const char* params, const char* directory, DWORD* exitCode) {
  // A fresh folder per call, so one case's output cannot be read by the next.
  TempDir tmp;
  const std::string out = tmp.File("argv.txt");
  // Set before the start so the helper inherits it; the guard restores it when record returns,
  // after the child has exited.
  EnvGuard g("MARPLO_ARGV_OUT", out.c_str());
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  // NOCLOSEPROCESS asks for hProcess, which the wait and exit-code calls below need.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = verb;
  info.lpFile = ARGV_HELPER;
  info.lpParameters = params;
  info.lpDirectory = directory;
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExA(&info)) {
    ADD_FAILURE() << "start failed: " << GetLastError();
    return {};
  }
  // Values above 32 mean success, as with ShellExecuteA.
  EXPECT_GT(reinterpret_cast<uintptr_t>(info.hInstApp), 32u);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, kLong), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, exitCode));
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // Read only after the child exits; line one is its working folder, the rest its arguments.
  return read_lines(out);
}

TEST(Shell, ParametersBecomeAnArgumentVectorNeverShellSyntax) {
  struct Case {
    const char* params;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"", {}},
      {"a b\t c", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"say \\\"hi\\\"", {"say", "\"hi\""}},
      {"\"x\\\" y\"", {"x\" y"}},  // an escaped quote cannot close the group and split it
      {"\"\" end", {"", "end"}},
      {"C:\\dir\\ \"q\"", {"C:\\dir\\", "q"}},
      {"\"unterminated group", {"unterminated group"}},
      {"\"x; rm -rf ~\" $(id) `id` | >out &", {"x; rm -rf ~", "$(id)", "`id`", "|", ">out", "&"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params);
    DWORD code = 99;
    auto lines = record(nullptr, c.params, nullptr, &code);
    // Empty means the helper never wrote its file.
    ASSERT_FALSE(lines.empty());
    // The first line is the working folder, so arguments start at the second.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.args);
    EXPECT_EQ(code, 0u);
  }
}

TEST(Shell, FolderVerbAndExitCode) {
  TempDir work;
  char real[PATH_MAX];
  // The helper reports getcwd's resolved path, so the expected folder must also have its links
  // resolved.
  ASSERT_NE(realpath(work.path().c_str(), real), nullptr);
  // The helper exits with this value, proving the exit code travels back through the process
  // handle.
  EnvGuard code("MARPLO_EXIT_CODE", "7");
  DWORD exitCode = 0;
  auto lines = record("runas", "one", work.path().c_str(), &exitCode);  // runas: started as this user
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], real);
  EXPECT_EQ(lines[1], "one");
  EXPECT_EQ(exitCode, 7u);
}

TEST(Shell, ProcessHandleIsWaitableAndStillActiveWhileRunning) {
  TempDir tmp;
  const std::string gate = tmp.File("go");
  // The helper polls for this file every millisecond, so it stays running until the test creates
  // it.
  EnvGuard w("MARPLO_WAIT_FILE", gate.c_str());
  EnvGuard c("MARPLO_EXIT_CODE", "3");
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = ARGV_HELPER;
  ASSERT_TRUE(ShellExecuteExA(&info));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
  // Creating the gate releases the helper.
  std::ofstream(gate) << "";
  HANDLE handles[] = {info.hProcess};
  // A return of 0 is WAIT_OBJECT_0 plus the index of the one handle.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, kLong, 0), 0u);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);  // stays signalled
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // The handle is gone after the first close, so the second fails.
  EXPECT_FALSE(CloseHandle(info.hProcess));
}

TEST(Shell, StartFailuresGiveTheirCodes) {
  TempDir tmp;
  const std::string doc = tmp.File("notes.txt");
  std::ofstream(doc) << "text";
  // PATH then holds only the temp folder, so bare names are not found and no xdg-open exists to
  // open documents.
  EnvGuard path("PATH", tmp.path().c_str());  // no xdg-open to hand documents to
  struct Case {
    const char* name;
    const char* verb;
    std::string file;
    const char* dir;
    uintptr_t code;
  };
  // The expected codes follow ShellExecute's: 2 file not found, 3 path not found, 31 no
  // association.
  const Case cases[] = {
      {"missing path", "open", tmp.File("absent"), nullptr, 2},
      {"missing bare name", nullptr, "marplo-no-such-program", nullptr, 2},
      {"empty name", nullptr, "", nullptr, 2},
      {"missing folder", nullptr, ARGV_HELPER, "/nonexistent/folder", 3},
      {"unknown verb", "print", ARGV_HELPER, nullptr, 31},
      {"document without an opener", "open", doc, nullptr, 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HINSTANCE r = ShellExecuteA(nullptr, c.verb, c.file.c_str(), nullptr, c.dir, SW_SHOW);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r), c.code);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = c.verb;
    info.lpFile = c.file.c_str();
    info.lpDirectory = c.dir;
    // Preset to a non-null value to show a failed start clears it.
    info.hProcess = reinterpret_cast<HANDLE>(0x99);
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.hInstApp), c.code);
    EXPECT_EQ(info.hProcess, nullptr);
  }
  EXPECT_EQ(
      reinterpret_cast<uintptr_t>(ShellExecuteA(nullptr, nullptr, tmp.File("absent").c_str(), nullptr, nullptr, 1)),
      2u);
  // The plain call sets the last error as well as returning 2.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(ShellExecuteExA(nullptr));
}

TEST(Shell, PlainStartReturnsAboveThirtyTwo) {
  TempDir tmp;
  const std::string out = tmp.File("argv.txt");
  EnvGuard g("MARPLO_ARGV_OUT", out.c_str());
  // Without a process handle, the test polls the output file below until both lines appear or
  // about kLong milliseconds pass.
  HINSTANCE r = ShellExecuteA(nullptr, "open", ARGV_HELPER, "\"a b\"", nullptr, SW_SHOWNORMAL);
  EXPECT_GT(reinterpret_cast<uintptr_t>(r), 32u);
  std::vector<std::string> lines;
  for (int i = 0; i < int(kLong) && lines.size() < 2; ++i) {
    usleep(1000);
    lines = read_lines(out);
  }
  ASSERT_EQ(lines.size(), 2u);
  // The quoted group arrives as one argument with its space.
  EXPECT_EQ(lines[1], "a b");
}

TEST(Dialogs, MessageBoxWritesOneLineAndPickerSelectsNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "script failed", "error", MB_OK), IDOK);
  // Message boxes show nothing; each writes one line to standard error, caption in brackets, and
  // answers IDOK.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "MessageBox [error] script failed\n");
  char buf[16] = "stale";
  PICKFOLDERA req{nullptr, "Pick", nullptr, nullptr, buf, int(sizeof buf)};
  EXPECT_FALSE(PickFolderA(&req));
  // The picker fails and empties the caller's buffer, so stale text cannot be read as a choice.
  EXPECT_EQ(buf[0], '\0');
  EXPECT_FALSE(PickFolderA(nullptr));
}

TEST(Files, AttributesAndDirectories) {
  TempDir tmp;
  const std::string file = tmp.File("f.txt");
  std::ofstream(file) << "x";
  EXPECT_EQ(GetFileAttributesA(tmp.path().c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA(file.c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
  if (geteuid() != 0) {  // root may write anything
    chmod(file.c_str(), 0444);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), DWORD(FILE_ATTRIBUTE_READONLY));
  }
  SetLastError(0);
  // Cleared first so ERROR_FILE_NOT_FOUND must come from this lookup.
  EXPECT_EQ(GetFileAttributesA(tmp.File("absent").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(nullptr), INVALID_FILE_ATTRIBUTES);

  const std::string sub = tmp.File("sub");
  EXPECT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryA(sub.c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  // Missing parents are not created, so a nested path fails with ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(CreateDirectoryA(tmp.File("a/b/c").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));

  char old[PATH_MAX], cur[PATH_MAX], real[PATH_MAX];
  // Saved so the process's working folder can be restored for later tests.
  ASSERT_GT(GetCurrentDirectoryA(sizeof old, old), 0u);
  ASSERT_TRUE(SetCurrentDirectoryA(sub.c_str()));
  ASSERT_NE(realpath(sub.c_str(), real), nullptr);
  EXPECT_EQ(GetCurrentDirectoryA(sizeof cur, cur), DWORD(strlen(real)));
  EXPECT_STREQ(cur, real);
  // With a 2-byte buffer the call returns the needed size including the terminator, strlen + 1.
  EXPECT_EQ(GetCurrentDirectoryA(2, cur), DWORD(strlen(real) + 1));
  EXPECT_FALSE(SetCurrentDirectoryA(tmp.File("absent").c_str()));
  ASSERT_TRUE(SetCurrentDirectoryA(old));

  // Wide names and modes reach the file system as UTF-8.
  const std::string name = tmp.File("caf\xC3\xA9.txt");
  std::wstring wname(name.size() + 1, L'\0');
  // With -1 the count includes the terminator, hence minus one; UTF-8 never needs more UTF-16
  // units than bytes, so name.size() + 1 suffices.
  wname.resize(size_t(MultiByteToWideChar(CP_UTF8, 0, name.c_str(), -1, &wname[0], int(wname.size())) - 1));
  FILE* f = _wfopen(wname.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  fputs("ok", f);
  fclose(f);
  // The narrow UTF-8 name finds the file the wide call created.
  EXPECT_EQ(GetFileAttributesA(name.c_str()), DWORD(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(_wfopen(nullptr, L"rb"), nullptr);
}

TEST(Files, SpecialFoldersFollowXdg) {
  TempDir tmp;
  EnvGuard home("HOME", tmp.path().c_str());
  EnvGuard cfg("XDG_CONFIG_HOME", tmp.File("cfg").c_str());
  // A relative value is ignored, so CSIDL_LOCAL_APPDATA falls back to $HOME/.local/share.
  EnvGuard data("XDG_DATA_HOME", "relative/ignored");
  ASSERT_TRUE(CreateDirectoryA(tmp.File("cfg").c_str(), nullptr));
  // Read from the config folder; $HOME is expanded, so Documents maps to <home>/Docs, while
  // Desktop, with no entry, uses the <home>/Desktop default.
  std::ofstream(tmp.File("cfg/user-dirs.dirs")) << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n";
  struct Case {
    int csidl;
    std::string path;
  };
  const Case cases[] = {
      {CSIDL_PROFILE, tmp.path()},
      {CSIDL_APPDATA, tmp.File("cfg")},
      {CSIDL_LOCAL_APPDATA, tmp.File(".local/share")},
      {CSIDL_PERSONAL, tmp.File("Docs")},
      {CSIDL_DESKTOP, tmp.File("Desktop")},
      {CSIDL_COMMON_APPDATA, "/var/lib"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, c.csidl, FALSE));
    EXPECT_EQ(path, c.path);
  }
  char path[MAX_PATH];
  // TRUE creates the folder when missing, checked right after.
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_LOCAL_APPDATA, TRUE));
  EXPECT_EQ(GetFileAttributesA(path), DWORD(FILE_ATTRIBUTE_DIRECTORY));
  // An unknown folder id is refused.
  EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x7777, FALSE));

  EnvGuard t("TMPDIR", tmp.path().c_str());
  char buf[PATH_MAX];
  DWORD n = GetTempPathA(sizeof buf, buf);
  // The returned path ends in a slash, and n counts its characters without the terminator.
  EXPECT_EQ(std::string(buf, n), tmp.path() + "/");
  // A too-small buffer returns the needed size including the terminator, n + 1.
  EXPECT_EQ(GetTempPathA(3, buf), n + 1);
}

TEST(Misc, OleNestingFontsAndGlobalMemory) {
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  // A nested start returns S_FALSE and needs its own OleUninitialize; after both, the next start
  // is S_OK again.
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
  OleUninitialize();
  OleUninitialize();
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  OleUninitialize();

  TempDir tmp;
  const std::string font = tmp.File("f.ttc");
  std::ofstream(font) << "font";
  int before = GetFontResourceCount();
  // An existing file registers and returns 1; a missing one returns 0 and leaves the count alone.
  EXPECT_EQ(AddFontResourceA(font.c_str()), 1);
  EXPECT_EQ(AddFontResourceA(tmp.File("absent.ttc").c_str()), 0);
  EXPECT_EQ(GetFontResourceCount(), before + 1);
  EXPECT_TRUE(RemoveFontResourceA(font.c_str()));
  // Removing an unregistered font fails, so the count falls back to its starting value.
  EXPECT_FALSE(RemoveFontResourceA(font.c_str()));
  EXPECT_EQ(GetFontResourceCount(), before);

  HANDLE mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 10);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(GlobalSize(mem), 10u);
  auto* p = static_cast<unsigned char*>(GlobalLock(mem));
  ASSERT_NE(p, nullptr);
  // GMEM_ZEROINIT clears the whole block, including the last of its 10 bytes.
  EXPECT_EQ(p[9], 0);
  memcpy(p, "hello", 6);
  // Locking again returns the same address and raises the lock count to 2.
  EXPECT_EQ(GlobalLock(mem), p);
  EXPECT_TRUE(GlobalUnlock(mem));   // still locked once
  EXPECT_FALSE(GlobalUnlock(mem));  // now unlocked
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  // Unlocking an unlocked block fails with ERROR_NOT_LOCKED, unlike the previous unlock, which
  // left ERROR_SUCCESS.
  EXPECT_FALSE(GlobalUnlock(mem));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  EXPECT_STREQ(static_cast<char*>(GlobalLock(mem)), "hello");
  GlobalUnlock(mem);
  EXPECT_EQ(GlobalFree(mem), nullptr);
  // A freed handle is refused and returned; lock and size then give null and 0.
  EXPECT_EQ(GlobalFree(mem), mem);  // second free: refused, handle handed back
  EXPECT_EQ(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalSize(mem), 0u);

  HANDLE fixed = GlobalAlloc(GMEM_FIXED, 4);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);  // a fixed block's handle is its address
  // Global memory handles are not kernel handles, so CloseHandle refuses them.
  EXPECT_FALSE(CloseHandle(fixed));     // not a kernel-style handle
  EXPECT_EQ(GlobalFree(fixed), nullptr);
  // A 2^50-byte request fails and returns null.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, size_t(1) << 50), nullptr);
}

}  // namespace
