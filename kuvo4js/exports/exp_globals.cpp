// Module functions of "kuvo4" and the script output: the print sink, log/log2 and the debug log
// callback.
#include <kuvo4/kuvo4.h>
#include <nollia4/scoll.h>

#include <cstring>
#include <string>

#include "exports.h"
#include "kuvo4js.h"

using namespace KUVO;

namespace {

// Source name given to every log record this file writes.
const char kSourceFile[] = "kuvo4js/exports/exp_globals";
const int kPieceLength = 1024;  // characters (code points) per log record

// Writes one log record: the prefix, then the first length wide characters of text. The length
// bounds the copy, so text need not end where a piece ends. The record carries the return address
// of this call.
void WriteRecord(const char* tag, int level, const char* func, int line, const wchar_t* prefix, const wchar_t* text,
                 int length) {
  SLog log(tag, level, kSourceFile, func, line, __builtin_return_address(0));
  SStringW msg(prefix);
  msg.AppendStr(text, length);
  log.stream() << msg;
}

// 8-bit platform calls take the system code page; a missing text is the empty text.
SStringA ToSystemCp(const char* utf8) { return SStrCpCvt::CvtA2A(SStringA(utf8 ? utf8 : ""), CP_UTF8, CP_ACP); }

// Full path of the running program. The buffer is zeroed first, so a call that writes nothing
// yields the empty path.
SStringA ExePath() {
  char buf[1000];
  memset(buf, 0, sizeof(buf));
  GetModuleFileNameA(NULL, buf, sizeof(buf));
  return SStringA(buf);
}

// Starts the running program again with `params` as its parameter text. The first of RunAsAdmin's
// texts is one argument whatever it holds: its quotes are escaped, and backslashes that would
// escape the closing quote are left outside it.
SStringA QuoteArgument(const SStringA& text) {
  SStringA out("\"");
  int len = text.GetLength();
  int trailing = 0;
  while (trailing < len && text.GetAt(len - 1 - trailing) == '\\') trailing++;
  for (int i = 0; i < len - trailing; i++) {
    char c = text.GetAt(i);
    if (c == '"')
      out += "\\\"";
    else
      out += c;
  }
  out += '"';
  for (int i = 0; i < trailing; i++) out += '\\';
  return out;
}

// ---- the natives -------------------------------------------------------------------------------

void SDebugBreak(int) {}

// The window comes back to scripts as an integer, the form that SMessageBox and ShellExecute take
// back as their owner.
unsigned long GetActiveWnd() { return reinterpret_cast<unsigned long>(GetActiveWindow()); }

// Text and caption arrive as UTF-8, and a null one shows as empty. The button code the platform
// returns is passed through.
int SMessageBoxA(unsigned long hwnd, const char* text, const char* caption, unsigned int type) {
  SStringA t = ToSystemCp(text), c = ToSystemCp(caption);
  return MessageBoxA(reinterpret_cast<HWND>(hwnd), t.c_str(), c.c_str(), type);
}

// The buffer is zeroed, and its last byte is cleared again after the picker, so the result always
// ends inside it. A picker that writes nothing gives the empty text.
std::string PickFolderWith(const char* title) {
  char buf[1000];
  memset(buf, 0, sizeof(buf));
  PICKFOLDERA req;
  memset(&req, 0, sizeof(req));
  req.owner = NULL;
  req.title = title;
  req.buffer = buf;
  req.bufferSize = sizeof(buf);
  PickFolderA(&req);
  buf[sizeof(buf) - 1] = 0;
  return std::string(buf);
}

std::string SPickFolder(const char* title) { return PickFolderWith(title); }

// The argument is not read: this opens the same folder picker as PickFolder, with no title.
std::string GetSpecialPath(const char*) { return PickFolderWith(NULL); }

// Every text is converted to the system code page, and a null one becomes empty. The instance
// value the platform returns is handed back as an integer.
unsigned int SShellExecute(unsigned long hwnd, const char* operation, const char* file, const char* parameters,
                           const char* directory, int show) {
  SStringA op = ToSystemCp(operation), f = ToSystemCp(file), p = ToSystemCp(parameters), d = ToSystemCp(directory);
  HINSTANCE r = ShellExecuteA(reinterpret_cast<HWND>(hwnd), op.c_str(), f.c_str(), p.c_str(), d.c_str(), show);
  return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(r));
}

