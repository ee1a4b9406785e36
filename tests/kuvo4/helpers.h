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

#include "temp_dir.h"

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

using testsupport::TempDir;

}  // namespace k4test
