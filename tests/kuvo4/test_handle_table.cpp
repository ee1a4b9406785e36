#include <kuvo4/SWindowMgr.h>
#include <kuvo4/THandleTable.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "helpers.h"

using namespace KUVO;

namespace {

// Every handle the model holds is found with its value, and no other.
void ExpectSame(const THandleTable<int>& table, const std::unordered_map<UINT, int>& model, UINT upTo) {
  ASSERT_EQ(table.size(), model.size());
  for (UINT h = 1; h <= upTo; h++) {
    auto it = model.find(h);
    const int* v = table.Find(h);
    if (it == model.end()) {
      ASSERT_EQ(v, nullptr) << "handle " << h;
    } else {
      ASSERT_NE(v, nullptr) << "handle " << h;
      ASSERT_EQ(*v, it->second) << "handle " << h;
    }
  }
}

TEST(HandleTable, AddPutAndErase) {
  THandleTable<int> table;
  EXPECT_EQ(table.Find(1), nullptr);
  EXPECT_TRUE(table.Add(1, 10));
  EXPECT_FALSE(table.Add(1, 11)) << "already there";
  EXPECT_EQ(*table.Find(1), 10);
  table.Put(1, 12);
  EXPECT_EQ(*table.Find(1), 12);
  EXPECT_FALSE(table.Add(0, 1)) << "0 marks an empty slot";
  table.Put(0, 1);
  EXPECT_EQ(table.Find(0), nullptr);
  table.Erase(2);  // not there: nothing happens
  EXPECT_EQ(table.size(), 1u);
  table.Erase(1);
  EXPECT_EQ(table.Find(1), nullptr);
  EXPECT_EQ(table.size(), 0u);
}

// Handles come and go by the thousand, in runs and at random: an erased entry's run closes up,
// so every entry stays reachable (wrapping around the table's end too).
TEST(HandleTable, ChurnKeepsEveryEntryReachable) {
  THandleTable<int> table;
  std::unordered_map<UINT, int> model;
  std::mt19937 rng(7);
  const UINT kSpan = 3000;
  for (int round = 0; round < 6; round++) {
    for (int i = 0; i < 2000; i++) {
      UINT h = 1 + rng() % kSpan;
      int v = (int)rng();
      if (rng() % 3 == 0) {
        table.Erase(h);
        model.erase(h);
      } else if (rng() % 2) {
        EXPECT_EQ(table.Add(h, v), model.emplace(h, v).second);
      } else {
        table.Put(h, v);
        model[h] = v;
      }
    }
    ExpectSame(table, model, kSpan);
    // A layout's worth ending at once, in the order it was made.
    for (UINT h = 1; h <= kSpan; h += 2) {
      table.Erase(h);
      model.erase(h);
    }
    ExpectSame(table, model, kSpan);
  }
}

// ---- the process's window handles ----

// A stand-in window: the handles only keep and answer the pointer.
IWindow* Fake(UINT tag) { return reinterpret_cast<IWindow*>((uintptr_t(tag) + 1) * 16); }

// Threads make, look up and give up handles at once, and give up each other's: each handle is
// new and unique, answers its own window (its own thread's at once, another's as it or not at
// all) and nothing once given up.
TEST(ProcessHandles, ThreadsMakeLookUpAndGiveUpHandlesTogether) {
  constexpr int kThreads = 4, kRounds = 20000;
  constexpr size_t kBoard = 64;
  std::atomic<uint64_t> board[kBoard] = {};  // handles made lately, with their tags, for all to read
  std::mutex passedLock;
  std::vector<std::pair<UINT, UINT>> passed;  // handles for another thread to give up
  std::vector<std::vector<UINT>> made(kThreads);
  std::atomic<int> wrong{0}, notGone{0}, foreignSeen{0};
  auto work = [&](int t) {
    std::mt19937 rng(100 + t);
    std::vector<std::pair<UINT, UINT>> live;  // handle, tag
    auto giveUp = [&](UINT h) {
      SWindowMgr::FreeSwnd(h);
      if (SWindowMgr::GetWindow(h) != nullptr) notGone++;
    };
    for (UINT round = 0; round < kRounds; round++) {
      for (UINT j = 0, n = rng() % 8; j < n; j++) {
        const UINT tag = (UINT)t << 24 | (round << 3 | j);
        const UINT h = SWindowMgr::NewSwnd(Fake(tag));
        if (h == 0 || h == (UINT)-1) wrong++;
        made[t].push_back(h);
        live.emplace_back(h, tag);
        board[rng() % kBoard].store((uint64_t)h << 32 | tag, std::memory_order_release);
      }
      for (const auto& e : live)
        if (SWindowMgr::GetWindow(e.first) != Fake(e.second)) wrong++;
      for (int k = 0; k < 4; k++) {
        const uint64_t v = board[rng() % kBoard].load(std::memory_order_acquire);
        if (!v) continue;
        IWindow* w = SWindowMgr::GetWindow((UINT)(v >> 32));
        if (w && w != Fake((UINT)v)) wrong++;
        if (w && (int)((UINT)v >> 24) != t) foreignSeen++;
      }
      while (live.size() > 40 || (!live.empty() && rng() % 3 == 0)) {
        const size_t at = rng() % live.size();
        const auto e = live[at];
        live.erase(live.begin() + at);
        if (rng() % 4 == 0) {
          std::lock_guard<std::mutex> guard(passedLock);
          passed.push_back(e);
        } else {
          giveUp(e.first);
        }
      }
      std::vector<std::pair<UINT, UINT>> theirs;
      {
        std::lock_guard<std::mutex> guard(passedLock);
        theirs.swap(passed);
      }
      for (const auto& e : theirs) {
        IWindow* w = SWindowMgr::GetWindow(e.first);
        if (w != Fake(e.second)) wrong++;
        giveUp(e.first);
      }
    }
    for (const auto& e : live) giveUp(e.first);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) threads.emplace_back(work, t);
  for (std::thread& th : threads) th.join();
  for (const auto& e : passed) SWindowMgr::FreeSwnd(e.first);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(notGone.load(), 0);
  EXPECT_GT(foreignSeen.load(), 0) << "the threads saw each other's handles";
  std::vector<UINT> all;
  for (const auto& m : made) all.insert(all.end(), m.begin(), m.end());
  const size_t count = all.size();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::unique(all.begin(), all.end()) - all.begin(), (ptrdiff_t)count) << "a handle given twice";
  for (UINT h : all) ASSERT_EQ(SWindowMgr::GetWindow(h), nullptr) << h;
}

