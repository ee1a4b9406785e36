// Window handles (swnd) of the process.
#include "kuvo4/SWindowMgr.h"

#include <mutex>
#include <vector>

namespace KUVO {

namespace {

// Handles and their windows in one open-addressed table, so that a window costs no allocation of
// its own. Handles are never 0 (an empty slot) nor (UINT)-1 (a slot given up).
class HandleTable {
 public:
  IWindow* Find(UINT swnd) const {
    const Slot* s = Lookup(swnd);
    return s ? s->wnd : nullptr;
  }
  bool Contains(UINT swnd) const { return Lookup(swnd) != nullptr; }
  void Put(UINT swnd, IWindow* wnd) {
    if ((m_used + 1) * 4 > m_slots.size() * 3) Rehash();
    size_t mask = m_slots.size() - 1;
    for (size_t i = Home(swnd);; i = (i + 1) & mask) {
      Slot& s = m_slots[i];
      if (s.swnd == swnd) {
        s.wnd = wnd;
        return;
      }
      if (s.swnd == kEmpty) {
        s = Slot{swnd, wnd};
        m_used++;
        m_live++;
        return;
      }
    }
  }
  void Erase(UINT swnd) {
    if (Slot* s = const_cast<Slot*>(Lookup(swnd))) {
      s->swnd = kGone;
      s->wnd = nullptr;
      m_live--;
    }
  }

 private:
  struct Slot {
    UINT swnd;
    IWindow* wnd;
  };
  static constexpr UINT kEmpty = 0, kGone = (UINT)-1;

  size_t Home(UINT swnd) const { return (size_t)(swnd * 2654435769u) & (m_slots.size() - 1); }
  const Slot* Lookup(UINT swnd) const {
    if (m_slots.empty() || swnd == kEmpty || swnd == kGone) return nullptr;
    size_t mask = m_slots.size() - 1;
    for (size_t i = Home(swnd);; i = (i + 1) & mask) {
      const Slot& s = m_slots[i];
      if (s.swnd == swnd) return &s;
      if (s.swnd == kEmpty) return nullptr;
    }
  }
  // Grows (or only sweeps the given-up slots) so that at most a quarter of the slots are live:
  // given-up slots pile up when a layout ends a thousand windows at once.
  void Rehash() {
    size_t size = 64;
    while (size < (m_live + 1) * 4) size *= 2;
    std::vector<Slot> old(size, Slot{kEmpty, nullptr});
    old.swap(m_slots);
    m_used = m_live = 0;
    for (const Slot& s : old)
      if (s.swnd != kEmpty && s.swnd != kGone) Put(s.swnd, s.wnd);
  }

  std::vector<Slot> m_slots;
  size_t m_used = 0;  // live and given-up slots
  size_t m_live = 0;
};

std::mutex& Lock() {
  static std::mutex* m = new std::mutex();
  return *m;
}
// Never destroyed: windows of other threads may end after static destructors.
HandleTable& Windows() {
  static auto* w = new HandleTable();
  return *w;
}
UINT g_nextSwnd = 0;

}  // namespace

IWindow* SWindowMgr::GetWindow(UINT swnd) {
  if (!swnd) return nullptr;
  std::lock_guard<std::mutex> guard(Lock());
  return Windows().Find(swnd);
}

UINT SWindowMgr::NewSwnd(IWindow* pWnd) {
  std::lock_guard<std::mutex> guard(Lock());
  // Skips 0 and the tree's insert markers, and handles still in use after a wrap.
  do {
    ++g_nextSwnd;
  } while (g_nextSwnd == 0 || g_nextSwnd == (UINT)-1 || Windows().Contains(g_nextSwnd));
  Windows().Put(g_nextSwnd, pWnd);
  return g_nextSwnd;
}

void SWindowMgr::FreeSwnd(UINT swnd) {
  std::lock_guard<std::mutex> guard(Lock());
  Windows().Erase(swnd);
}

}  // namespace KUVO
