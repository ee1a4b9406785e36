// A file sink that starts a new file when the current one would pass its size limit. The file
// names come from a name source, asked under the sink's lock (so it must not log or block).
#pragma once
#include <spdlog/details/file_helper.h>
#include <spdlog/sinks/base_sink.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace scrivo {

class RollingFileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // `nameFor(index)` gives the path of file number `index` (0 first).
  using NameSource = std::function<std::string(int index)>;

  RollingFileSink(NameSource nameFor, unsigned int limitSize, int maxFiles);
  ~RollingFileSink() override;

  void set_limit(unsigned int limitSize) { m_limit.store(limitSize); }
  void set_max_files(int maxFiles) { m_maxFiles.store(maxFiles); }

  // Opens file 0; false when it cannot be opened (records are then dropped until a later file
  // opens).
  bool open_first();

  // For inspection: the file now written and the number of the next one.
  std::string current_file();
  int next_index();

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override;
  void flush_() override;

 private:
  bool open_next_locked();

  NameSource m_nameFor;
  std::atomic<unsigned int> m_limit;
  std::atomic<int> m_maxFiles;
  spdlog::details::file_helper m_file;
  bool m_open = false;
  size_t m_size = 0;
  int m_nextIndex = 0;
  std::deque<std::string> m_made;  // files opened by this sink, oldest first
};

}  // namespace scrivo