// Makes handles when its thread's data ends, after the thread's own handles were closed off.
struct MakerAtThreadEnd {
  std::vector<std::pair<UINT, UINT>>* out = nullptr;
  ~MakerAtThreadEnd() {
    for (UINT tag = 900; tag < 903; tag++) out->emplace_back(SWindowMgr::NewSwnd(Fake(tag)), tag);
  }
};

// Handles made on threads that have ended answer until given up, from another thread; so do
// handles made while a thread's data ends; none is given twice.
TEST(ProcessHandles, HandlesOfEndedThreadsLastUntilGivenUp) {
  std::vector<std::pair<UINT, UINT>> made;
  std::thread([&] {
    for (UINT tag = 0; tag < 100; tag++) made.emplace_back(SWindowMgr::NewSwnd(Fake(tag)), tag);
  }).join();
  std::thread([&] {
    static thread_local MakerAtThreadEnd late;  // ends after the thread's handles are closed off
    late.out = &made;
    made.emplace_back(SWindowMgr::NewSwnd(Fake(500)), 500);
  }).join();
  ASSERT_EQ(made.size(), 104u);
  for (const auto& e : made) EXPECT_EQ(SWindowMgr::GetWindow(e.first), Fake(e.second)) << e.second;
  for (size_t i = 0; i < made.size(); i += 2) SWindowMgr::FreeSwnd(made[i].first);
  std::thread([&] {
    for (UINT tag = 1000; tag < 1100; tag++) made.emplace_back(SWindowMgr::NewSwnd(Fake(tag)), tag);
  }).join();
  std::vector<UINT> handles;
  for (size_t i = 0; i < made.size(); i++) {
    handles.push_back(made[i].first);
    const bool given = i < 104 && i % 2 == 0;
    EXPECT_EQ(SWindowMgr::GetWindow(made[i].first), given ? nullptr : Fake(made[i].second)) << made[i].second;
  }
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::adjacent_find(handles.begin(), handles.end()), handles.end()) << "a handle given twice";
  for (const auto& e : made) SWindowMgr::FreeSwnd(e.first);
  for (const auto& e : made) EXPECT_EQ(SWindowMgr::GetWindow(e.first), nullptr) << e.second;
}

// Handles by the million come and go on one thread while others look up the ones gone lately: the
// table's places are taken down and used again, and a reader never gets a window of another
// handle. A handle kept from the start answers throughout.
TEST(ProcessHandles, PlacesUsedAgainAnswerOnlyTheirNewHandles) {
  constexpr UINT kHandles = 2200000, kBatch = 100;
  constexpr size_t kBoard = 256;
  std::atomic<uint64_t> board[kBoard] = {};
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  const UINT kept = SWindowMgr::NewSwnd(Fake(7));
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; r++)
    readers.emplace_back([&, r] {
      for (size_t i = r; !done.load(std::memory_order_relaxed); i = (i + 7) % kBoard) {
        const uint64_t v = board[i].load(std::memory_order_acquire);
        IWindow* w = v ? SWindowMgr::GetWindow((UINT)(v >> 32)) : nullptr;
        if (w && w != Fake((UINT)v)) wrong++;
      }
    });
  UINT handles[kBatch];
  for (UINT tag = 100; tag < kHandles; tag += kBatch) {
    for (UINT j = 0; j < kBatch; j++) {
      handles[j] = SWindowMgr::NewSwnd(Fake(tag + j));
      board[(tag + j) % kBoard].store((uint64_t)handles[j] << 32 | (tag + j), std::memory_order_release);
    }
    for (UINT j = 0; j < kBatch; j++) {
      if (SWindowMgr::GetWindow(handles[j]) != Fake(tag + j)) wrong++;
      SWindowMgr::FreeSwnd(handles[j]);
      if (SWindowMgr::GetWindow(handles[j]) != nullptr) wrong++;
    }
  }
  done = true;
  for (std::thread& th : readers) th.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(SWindowMgr::GetWindow(kept), Fake(7));
  SWindowMgr::FreeSwnd(kept);
  EXPECT_EQ(SWindowMgr::GetWindow(kept), nullptr);
}

}  // namespace
