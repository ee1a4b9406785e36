/*
 * Keeps proxies handed over until the process exits: a function-local static list calls each
 * proxy's own free function when it is destroyed at exit.
 */
#include "HookProxy.h"

#include <mutex>
#include <utility>

namespace hookproxy {

namespace {

class Kept {
 public:
  ~Kept() {
    for (auto& p : proxies_) p.second(p.first);
  }
  void Add(void* p, void (*free)(void*)) {
    std::lock_guard<std::mutex> g(lock_);
    proxies_.emplace_back(p, free);
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<void*, void (*)(void*)>> proxies_;
};

Kept& KeptProxies() {
  static Kept kept;
  return kept;
}

}  // namespace

void KeepUntilExit(void* proxy, void (*free)(void*)) { KeptProxies().Add(proxy, free); }

}  // namespace hookproxy
