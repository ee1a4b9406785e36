// SZipExtractor: unpacks a whole zip or 7z archive into a folder on the application's worker task
// loop and reports begin, each file and the end through `onMsg` on the thread that started it.
//
// Threads: the worker reports plain numbers through runnables posted to the starting thread's
// message loop; script values are only touched there.
//
// Lifetime: the script object holds one reference, a queued or running extraction another. The
// finalizer gives up the script's side only; the last holder deletes the extractor, so collecting
// it never waits for the work. The extractor keeps its archive provider (made by Open) and the
// message loop of the thread that started it by a reference each, given back when it ends.
#pragma once

#include <kuvo4/kuvo4.h>

#include <atomic>
#include <string>

#include "qjsbind.h"

class SZipExtractor final : public qjsbind::ScriptCallbacks<SZipExtractor> {
 public:
  enum State { State_Begin = 0, State_Progress = 1, State_End = 2 };

  explicit SZipExtractor(JSContext* ctx);

  int Open(int type, const char* path, const char* password);
  void ExtractTo(const char* dest);

  // The worker task.
  void _ExtractTo(const KUVO::SStringA& dest);
  // On the starting thread.
  void _OnExtractCallback(int state, int a, int b);

  void AddRef() { m_refs.fetch_add(1); }
  void Release() {
    if (m_refs.fetch_sub(1) == 1) delete this;
  }

  // cbHandler is `this` of onMsg, passed as it is.
  qjsbind::Value onMsg;

 private:
  struct ExtractContext {
    SZipExtractor* self;
    std::string dest;
    int index = 0;
    int total = 0;
    int result = 0;
    bool allWritten = true;
  };

  ~SZipExtractor();

  void PostReport(int state, int a, int b);
  void DropQueuedReports() override;
  static BOOL EnumFileCountCB(const char*, void* user);
  static BOOL EnumFileExtractCB(const char* name, void* user);
  int WriteEntry(const char* name, const std::string& utf8Path);

  std::atomic<int> m_refs{1};
  KUVO::IResProvider* m_provider = NULL;
  KUVO::IMessageLoop* m_loop = NULL;  // changed under the posting gate
  bool m_running = false;  // on the starting thread: from ExtractTo to the end report
};
