#include <kuvo4/THandleTable.h>

#include <random>
#include <unordered_map>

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

}  // namespace
