// Waiting for an event another thread or process brings about. A test waits for the event it
// expects, never for a time in which it "should" have happened: the limit is one that only a hang
// reaches, however slow a sanitizer build or a loaded machine makes the run.
#pragma once
#include <chrono>
#include <thread>

namespace testsupport {

constexpr std::chrono::seconds kHangLimit{60};

// Checks `done` until it holds (true) or `limit` has gone (false), sleeping a little in between.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds limit = kHangLimit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace testsupport
