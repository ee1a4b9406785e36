/*
 * Collects a log record through chained operator<< calls and emits it when the SLog is destroyed.
 * Emission tries, in order, a process-wide callback, then the application's log manager, then a
 * single line on standard error. Wide text of every kind is converted to UTF-8 before it joins the
 * message.
 */
#include "kuvo4/SLog.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "internal.h"
#include "kuvo4/SApplication.h"

namespace KUVO {

// Atomic, so any thread may set or read it while others log; nullptr means no callback.
static std::atomic<LogCallback> s_logCallback{nullptr};

SLog::SLog(const char* tag, int level, const char* file, const char* func, int line, void* retAddr)
    : m_tag(tag ? tag : ""),
      m_level(level),
      m_file(file ? file : ""),
      m_func(func ? func : ""),
      m_line(line),
      m_retAddr(retAddr) {}

SLog::~SLog() {
  LogCallback cb = s_logCallback.load();
  if (cb) {
    cb(m_tag.c_str(), m_msg.c_str(), m_level, m_file, m_line, m_func, m_retAddr);
    return;
  }
  // A counted reference, so a concurrent SetLogManager cannot free the manager under us.
  if (ILogMgr* logMgr = internal::RefAppLogManager()) {
    // A level the manager turns down, like a missing manager, falls through to standard error.
    BOOL accepted = logMgr->prePushLog(m_level);
    if (accepted) logMgr->pushLog(m_level, m_tag.c_str(), m_msg.c_str(), m_file, m_line, m_func, m_retAddr);
    logMgr->Release();
    if (accepted) return;
  }
  // One write per record, so lines of several threads never interleave.
  std::string line;
  // Example: tag "ui", level 3 and message "hi" give "ui[3] hi" and a newline; the 16 extra bytes
  // cover the brackets, the level's digits, the space and the newline.
  line.reserve(m_tag.size() + m_msg.size() + 16);
  line += m_tag;
  line += '[';
  line += std::to_string(m_level);
  line += "] ";
  line += m_msg;
  line += '\n';
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

SLog& SLog::operator<<(const char* text) {
  // A null pointer adds nothing.
  if (text) m_msg += text;
  return *this;
}

SLog& SLog::operator<<(const wchar_t* text) {
  if (text) internal::AppendUtf8(m_msg, text, wcslen(text));
  return *this;
}

SLog& SLog::operator<<(const SStringA& text) {
  // Appended by length, so bytes after an embedded NUL are kept.
  m_msg.append(text.c_str(), text.GetLength());
  return *this;
}

SLog& SLog::operator<<(const SStringW& text) {
  internal::AppendUtf8(m_msg, text.c_str(), text.GetLength());
  return *this;
}

SLog& SLog::operator<<(const std::string& text) {
  m_msg += text;
  return *this;
}

SLog& SLog::operator<<(char ch) {
  m_msg += ch;
  return *this;
}

SLog& SLog::operator<<(wchar_t ch) {
  internal::AppendUtf8(m_msg, &ch, 1);
  return *this;
}

SLog& SLog::operator<<(bool value) {
  m_msg += value ? "true" : "false";
  return *this;
}

SLog& SLog::operator<<(int value) {
  m_msg += std::to_string(value);
  return *this;
}

SLog& SLog::operator<<(unsigned int value) {
  m_msg += std::to_string(value);
  return *this;
}

SLog& SLog::operator<<(long value) {
  m_msg += std::to_string(value);
  return *this;
}

SLog& SLog::operator<<(unsigned long value) {
  m_msg += std::to_string(value);
  return *this;
}

SLog& SLog::operator<<(long long value) {
  m_msg += std::to_string(value);
  return *this;
}

SLog& SLog::operator<<(unsigned long long value) {
  m_msg += std::to_string(value);
  return *this;
}

SLog& SLog::operator<<(double value) {
  char buf[64];
  // %g keeps six significant digits: 3.14159265 becomes 3.14159.
  snprintf(buf, sizeof(buf), "%g", value);
  m_msg += buf;
  return *this;
}

SLog& SLog::operator<<(const void* ptr) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%p", ptr);
  m_msg += buf;
  return *this;
}

void SLog::setLogCallback(LogCallback cb) { s_logCallback.store(cb); }

LogCallback SLog::getLogCallback() { return s_logCallback.load(); }

}  // namespace KUVO