// Opens the running program again with the given parameters, with no owner window and no wait for
// it.
unsigned int SFork(const char* parameters) {
  SStringA exe = ExePath();
  SStringA p = ToSystemCp(parameters);
  HINSTANCE r = ShellExecuteA(NULL, "open", exe.c_str(), p.c_str(), NULL, SW_SHOWNORMAL);
  return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(r));
}

// Returns 1 when the user id of this process is 0, else 0.
int IsRunAsAdmin() { return get_process_uid(GetCurrentProcessId()) == 0 ? 1 : 0; }

int RunAsAdmin(const char* first, const char* second, int wait) {
  SStringA exe = ExePath();
  SStringA a = ToSystemCp(first), b = ToSystemCp(second);
  // The parameter text is the quoted first text, then, when the second is not empty, a space and
  // the second as it stands, so the second may hold several arguments. Example: first C:\x y and
  // second -q give "C:\x y" -q.
  SStringA params = QuoteArgument(a);
  if (!b.IsEmpty()) {
    params += ' ';
    params += b;
  }
  SHELLEXECUTEINFOA info;
  memset(&info, 0, sizeof(info));
  info.cbSize = sizeof(info);
  // NOCLOSEPROCESS asks for the process handle that the wait and the exit code need. NO_UI keeps
  // the platform from showing its own error dialog.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "runas";
  info.lpFile = exe.c_str();
  info.lpParameters = params.c_str();
  info.nShow = SW_SHOWNORMAL;
  // A refused elevation or a failed start is logged with the platform error and gives -1.
  if (!ShellExecuteExA(&info)) {
    SLog log("kuvo4js", LOG_LEVEL_ERROR, kSourceFile, "RunAsAdmin", __LINE__, __builtin_return_address(0));
    log.stream() << "RunAsAdmin failed! err=" << static_cast<unsigned int>(GetLastError());
    return -1;
  }
  // Without wait, or with no process handle, the result is 0. With wait, the call blocks until the
  // started program ends and returns its exit code.
  int ret = 0;
  if (info.hProcess) {
    if (wait) {
      WaitForSingleObject(info.hProcess, INFINITE);
      DWORD code = 0;
      GetExitCodeProcess(info.hProcess, &code);
      ret = static_cast<int>(code);
    }
    // The handle is closed whether or not the call waited.
    CloseHandle(info.hProcess);
  }
  return ret;
}

int IsX64() { return 1; }

int OsType() { return 2; }

// Sends a setting change naming area, converted to the system code page. The timeout is in
// milliseconds, and the result is not read.
void NotifySettingChange(const char* area, int timeout) {
  SStringA a = ToSystemCp(area);
  ULONG_PTR result = 0;
  SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<intptr_t>(-4)), 0x1A /* WM_SETTINGCHANGE */, 0,
                      reinterpret_cast<LPARAM>(a.c_str()), 2 /* abort if hung */, static_cast<UINT>(timeout), &result);
}

