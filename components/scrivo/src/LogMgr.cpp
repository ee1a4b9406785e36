/*
 * Runs a logger over spdlog sinks: a console sink and a rolling file sink whose names come from an
 * optional builder object or a default "name_pid_index.log" form. m_phase goes from 0 (stopped) to
 * 1 (starting) to 2 (running) in start and back to 0 in stop, and records are written only in
 * phase 2. Settings live under m_lock, with per-record flags mirrored into atomics; start copies
 * them into m_running, which names files until the next start. The builder is called only on the
 * thread that started the logger: the next file's name is made ahead of time there, often through
 * a task posted to that thread's message loop, and the sink collects it through nameFor.
 */
#include "LogMgr.h"

#include <kuvo4/SApplication.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "RollingFileSink.h"

namespace scrivo {

namespace {

// Date, time with milliseconds, then the text; pushLog puts the level letter and thread id into
// the text itself.
const char kPattern[] = "%Y-%m-%d %H:%M:%S.%e %v";

// Clamps to 0..5 so any int maps to a spdlog level, verbose to trace and fatal to critical.
spdlog::level::level_enum ToSpd(int level) {
  static const spdlog::level::level_enum kMap[] = {spdlog::level::trace, spdlog::level::debug, spdlog::level::info,
                                                   spdlog::level::warn,  spdlog::level::err,   spdlog::level::critical};
  if (level < 0) level = 0;
  if (level > 5) level = 5;
  return kMap[level];
}

char LevelLetter(int level) {
  static const char kLetters[] = "VDIWEF";
  if (level < 0) level = 0;
  if (level > 5) level = 5;
  return kLetters[level];
}

// Only '/' counts as a separator.
const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// Appends to `out`; a read error fails even after partial data.
bool ReadWholeFile(const char* path, std::string& out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Asks the manager, on its owner's message loop, for the next file's name. Holds a reference on
// the manager while queued.
class PrepareTask : public KUVO::TObjRefImpl<KUVO::IRunnable> {
 public:
  // Each task object holds its own reference, taken here and released in the destructor, and clone
  // makes a copy with its own reference, so the manager outlives every queued copy.
  explicit PrepareTask(LogMgr* mgr) : m_mgr(mgr) { m_mgr->AddRef(); }
  ~PrepareTask() override { m_mgr->Release(); }
  KUVO::IRunnable* clone() const override { return new PrepareTask(m_mgr); }
  void run() override { m_mgr->prepareNextName(); }
  void* getObject() override { return m_mgr; }
  const char* getClassInfo() const override { return "scrivo.PrepareTask"; }

 private:
  LogMgr* m_mgr;
};

}  // namespace

LogMgr::LogMgr() {}

// Also releases the reference taken in setOutputFileBuilder.
LogMgr::~LogMgr() {
  stop();
  if (m_builder) m_builder->Release();
}

LogSettings LogMgr::settings() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_settings;
}

// The sink pointer is copied under the lock and queried outside it.
std::string LogMgr::currentFile() const {
  std::shared_ptr<RollingFileSink> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    file = m_file;
  }
  return file ? file->current_file() : std::string();
}

// Only limitsize reaches an open file; name, path, outfile and maxfiles take effect at the next
// start. Always returns true.
bool LogMgr::applySettings(const LogSettings& s) {
  std::shared_ptr<RollingFileSink> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_settings = s;
    file = m_file;
  }
  m_level.store(s.level);
  m_enabled.store(s.enable);
  m_display.store(s.display);
  m_fileline.store(s.fileline);
  if (file) file->set_limit(s.limitsize);
  return true;
}

BOOL LogMgr::config(const char* pszConfigFile) {
  if (!pszConfigFile) return FALSE;
  std::string text;
  if (!ReadWholeFile(pszConfigFile, text)) return FALSE;
  return configFromString(text.c_str());
}

// Starts from the current settings, so keys missing from the text keep their values; a parse
// failure applies nothing.
BOOL LogMgr::configFromString(const char* pszConfig) {
  if (!pszConfig) return FALSE;
  LogSettings s = settings();
  if (!ParseLogConfig(pszConfig, s)) return FALSE;
  return applySettings(s) ? TRUE : FALSE;
}

// For example name "kuvo", process 4242, index 3 gives "kuvo_4242_3.log", joined onto the path.
std::string LogMgr::defaultName(const LogSettings& s, int index) const {
  return resolve(s, s.name + "_" + std::to_string((unsigned long)getpid()) + "_" + std::to_string(index) + ".log");
}

std::string LogMgr::resolve(const LogSettings& s, const std::string& name) const {
  // An empty path or an absolute name leaves the name as it is.
  if (s.path.empty() || name[0] == '/') return name;
  std::string out = s.path;
  if (out.back() != '/') out += '/';
  return out + name;
}

