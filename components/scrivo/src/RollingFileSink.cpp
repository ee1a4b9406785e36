#include "RollingFileSink.h"

#include <cstdio>

namespace scrivo {

RollingFileSink::RollingFileSink(NameSource nameFor, unsigned int limitSize, int maxFiles)
    : m_nameFor(std::move(nameFor)), m_limit(limitSize), m_maxFiles(maxFiles) {}

RollingFileSink::~RollingFileSink() {
  std::lock_guard<std::mutex> guard(mutex_);
  m_file.close();
}

bool RollingFileSink::open_first() {
  std::lock_guard<std::mutex> guard(mutex_);
  return open_next_locked();
}

std::string RollingFileSink::current_file() {
  std::lock_guard<std::mutex> guard(mutex_);
  return m_open ? m_file.filename() : std::string();
}

int RollingFileSink::next_index() {
  std::lock_guard<std::mutex> guard(mutex_);
  return m_nextIndex;
}

bool RollingFileSink::open_next_locked() {
  m_file.close();
  m_open = false;
  m_size = 0;
  std::string name = m_nameFor(m_nextIndex++);
  try {
    // Appends: a name that already exists (another run, or a builder that repeats itself) keeps
    // what was written there before.
    m_file.open(name, false);
    m_size = m_file.size();
    m_open = true;
  } catch (const spdlog::spdlog_ex&) {
    --m_nextIndex;  // the same number is tried again with the next record
    return false;
  }
  // A repeated name is one file, kept once in the list.
  if (m_made.empty() || m_made.back() != name) m_made.push_back(name);
  int keep = m_maxFiles.load();
  while (keep > 0 && (int)m_made.size() > keep) {
    std::remove(m_made.front().c_str());
    m_made.pop_front();
  }
  return true;
}

void RollingFileSink::sink_it_(const spdlog::details::log_msg& msg) {
  spdlog::memory_buf_t formatted;
  formatter_->format(msg, formatted);
  unsigned int limit = m_limit.load();
  // A file that already holds something moves on before it would pass the limit; a record
  // longer than the limit still goes whole into a file of its own.
  if (!m_open || (limit && m_size > 0 && m_size + formatted.size() > limit)) {
    if (!open_next_locked()) return;
  }
  m_file.write(formatted);
  m_file.flush();
  m_size += formatted.size();
}

void RollingFileSink::flush_() {
  if (m_open) m_file.flush();
}

}  // namespace scrivo
