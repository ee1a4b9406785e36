// The addresses that went out to script as numbers, by the kind they went out as.
#include "qjsaddrkinds.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

namespace qjsbind {

namespace {

std::mutex g_mutex;
std::map<std::string, std::set<const void*>>& Kinds() {
  static std::map<std::string, std::set<const void*>> kinds;
  return kinds;
}

}  // namespace

void RememberAddressAs(const char* kind, const void* p) {
  if (!kind || !p) return;
  std::lock_guard<std::mutex> lock(g_mutex);
  Kinds()[kind].insert(p);
}

bool IsAddressOf(const char* kind, const void* p) {
  if (!kind || !p) return false;
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = Kinds().find(kind);
  return it != Kinds().end() && it->second.count(p) != 0;
}

void ForgetAddress(const void* p) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& kind : Kinds()) kind.second.erase(p);
}

}  // namespace qjsbind
