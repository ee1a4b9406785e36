// Window handles (swnd) of the process.
//
// A handle's entry is found from the handle's own bits, in blocks that never move: a reader on any
// thread takes no lock. Handles are counted up in runs of 64, each run with its own block of
// entries; a thread takes a run under the lock and hands out its handles without it, publishing
// each entry with plain stores. Giving a handle up takes the lock; the run's block is taken down
// (and kept for a later run) once the thread has moved on from it and all its handles are given up.
#include "kuvo4/SWindowMgr.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "SWindowHandles.h"

namespace KUVO {

namespace {

// The table is held for a few dozen instructions at a time (a run of handles is taken, a handle
// or a batch of them given up): a flag costs far less than a mutex, and a waiter gives up its core
// meanwhile.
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

// A handle's bits: the run (its block) above, the entry in the block below; runs are found from
// the top level by their upper bits, then in a middle level by the rest.
constexpr unsigned kEntryBits = 6;
constexpr unsigned kMiddleBits = 14;
constexpr UINT kRunSize = 1u << kEntryBits;
constexpr UINT kRuns = 1u << (32 - kEntryBits);
constexpr size_t kMiddleSize = size_t(1) << kMiddleBits;
constexpr size_t kTopSize = size_t(1) << (32 - kEntryBits - kMiddleBits);

// A window's entry: the tree and node too when a tree asked for the handle. Written by the thread
// that hands the handle out, before the handle (release); read by any thread, which checks the
// handle again after reading the rest.
struct Entry {
  std::atomic<UINT> handle;  // 0: free
  std::atomic<uint32_t> node;
  std::atomic<IWindow*> window;
  std::atomic<const SWindowTree*> tree;
};

struct Block {
  Entry entries[kRunSize];
  // Under the lock:
  UINT run;
  UINT given;   // handles handed out of the run, known once it is closed
  UINT freed;   // of them given up
  bool closed;  // its thread has moved on
  Block* nextFree;
};

struct Middle {
  std::atomic<Block*> blocks[kMiddleSize];
  size_t live;  // blocks in it, under the lock
  Middle* nextFree;
};

// Zero at start and never destroyed: windows of other threads may end after static destructors.
// Blocks and middles taken down are kept for reuse, never freed, so a reader that still holds one
// reads entries that no longer answer its handle.
std::atomic<Middle*> g_top[kTopSize];
UINT g_nextRun = 0;  // under the lock
Block* g_freeBlocks = nullptr;
Middle* g_freeMiddles = nullptr;

// The thread's run: handles next..end-1 of `block` are its to hand out (first..next-1 it has).
// Plain data in the thread's own storage, read without a guard.
struct Run {
  UINT first;
  UINT next;
  UINT end;
  Block* block;
  bool closerArmed;  // the thread's end closes the run
  bool ended;        // the thread's end has come: each later run is of one handle, closed at once
};
__attribute__((tls_model("initial-exec"))) thread_local Run t_run;

const Entry* EntryOf(UINT swnd) {
  Middle* middle = g_top[swnd >> (kEntryBits + kMiddleBits)].load(std::memory_order_acquire);
  if (!middle) return nullptr;
  Block* block = middle->blocks[(swnd >> kEntryBits) & (kMiddleSize - 1)].load(std::memory_order_acquire);
  return block ? &block->entries[swnd & (kRunSize - 1)] : nullptr;
}

// Reads an entry's fields with `read` while it answers `swnd`; false when it does not.
template <class Read>
bool ReadEntry(UINT swnd, Read&& read) {
  if (!swnd) return false;
  const Entry* e = EntryOf(swnd);
  if (!e || e->handle.load(std::memory_order_acquire) != swnd) return false;
  read(*e);
  // The fields of a later handle in the same place are written only after this one was given
  // up: read after them, the handle tells whether they were still this one's.
  std::atomic_thread_fence(std::memory_order_acquire);
  return e->handle.load(std::memory_order_relaxed) == swnd;
}

// ---- under the lock ----

void TakeDown(Block* block) {
  const UINT run = block->run;
  std::atomic<Middle*>& top = g_top[run >> kMiddleBits];
  Middle* middle = top.load(std::memory_order_relaxed);
  middle->blocks[run & (kMiddleSize - 1)].store(nullptr, std::memory_order_release);
  block->nextFree = g_freeBlocks;
  g_freeBlocks = block;
  if (--middle->live) return;
  top.store(nullptr, std::memory_order_release);
  middle->nextFree = g_freeMiddles;
  g_freeMiddles = middle;
}

void Close(Block* block, UINT given) {
  block->given = given;
  block->closed = true;
  if (block->freed == given) TakeDown(block);
}

void CloseRun(const Run& run) {
  if (run.block && !run.block->closed) Close(run.block, run.next - run.first);
}

Block* BlockOf(UINT swnd) {
  Middle* middle = g_top[swnd >> (kEntryBits + kMiddleBits)].load(std::memory_order_relaxed);
  return middle ? middle->blocks[(swnd >> kEntryBits) & (kMiddleSize - 1)].load(std::memory_order_relaxed) : nullptr;
}

// Gives up `swnd` (not 0) of its run's block.
inline void FreeIn(Block* block, UINT swnd) {
  Entry& e = block->entries[swnd & (kRunSize - 1)];
  if (e.handle.load(std::memory_order_acquire) != swnd) return;  // given up already, or never given
  e.handle.store(0, std::memory_order_relaxed);
  block->freed++;
  if (block->closed && block->freed == block->given) TakeDown(block);
}

Middle* NewMiddle() {
  Middle* middle = g_freeMiddles;
  if (middle)
    g_freeMiddles = middle->nextFree;
  else
    middle = new Middle();  // all blocks null
  middle->live = 0;
  return middle;
}

Block* NewBlock(UINT run) {
  Block* block = g_freeBlocks;
  if (block)
    g_freeBlocks = block->nextFree;  // every handle of its last run given up: entries all free
  else
    block = new Block();
  block->run = run;
  block->given = block->freed = 0;
  block->closed = false;
  return block;
}

// Closes the thread's run when the thread ends.
struct RunCloser {
  ~RunCloser() {
    Run& run = t_run;
    std::lock_guard<HandleLock> guard(g_lock);
    CloseRun(run);
    run.first = run.next = run.end = 0;
    run.block = nullptr;
    run.ended = true;
  }
};

// Closes the thread's run, if any, and gives it the next run whose block is free (after the
// handles wrapped, a run some of whose handles are still in use is passed over).
__attribute__((noinline)) void TakeRun(Run& run) {
  if (!run.closerArmed && !run.ended) {
    static thread_local RunCloser closer;
    (void)closer;
    run.closerArmed = true;
  }
  std::lock_guard<HandleLock> guard(g_lock);
  CloseRun(run);
  for (;;) {
    const UINT r = g_nextRun;
    g_nextRun = (r + 1) & (kRuns - 1);
    std::atomic<Middle*>& top = g_top[r >> kMiddleBits];
    Middle* middle = top.load(std::memory_order_relaxed);
    if (!middle) {
      middle = NewMiddle();
      top.store(middle, std::memory_order_release);
    }
    std::atomic<Block*>& place = middle->blocks[r & (kMiddleSize - 1)];
    if (place.load(std::memory_order_relaxed)) continue;
    Block* block = NewBlock(r);
    place.store(block, std::memory_order_release);
    middle->live++;
    // Never 0 (no window) nor (UINT)-1 (the tree's insert marker).
    run.first = r == 0 ? 1 : r << kEntryBits;
    run.end = r == kRuns - 1 ? (UINT)-1 : (r + 1) << kEntryBits;
    run.next = run.first;
    run.block = block;
    if (run.ended) {
      run.end = run.first + 1;
      Close(block, 1);
    }
    break;
  }
  // What was given up in the block's earlier runs comes before the entries this thread writes.
  std::atomic_thread_fence(std::memory_order_release);
}

// A new handle for `window` at `node` of `tree`, from the thread's run.
inline UINT TakeTreeHandle(IWindow* window, const SWindowTree* tree, uint32_t node) {
  Run& run = t_run;
  if (__builtin_expect(run.next == run.end, 0)) TakeRun(run);
  const UINT swnd = run.next++;
  Entry& e = run.block->entries[swnd & (kRunSize - 1)];
  e.window.store(window, std::memory_order_relaxed);
  e.tree.store(tree, std::memory_order_relaxed);
  e.node.store(node, std::memory_order_relaxed);
  e.handle.store(swnd, std::memory_order_release);
  return swnd;
}

}  // namespace

IWindow* SWindowMgr::GetWindow(UINT swnd) {
  IWindow* window = nullptr;
  return ReadEntry(swnd, [&](const Entry& e) { window = e.window.load(std::memory_order_relaxed); }) ? window
                                                                                                      : nullptr;
}

UINT SWindowMgr::NewSwnd(IWindow* pWnd) { return internal::NewTreeHandle(pWnd, nullptr, 0); }

void SWindowMgr::FreeSwnd(UINT swnd) {
  if (!swnd) return;
  std::lock_guard<HandleLock> guard(g_lock);
  if (Block* block = BlockOf(swnd)) FreeIn(block, swnd);
}

namespace internal {

UINT NewTreeHandle(IWindow* window, const SWindowTree* tree, uint32_t node) {
  return TakeTreeHandle(window, tree, node);
}

uint32_t GiveTreeHandle(IWindow* window, const SWindowTree* tree, uint32_t node, UINT* nodeSwnd, UINT* out) {
  const UINT swnd = TakeTreeHandle(window, tree, node);
  *nodeSwnd = swnd;
  *out = swnd;
  return node;
}

bool TreeNodeOf(UINT swnd, const SWindowTree* tree, uint32_t* node) {
  const SWindowTree* owner = nullptr;
  uint32_t at = 0;
  if (!ReadEntry(swnd, [&](const Entry& e) {
        owner = e.tree.load(std::memory_order_relaxed);
        at = e.node.load(std::memory_order_relaxed);
      }))
    return false;
  if (owner != tree) return false;
  *node = at;
  return true;
}

void FreeTreeHandles(const UINT* swnds, size_t count) {
  std::lock_guard<HandleLock> guard(g_lock);
  // A layout's windows end in the order they were made: mostly one run after another. A block
  // taken down meanwhile answers no more handles, and stays unused while the lock is held.
  Block* block = nullptr;
  UINT run = kRuns;  // none
  for (size_t i = 0; i < count; i++) {
    const UINT swnd = swnds[i];
    if (!swnd) continue;
    if (swnd >> kEntryBits != run) {
      run = swnd >> kEntryBits;
      block = BlockOf(swnd);
    }
    if (block) FreeIn(block, swnd);
  }
}

}  // namespace internal

}  // namespace KUVO
