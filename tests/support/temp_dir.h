// A temporary folder for a test: made fresh under the system's temporary folder ($TMPDIR, else
// /tmp) and removed with everything in it when the object goes. Failures throw, so a test that
// cannot get its folder fails at once.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "kuvo-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
    path_ = buf.data();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of `rel` inside the folder.
  std::string File(const std::string& rel) const { return path_ + "/" + rel; }
  // Writes `content` to <folder>/<rel>, making the folders on the way.
  void Write(const std::string& rel, const std::string& content) const {
    std::filesystem::path file = File(rel);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
  }

 private:
  std::string path_;
};

}  // namespace testsupport
