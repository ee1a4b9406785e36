// The log manager: takes the framework's log records and writes them to standard output and to
// size-limited log files, over spdlog.
//
// Threads: records may be handed over from any thread. The output-file builder is called only on
// the thread that called start() (the owner), and only at safe points: inside start() itself and
// from a task posted to the owner's message loop, never from inside a record hand-over. The name
// of the next file is asked for ahead of time; a file started on another thread, or before the
// owner got round to it, gets the manager's own name "<path>/<name>_<pid>_<index>.log". Only the
// owner thread posts the request (the application and its loops are the owner thread's to use:
// another thread could meet them half destroyed).
// A relative name from the builder is taken relative to the logger path.
//
// Settings: level, fileline, display, enable and limitsize apply at once; name, path, outfile and
// maxfiles apply at the next start().
#pragma once
#include <kuvo4/ILogMgr.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "LogConfig.h"

namespace spdlog {
namespace sinks {
class sink;
}
}  // namespace spdlog

namespace scrivo {

class RollingFileSink;

class LogMgr : public KUVO::TObjRefImpl<KUVO::ILogMgr> {
 public:
  LogMgr();
  ~LogMgr() override;

  BOOL config(const char* pszConfigFile) override;
  BOOL configFromString(const char* pszConfig) override;
  BOOL start() override;
  BOOL stop() override;
  BOOL prePushLog(int level) override;
  BOOL pushLog(int level, const char* tag, const char* msg, const char* file, int line, const char* func,
               void* retAddr) override;
  BOOL isLoggerEnable() const override;
  BOOL enableLogger(BOOL bEnable) override;
  BOOL setLoggerName(const char* pszName) override;
  BOOL setLoggerPath(const char* pszPath) override;
  BOOL setLoggerLevel(int nLevel) override;
  BOOL setLoggerFileLine(BOOL bEnable) override;
  BOOL setLoggerDisplay(BOOL bEnable) override;
  BOOL setLoggerOutFile(BOOL bEnable) override;
  BOOL setLoggerLimitsize(unsigned int limitSize) override;
  void setOutputFileBuilder(KUVO::IOutputFileBuilder* pOutputFileBuilder) override;

  // Native helpers, for the component's owner and tests.
  LogSettings settings() const;
  bool started() const { return m_phase.load() == 2; }
  std::string currentFile() const;  // "" when no file is open
  // Asks the builder for the next file's name when this is the owner thread and none is ready.
  void prepareNextName();

 private:
  bool applySettings(const LogSettings& s);
  std::string nameFor(int index);  // under the sink's lock
  std::string defaultName(const LogSettings& s, int index) const;
  std::string resolve(const LogSettings& s, const std::string& name) const;
  bool callBuilder(KUVO::IOutputFileBuilder* builder, const LogSettings& s, int index, std::string& out);
  void postPrepare();  // owner thread only
  bool isOwnerThread() const;

  mutable std::mutex m_lock;
  LogSettings m_settings;                          // under m_lock
  LogSettings m_running;                           // the settings of the current start, under m_lock
  KUVO::IOutputFileBuilder* m_builder = nullptr;   // counted, under m_lock
  std::shared_ptr<spdlog::sinks::sink> m_console;  // under m_lock
  std::shared_ptr<RollingFileSink> m_file;         // under m_lock
  std::atomic<unsigned long> m_ownerTid{0};
  int m_preparedIndex = -1;  // under m_lock: the file number m_prepared is for
  std::string m_prepared;

  // 0 stopped, 1 starting (the builder may be running), 2 started.
  std::atomic<int> m_phase{0};
  std::atomic<bool> m_enabled{true};
  std::atomic<int> m_level{2};
  std::atomic<bool> m_display{false};
  std::atomic<bool> m_fileline{false};
  std::atomic<bool> m_needPrepare{false};
  std::atomic<bool> m_preparing{false};
};

}  // namespace scrivo
