#include "SZipExtractor.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <stdexcept>

#include "exports/appnatives.h"
#include "exports/exports.h"

using namespace KUVO;

namespace {

// An entry name that stays inside the target folder: relative, without ".." components.
bool IsContainedPath(const std::string& path) {
  if (path.empty() || path[0] == '/') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // drive-qualified name
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

bool MakeFolders(const std::string& dir) {
  std::string cur;
  size_t pos = 0;
  while (pos <= dir.size()) {
    size_t end = dir.find('/', pos);
    if (end == std::string::npos) end = dir.size();
    cur.append(dir, pos, end - pos);
    if (!cur.empty() && mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    cur += '/';
    pos = end + 1;
  }
  struct stat st;
  return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SZipExtractor::SZipExtractor(JSContext* ctx) : ScriptCallbacks(ctx, qjsbind::CallbackThis::kHandler, {&onMsg}) {}

SZipExtractor::~SZipExtractor() {
  if (m_loop) {
    m_loop->RemoveTasksForObject(this);
    m_loop->Release();
  }
  if (m_provider) m_provider->Release();
}

// Type 0 opens through the zip component, any other through the 7z component.
int SZipExtractor::Open(int type, const char* path, const char* password) {
  if (m_provider) return 0;  // the first archive stays
  m_provider = type == 0 ? CreateZipResProvider(NULL, path, password) : Create7ZResProvider(NULL, path, password);
  return m_provider ? 1 : 0;
}

void SZipExtractor::ExtractTo(const char* dest) {
  // One extraction at a time: a second one would race the first over the same reports.
  if (m_running) throw std::runtime_error("an extraction is already running");
  SApplication* app = SApplication::getSingletonPtr();
  IMessageLoop* loop = app ? app->GetMsgLoop(GetCurrentThreadId()) : NULL;
  if (loop) loop->AddRef();
  PostWhileAttached([&] {
    if (m_loop) {
      // Reports queued for another thread's loop could never reach this script.
      if (m_loop != loop) m_loop->RemoveTasksForObject(this);
      m_loop->Release();
    }
    m_loop = loop;
    loop = NULL;
  });
  if (loop) loop->Release();  // the script side is gone: nothing will report
  ITaskLoop* tasks = app ? app->GetTaskLoop(0) : NULL;
  // Refused at once, with an end report and nothing extracted: no worker, no archive, no loop
  // to report to, or no target folder (an empty one would put the files below the root).
  if (!tasks || !m_provider || !m_loop || !dest || !*dest) {
    _OnExtractCallback(State_End, 0, 0);
    return;
  }
  m_running = true;
  SFunctor1<SZipExtractor, void (SZipExtractor::*)(const SStringA&), TaskArg<SStringA>> task(
      this, &SZipExtractor::_ExtractTo, TaskArg<SStringA>(this, SStringA(dest)));
  long id = tasks->postTask(&task, FALSE, 0);
  if (id == -1) {
    m_running = false;
    _OnExtractCallback(State_End, 0, 0);
  }
}

void SZipExtractor::_ExtractTo(const SStringA& dest) {
  int count = 0;
  m_provider->EnumFile(&EnumFileCountCB, &count);
  PostReport(State_Begin, count, 0);
  ExtractContext ec;
  ec.self = this;
  ec.dest = dest.c_str();
  ec.total = count;
  if (!MakeFolders(ec.dest)) {
    ec.allWritten = false;
  } else {
    m_provider->EnumFile(&EnumFileExtractCB, &ec);
  }
  // 1 only when every entry was written.
  PostReport(State_End, ec.index > 0 && ec.allWritten ? 1 : 0, 0);
}

void SZipExtractor::_OnExtractCallback(int state, int a, int b) {
  // The extraction runs until its end report reaches the script, so the reports of two
  // extractions never mix; the end callback may start the next one.
  if (state == State_End) m_running = false;
  Invoke(onMsg, state, a, b);  // an exception is written out; the extraction goes on
}

void SZipExtractor::PostReport(int state, int a, int b) {
  SFunctor3<SZipExtractor, void (SZipExtractor::*)(int, int, int), int, int, int> report(
      this, &SZipExtractor::_OnExtractCallback, state, a, b);
  PostWhileAttached([&] {
    if (m_loop) m_loop->PostTask(&report);
  });
}

void SZipExtractor::DropQueuedReports() {
  if (m_loop) m_loop->RemoveTasksForObject(this);
}

BOOL SZipExtractor::EnumFileCountCB(const char*, void* user) {
  ++*static_cast<int*>(user);
  return TRUE;
}

BOOL SZipExtractor::EnumFileExtractCB(const char* name, void* user) {
  ExtractContext* ec = static_cast<ExtractContext*>(user);
  SZipExtractor* self = ec->self;
  ec->index++;
  int result = 0;
  std::string path = name ? name : "";
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  if (IsContainedPath(path)) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && !MkPath(path.substr(0, slash).c_str(), ec->dest.c_str())) {
      ec->result = 0;
      ec->allWritten = false;
      return FALSE;
    }
    result = self->WriteEntry(name, ec->dest + "/" + path);
  }
  if (!result) ec->allWritten = false;
  self->PostReport(State_Progress, ec->index, ec->total);
  ec->result = result;
  return result;
}

int SZipExtractor::WriteEntry(const char* name, const std::string& utf8Path) {
  unsigned long size = m_provider->GetRawBufferSize(NULL, name);
  SStringA file = SStrCpCvt::CvtA2A(SStringA(utf8Path.c_str()), CP_UTF8, CP_ACP);
  FILE* f = fopen(file.c_str(), "wb");
  if (!f) return 0;
  int result = 0;
  void* buf = malloc(size ? size : 1);
  if (buf) {
    if (m_provider->GetRawBuffer(NULL, name, buf, size)) result = fwrite(buf, 1, size, f) == size ? 1 : 0;
    free(buf);
  }
  if (fclose(f) != 0) result = 0;
  return result;
}
