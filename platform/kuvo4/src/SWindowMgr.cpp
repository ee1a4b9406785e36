// Window handles (swnd) of the process.
#include "kuvo4/SWindowMgr.h"

#include <mutex>
#include <unordered_map>

namespace KUVO {

namespace {

std::mutex& Lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
// Never destroyed: windows of other threads may end after static destructors.
std::unordered_map<UINT, IWindow*>& Windows() {
  static auto* w = new std::unordered_map<UINT, IWindow*>();
  return *w;
}
UINT g_nextSwnd = 0;

}  // namespace

IWindow* SWindowMgr::GetWindow(UINT swnd) {
  if (!swnd) return nullptr;
  std::lock_guard<std::mutex> guard(Lock());
  auto it = Windows().find(swnd);
  return it == Windows().end() ? nullptr : it->second;
}

UINT SWindowMgr::NewSwnd(IWindow* pWnd) {
  std::lock_guard<std::mutex> guard(Lock());
  // Skips 0 and the tree's insert markers, and handles still in use after a wrap.
  do {
    ++g_nextSwnd;
  } while (g_nextSwnd == 0 || g_nextSwnd == (UINT)-1 || Windows().count(g_nextSwnd));
  Windows()[g_nextSwnd] = pWnd;
  return g_nextSwnd;
}

void SWindowMgr::FreeSwnd(UINT swnd) {
  std::lock_guard<std::mutex> guard(Lock());
  Windows().erase(swnd);
}

}  // namespace KUVO