bool LogMgr::callBuilder(KUVO::IOutputFileBuilder* builder, const LogSettings& s, int index, std::string& out) {
  char buf[1024];
  buf[0] = 0;
  if (!builder->buildOutputFile(buf, (int)sizeof(buf), s.name.c_str(), (unsigned long)getpid(), index)) return false;
  // Forces a terminator in case the builder filled the buffer; an empty name counts as failure, so
  // the default is used.
  buf[sizeof(buf) - 1] = 0;
  if (!buf[0]) return false;
  out = resolve(s, buf);
  return true;
}

// Called by the sink for each file it opens: the prepared name is taken only when made for this
// exact index, otherwise the default is used; either way another name is now needed.
std::string LogMgr::nameFor(int index) {
  std::lock_guard<std::mutex> guard(m_lock);
  std::string name;
  if (m_preparedIndex == index) {
    name.swap(m_prepared);
    m_preparedIndex = -1;
  } else {
    name = defaultName(m_running, index);
  }
  m_needPrepare.store(true);
  return name;
}

void LogMgr::prepareNextName() {
  if (m_phase.load() != 2) return;
  // The builder may log, and the record may come back here.
  if (m_preparing.exchange(true)) return;
  KUVO::IOutputFileBuilder* builder = nullptr;
  std::shared_ptr<RollingFileSink> file;
  LogSettings s;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The builder is used only on the owner thread, and the reference taken here keeps it alive if
    // setOutputFileBuilder replaces it during the call.
    if (GetCurrentThreadId() == m_ownerTid.load() && m_file && m_builder) {
      builder = m_builder;
      builder->AddRef();
      file = m_file;
      s = m_running;
    }
  }
  if (builder) {
    // Cleared before the builder runs, so a need raised while it runs survives.
    m_needPrepare.store(false);
    int index = file->next_index();
    bool ready;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      // Skips the builder when a name for that index is already waiting.
      ready = m_preparedIndex == index;
    }
    std::string name;
    if (!ready && callBuilder(builder, s, index, name)) {
      std::lock_guard<std::mutex> guard(m_lock);
      // Kept only if the same sink is still installed; after a stop or restart the name is
      // dropped.
      if (m_file == file) {
        m_preparedIndex = index;
        m_prepared = name;
      }
    }
    builder->Release();
  }
  m_preparing.store(false);
}

// Without a builder nothing needs preparing, since default names are made on demand; without an
// application or loop, no task is posted.
void LogMgr::postPrepare() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_builder) return;
  }
  KUVO::SApplication* app = KUVO::SApplication::getSingletonPtr();
  KUVO::IMessageLoop* loop = app ? app->GetMsgLoop(GetCurrentThreadId()) : nullptr;
  if (!loop) return;
  PrepareTask task(this);
  loop->PostTask(&task);
}

BOOL LogMgr::start() {
  int expected = 0;
  // Already running returns TRUE; a start in progress returns FALSE.
  if (!m_phase.compare_exchange_strong(expected, 1)) return expected == 2 ? TRUE : FALSE;
  LogSettings s;
  KUVO::IOutputFileBuilder* builder = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    s = m_settings;
    m_running = s;
    // The starting thread becomes the owner, the only thread that calls the builder.
    m_ownerTid = GetCurrentThreadId();
    m_preparedIndex = -1;
    m_prepared.clear();
    builder = m_builder;
    if (builder) builder->AddRef();
  }
  std::shared_ptr<RollingFileSink> file;
  if (s.outfile) {
    // We are on the owner thread: the first file is named by the builder right away.
    std::string first;
    // The first file gets the builder's name right away; if naming fails, nameFor falls back to
    // the default.
    bool named = builder && callBuilder(builder, s, 0, first);
    {
      std::lock_guard<std::mutex> guard(m_lock);
      if (named) {
        m_preparedIndex = 0;
        m_prepared = first;
      }
    }
    file = std::make_shared<RollingFileSink>([this](int index) { return nameFor(index); }, s.limitsize, s.maxfiles);
    file->set_pattern(kPattern);
    // A file that cannot be opened fails the whole start and returns the phase to 0.
    if (!file->open_first()) file.reset();
  }
  if (builder) builder->Release();
  if (s.outfile && !file) {
    m_phase.store(0);
    return FALSE;
  }
  // Made even with display off, since display can be switched on while running.
  auto console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  console->set_pattern(kPattern);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_console = console;
    m_file = file;
  }
  m_level.store(s.level);
  m_enabled.store(s.enable);
  m_display.store(s.display);
  m_fileline.store(s.fileline);
  // Published after sinks and flags are in place; the call below then prepares the name of file 1.
  m_phase.store(2);
  prepareNextName();
  return TRUE;
}

BOOL LogMgr::stop() {
  int expected = 2;
  // Only a running logger stops; stopped or starting gives FALSE.
  if (!m_phase.compare_exchange_strong(expected, 0)) return FALSE;
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<RollingFileSink> file;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    console.swap(m_console);
    file.swap(m_file);
    // A prepared name is discarded so a later start never reuses it.
    m_preparedIndex = -1;
    m_prepared.clear();
  }
  // The file closes here, or when a record being written on another thread is done.
  if (file) file->flush();
  return TRUE;
}

