// Framework log records. A record collects its message and is written when it is destroyed:
// to the installed callback when there is one, else to the application's log manager when it
// accepts the level, else to standard error as one line "<tag>[<level>] <message>".
#pragma once
#include <string>

#include "kuvo4_def.h"

namespace KUVO {

typedef void (*LogCallback)(const char* tag, const char* msg, int level, const char* file, int line, const char* func,
                            void* retAddr);

class KUVO_EXPORT SLog {
 public:
  SLog(const char* tag, int level, const char* file, const char* func, int line, void* retAddr);
  ~SLog();
  SLog(const SLog&) = delete;
  SLog& operator=(const SLog&) = delete;

  SLog& stream() { return *this; }

  SLog& operator<<(const char* text);     // UTF-8
  SLog& operator<<(const wchar_t* text);  // UTF-32, written as UTF-8
  SLog& operator<<(const SStringA& text);
  SLog& operator<<(const SStringW& text);
  SLog& operator<<(const std::string& text);
  SLog& operator<<(char ch);
  SLog& operator<<(wchar_t ch);
  SLog& operator<<(bool value);
  SLog& operator<<(int value);
  SLog& operator<<(unsigned int value);
  SLog& operator<<(long value);
  SLog& operator<<(unsigned long value);
  SLog& operator<<(long long value);
  SLog& operator<<(unsigned long long value);
  SLog& operator<<(double value);
  SLog& operator<<(const void* ptr);

  const std::string& message() const { return m_msg; }

  // Every later record goes to `cb` (NULL restores the default routing). Safe from any thread.
  static void setLogCallback(LogCallback cb);
  static LogCallback getLogCallback();

 private:
  std::string m_tag;
  int m_level;
  const char* m_file;
  const char* m_func;
  int m_line;
  void* m_retAddr;
  std::string m_msg;
};

}  // namespace KUVO

// A record from the calling place: SLOG("tag", KUVO::LOG_LEVEL_INFO) << "text " << 3;
#define SLOG(tag, level) \
  KUVO::SLog((tag), (level), __FILE__, __PRETTY_FUNCTION__, __LINE__, __builtin_return_address(0)).stream()
#define SLOGD(tag) SLOG(tag, KUVO::LOG_LEVEL_DEBUG)
#define SLOGI(tag) SLOG(tag, KUVO::LOG_LEVEL_INFO)
#define SLOGW(tag) SLOG(tag, KUVO::LOG_LEVEL_WARN)
#define SLOGE(tag) SLOG(tag, KUVO::LOG_LEVEL_ERROR)
