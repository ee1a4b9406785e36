// Small fakes and fixtures shared by the framework tests.
#pragma once
#include <gtest/gtest.h>
#include <kuvo4/kuvo4.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace k4test {

// A counted object that reports when it is freed.
template <class I>
class Counted : public KUVO::TObjRefImpl<I> {
 public:
  explicit Counted(std::atomic<int>* freed = nullptr) : m_freed(freed) {}
  ~Counted() override {
    if (m_freed) ++*m_freed;
  }
  long Count() {
    this->AddRef();
    return this->Release();
  }

 private:
  std::atomic<int>* m_freed;
};

// A temporary folder, removed with its content at the end of the test.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/kuvo4-test-XXXXXX";
    m_path = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::string cmd = "rm -rf '" + m_path + "'";
    int ignored = system(cmd.c_str());
    (void)ignored;
  }
  const std::string& path() const { return m_path; }
  // Writes `content` to <dir>/<rel>, making the folders on the way.
  void Write(const std::string& rel, const std::string& content) const {
    std::string full = m_path + "/" + rel;
    for (size_t pos = full.find('/', m_path.size() + 1); pos != std::string::npos; pos = full.find('/', pos + 1))
      mkdir(full.substr(0, pos).c_str(), 0755);
    FILE* f = fopen(full.c_str(), "wb");
    ASSERT_NE(f, nullptr) << full;
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }

 private:
  std::string m_path;
};

}  // namespace k4test
