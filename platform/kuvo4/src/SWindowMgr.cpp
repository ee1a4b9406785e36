// Window handles (swnd) of the process.
#include "kuvo4/SWindowMgr.h"

#include <mutex>

#include "kuvo4/THandleTable.h"

namespace KUVO {

namespace {

std::mutex& Lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
// Never destroyed: windows of other threads may end after static destructors.
THandleTable<IWindow*>& Windows() {
  static auto* w = new THandleTable<IWindow*>();
  return *w;
}
UINT g_nextSwnd = 0;

}  // namespace

IWindow* SWindowMgr::GetWindow(UINT swnd) {
  if (!swnd) return nullptr;
  std::lock_guard<std::mutex> guard(Lock());
  IWindow* const* wnd = Windows().Find(swnd);
  return wnd ? *wnd : nullptr;
}

UINT SWindowMgr::NewSwnd(IWindow* pWnd) {
  std::lock_guard<std::mutex> guard(Lock());
  // Skips 0 and the tree's insert markers, and handles still in use after a wrap.
  do {
    ++g_nextSwnd;
  } while (g_nextSwnd == 0 || g_nextSwnd == (UINT)-1 || Windows().Find(g_nextSwnd));
  Windows().Put(g_nextSwnd, pWnd);
  return g_nextSwnd;
}

void SWindowMgr::FreeSwnd(UINT swnd) {
  std::lock_guard<std::mutex> guard(Lock());
  Windows().Erase(swnd);
}

}  // namespace KUVO