BOOL LogMgr::prePushLog(int level) {
  // Lock-free check, so callers can skip formatting records that would be dropped.
  return m_phase.load() == 2 && m_enabled.load() && level >= m_level.load() ? TRUE : FALSE;
}

BOOL LogMgr::pushLog(int level, const char* tag, const char* msg, const char* file, int line, const char* func,
                     void* /*retAddr*/) {
  if (!prePushLog(level)) return FALSE;
  std::shared_ptr<spdlog::sinks::sink> console;
  std::shared_ptr<RollingFileSink> out;
  std::string loggerName;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_display.load()) console = m_console;
    out = m_file;
    loggerName = m_running.name;
  }
  // With display and file output both off, the record is accepted but written nowhere.
  if (!console && !out) return TRUE;
  std::string text;
  // Record text: level letter, thread id, optional "[tag]", message and optional "(file:line
  // func)", for example "W 1234 [net] timeout (conn.cpp:88 Open)".
  text += LevelLetter(level);
  text += ' ';
  text += std::to_string((unsigned long)GetCurrentThreadId());
  if (tag && *tag) {
    text += " [";
    text += tag;
    text += ']';
  }
  text += ' ';
  if (msg) text += msg;
  if (m_fileline.load() && file && *file) {
    text += " (";
    text += BaseName(file);
    text += ':';
    text += std::to_string(line);
    if (func && *func) {
      text += ' ';
      text += func;
    }
    text += ')';
  }
  spdlog::details::log_msg record(spdlog::string_view_t(loggerName), ToSpd(level), spdlog::string_view_t(text));
  try {
    if (console) console->log(record);
    if (out) out->log(record);
  } catch (const std::exception&) {
    // A full disk or a closed stream loses this record, never the caller.
  }
  // After a record, possibly one that opened a new file, the owner thread posts one prepare task
  // per need; other threads leave the flag for the owner's next record.
  if (isOwnerThread() && m_needPrepare.exchange(false)) postPrepare();
  return TRUE;
}

BOOL LogMgr::isLoggerEnable() const { return m_enabled.load() ? TRUE : FALSE; }

BOOL LogMgr::enableLogger(BOOL bEnable) {
  // Each setter copies the current settings, changes one field and applies the copy through
  // applySettings.
  LogSettings s = settings();
  s.enable = bEnable != FALSE;
  return applySettings(s);
}

BOOL LogMgr::setLoggerName(const char* pszName) {
  // An empty name is refused, as in ParseLogConfig.
  if (!pszName || !*pszName) return FALSE;
  LogSettings s = settings();
  s.name = pszName;
  return applySettings(s);
}

BOOL LogMgr::setLoggerPath(const char* pszPath) {
  if (!pszPath) return FALSE;
  LogSettings s = settings();
  s.path = pszPath;
  return applySettings(s);
}

BOOL LogMgr::setLoggerLevel(int nLevel) {
  // Levels outside 0..5 are refused.
  if (nLevel < 0 || nLevel > 5) return FALSE;
  LogSettings s = settings();
  s.level = nLevel;
  return applySettings(s);
}

BOOL LogMgr::setLoggerFileLine(BOOL bEnable) {
  LogSettings s = settings();
  s.fileline = bEnable != FALSE;
  return applySettings(s);
}

BOOL LogMgr::setLoggerDisplay(BOOL bEnable) {
  LogSettings s = settings();
  s.display = bEnable != FALSE;
  return applySettings(s);
}

BOOL LogMgr::setLoggerOutFile(BOOL bEnable) {
  LogSettings s = settings();
  s.outfile = bEnable != FALSE;
  return applySettings(s);
}

BOOL LogMgr::setLoggerLimitsize(unsigned int limitSize) {
  LogSettings s = settings();
  s.limitsize = limitSize;
  return applySettings(s);
}

void LogMgr::setOutputFileBuilder(KUVO::IOutputFileBuilder* pOutputFileBuilder) {
  // The new builder's reference is taken before the old one is released, so passing the current
  // builder again is harmless.
  if (pOutputFileBuilder) pOutputFileBuilder->AddRef();
  KUVO::IOutputFileBuilder* old;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    old = m_builder;
    m_builder = pOutputFileBuilder;
    // A name made by the old builder is not used for the new one's files.
    m_preparedIndex = -1;
    m_prepared.clear();
  }
  if (old) old->Release();
  // While running, the new builder's name is prepared at once on the owner thread; elsewhere the
  // flag waits for the owner's next record.
  if (m_phase.load() == 2) {
    m_needPrepare.store(true);
    if (isOwnerThread() && m_needPrepare.exchange(false)) postPrepare();
  }
}

// m_ownerTid is set by start.
bool LogMgr::isOwnerThread() const { return GetCurrentThreadId() == m_ownerTid.load(); }

}  // namespace scrivo
