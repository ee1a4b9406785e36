// Window handles (swnd) of the process.
#include "kuvo4/SWindowMgr.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "SWindowHandles.h"
#include "kuvo4/THandleTable.h"

namespace KUVO {

namespace {

// The table is held for a few dozen instructions at a time (a layout takes and gives back a handle
// per window): a flag costs far less than a mutex, and a waiter gives up its core meanwhile.
class HandleLock {
 public:
  void lock() {
    while (m_held.exchange(true, std::memory_order_acquire))
      while (m_held.load(std::memory_order_relaxed)) std::this_thread::yield();
  }
  void unlock() { m_held.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> m_held{false};
};
HandleLock g_lock;  // constant-initialized: usable by windows that end after static destructors

HandleLock& Lock() { return g_lock; }
// Made with the first handle and never destroyed: windows of other threads may end after static
// destructors. Read and made under the lock.
// A window's entry: the tree and node too when a tree asked for the handle.
struct HandleEntry {
  IWindow* window = nullptr;
  const SWindowTree* tree = nullptr;
  uint32_t node = 0;
};
THandleTable<HandleEntry>* g_windows = nullptr;
UINT g_nextSwnd = 0;

}  // namespace

IWindow* SWindowMgr::GetWindow(UINT swnd) {
  if (!swnd) return nullptr;
  std::lock_guard<HandleLock> guard(Lock());
  const HandleEntry* entry = g_windows ? g_windows->Find(swnd) : nullptr;
  return entry ? entry->window : nullptr;
}

UINT SWindowMgr::NewSwnd(IWindow* pWnd) { return internal::NewTreeHandle(pWnd, nullptr, 0); }

void SWindowMgr::FreeSwnd(UINT swnd) {
  std::lock_guard<HandleLock> guard(Lock());
  if (g_windows) g_windows->Erase(swnd);
}

namespace internal {

UINT NewTreeHandle(IWindow* window, const SWindowTree* tree, uint32_t node) {
  HandleEntry entry;
  entry.window = window;
  entry.tree = tree;
  entry.node = node;
  std::lock_guard<HandleLock> guard(Lock());
  // Skips 0 and the tree's insert markers, and handles still in use after a wrap.
  if (!g_windows) g_windows = new THandleTable<HandleEntry>();
  THandleTable<HandleEntry>& windows = *g_windows;
  do {
    ++g_nextSwnd;
  } while (g_nextSwnd == (UINT)-1 || !windows.Add(g_nextSwnd, entry));
  return g_nextSwnd;
}

bool TreeNodeOf(UINT swnd, const SWindowTree* tree, uint32_t* node) {
  if (!swnd) return false;
  std::lock_guard<HandleLock> guard(Lock());
  const HandleEntry* entry = g_windows ? g_windows->Find(swnd) : nullptr;
  if (!entry || entry->tree != tree) return false;
  *node = entry->node;
  return true;
}

void FreeTreeHandles(const UINT* swnds, size_t count) {
  std::lock_guard<HandleLock> guard(Lock());
  if (!g_windows) return;
  for (size_t i = 0; i < count; i++) g_windows->Erase(swnds[i]);
}

}  // namespace internal

}  // namespace KUVO