// False when the path is missing or names a file.
bool IsFolder(const SStringA& path) {
  DWORD attr = GetFileAttributesA(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Exports fn under name; the type of the function pointer gives the script signature.
template <class F>
void Add(qjsbind::Module* module, const char* name, F fn) {
  qjsbind::ExportFunc(module, name, fn);
}

}  // namespace

// ---- script output ----------------------------------------------------------------------------

extern "C" void kuvo4js_printer(const char* text, int length) {
  // A null text prints as empty. A negative length means the text is terminated, so its length is
  // measured.
  if (!text) {
    text = "";
    length = 0;
  }
  if (length < 0) length = static_cast<int>(strlen(text));
  SStringW wide = SStrCpCvt::CvtA2W(SStringA(text, length), CP_UTF8);
  int total = wide.GetLength();
  // Up to 1024 wide characters go out as one record. Longer output is split: 2500 gives pieces of
  // 1024, 1024 and 452, and every piece after the first is marked with the prefix --continue.
  if (total <= kPieceLength) {
    WriteRecord("qjs", LOG_LEVEL_INFO, "kuvo4js_printer", __LINE__, L"", wide.c_str(), total);
    return;
  }
  for (int off = 0; off < total; off += kPieceLength) {
    int n = total - off < kPieceLength ? total - off : kPieceLength;
    WriteRecord("qjs", LOG_LEVEL_INFO, "kuvo4js_printer", __LINE__, off == 0 ? L"" : L"--continue", wide.c_str() + off,
                n);
  }
}

// A null text logs as empty. Output goes through the printer, so long text is split there.
void Slog(const char* text) { kuvo4js_printer(text ? text : "", text ? static_cast<int>(strlen(text)) : 0); }

// Unlike log, the caller picks the level, and the text is never split: it goes out as one record
// of any length.
void Slog2(const char* text, int level) {
  SStringW wide = SStrCpCvt::CvtA2W(SStringA(text ? text : ""), CP_UTF8);
  WriteRecord("qjs", level, "Slog2", __LINE__, L"", wide.c_str(), wide.GetLength());
}

void DebugLogCallback(const char* tag, const char* msg, int level, const char* file, int line, const char* func,
                      void* retAddr) {
  // The framework log manager gets the record only while an application exists and its manager
  // accepts the level. The stdout line is written in every case.
  if (SApplication* app = SApplication::getSingletonPtr()) {
    // A counted reference: another thread may replace the manager meanwhile.
    if (ILogMgr* logMgr = app->RefLogManager()) {
      if (logMgr->prePushLog(level)) logMgr->pushLog(level, tag, msg, file, line, func, retAddr);
      logMgr->Release();
    }
  }
  // Null fields print as empty. The flush makes each line show at once.
  printf("tid=%u,%s,%s %s %s:%d\n", static_cast<unsigned>(GetCurrentThreadId()), tag ? tag : "", msg ? msg : "",
         func ? func : "", file ? file : "", line);
  fflush(stdout);
}

// ---- folders ------------------------------------------------------------------------------------

int MkPath(const char* path, const char* base) {
  // Returns 1 when the folder exists or is made. Returns 0 on a null argument or on a part that
  // cannot be created.
  if (!path || !base) return 0;
  SStringA p = ToSystemCp(path);
  SStringA root = ToSystemCp(base);
  // Only the backslashes of path become slashes; the base is used as given, with a slash added.
  // Example: base C:/a and path b\c create C:/a/b/ and then C:/a/b/c/.
  if (!root.IsEmpty() && root.GetAt(root.GetLength() - 1) != '/') root += '/';
  p.ReplaceChar('\\', '/');
  SStringA full = root;
  full += p;
  // A folder that already exists ends the call at once, without splitting.
  if (IsFolder(full)) return 1;
  SArray<SStringA> parts;
  SplitString(p, '/', parts);
  SStringA cur = root;
  for (size_t i = 0; i < parts.GetCount(); i++) {
    cur += parts[i];
    cur += '/';
    // Parts that already exist are skipped. A failure leaves the folders made so far in place.
    if (!IsFolder(cur) && !CreateDirectoryA(cur.c_str(), NULL)) return 0;
  }
  return 1;
}

// ---- registration -------------------------------------------------------------------------------

void Exp_Global(qjsbind::Module* module) {
  // Each name is what scripts call. The ExpFn_ calls register their own functions, in this order,
  // in between.
  Add(module, "log", &Slog);
  Add(module, "DebugBreak", &SDebugBreak);
  Add(module, "log2", &Slog2);
  ExpFn_GetApp(module);
  Add(module, "GetActiveWindow", &GetActiveWnd);
  ExpFn_GetCaptured(module);
  ExpFn_InitFileResProvider(module);
  ExpFn_InitPEResProvider(module);
  ExpFn_CreateKuvoFactory(module);
  ExpFn_CreateZipResProvider(module);
  ExpFn_Create7ZResProvider(module);
  ExpFn_CreateTranslatorMgr(module);
  ExpFn_CreateHttpClient(module);
  ExpFn_CreateLogMgr(module);
  ExpFn_SetXmlTranslator(module);
  ExpFn_SConnect(module);
  ExpFn_SGetItemIndex(module);
  Add(module, "SMessageBox", &SMessageBoxA);
  Add(module, "PickFolder", &SPickFolder);
  Add(module, "GetSpecialPath", &GetSpecialPath);
  Add(module, "ShellExecute", &SShellExecute);
  Add(module, "Fork", &SFork);
  Add(module, "IsRunAsAdmin", &IsRunAsAdmin);
  Add(module, "RunAsAdmin", &RunAsAdmin);
  Add(module, "MkPath", &MkPath);
  Add(module, "IsX64", &IsX64);
  Add(module, "OsType", &OsType);
  Add(module, "NotifySettingChange", &NotifySettingChange);
}
