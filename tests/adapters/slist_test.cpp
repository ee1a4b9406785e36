// SList: order, removal in any place, block reuse through the free chain, and the blocks given
// back once the list is empty.
#include "templates/SList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using KUVO::SList;
using KUVO::SPOSITION;

namespace {

template <class T>
std::vector<T> Items(const SList<T>& list) {
  std::vector<T> out;
  for (SPOSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
  return out;
}

template <class T>
std::vector<T> ItemsBackwards(const SList<T>& list) {
  std::vector<T> out;
  for (SPOSITION pos = list.GetTailPosition(); pos;) out.push_back(list.GetPrev(pos));
  return out;
}

TEST(SList, KeepsOrderBothWays) {
  SList<int> list;
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  list.AddTail(2);
  list.AddTail(3);
  list.AddHead(1);
  SPOSITION three = list.Find(3);
  list.InsertBefore(three, 25);
  list.InsertAfter(three, 4);
  list.InsertAfter(nullptr, 5);   // NULL: the tail
  list.InsertBefore(nullptr, 0);  // NULL: the head
  EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 25, 3, 4, 5}));
  EXPECT_EQ(ItemsBackwards(list), (std::vector<int>{5, 4, 3, 25, 2, 1, 0}));
  EXPECT_EQ(list.GetCount(), 7);
  EXPECT_EQ(list.GetHead(), 0);
  EXPECT_EQ(list.GetTail(), 5);
  EXPECT_EQ(list.GetAt(list.FindIndex(3)), 25);
  EXPECT_EQ(list.FindIndex(7), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
}

TEST(SList, FindSkipsToTheNextMatch) {
  SList<int> list;
  SPOSITION first = list.AddTail(7);
  list.AddTail(8);
  SPOSITION second = list.AddTail(7);
  EXPECT_EQ(list.Find(7), first);
  EXPECT_EQ(list.Find(7, first), second);
  EXPECT_EQ(list.Find(7, second), nullptr);
  EXPECT_EQ(list.Find(9), nullptr);
}

// Head, middle and tail removal keep both links and the ends right; other positions stay valid.
TEST(SList, RemovesAnywhere) {
  struct Case {
    int remove;
    std::vector<int> left;
  };
  for (const Case& c : {Case{0, {1, 2, 3}}, Case{2, {0, 1, 3}}, Case{3, {0, 1, 2}}}) {
    SList<int> list;
    std::vector<SPOSITION> pos;
    for (int i = 0; i < 4; i++) pos.push_back(list.AddTail(i));
    list.RemoveAt(pos[c.remove]);
    EXPECT_EQ(Items(list), c.left) << "removing " << c.remove;
    EXPECT_EQ(ItemsBackwards(list), std::vector<int>(c.left.rbegin(), c.left.rend()));
    for (int i = 0; i < 4; i++)
      if (i != c.remove) EXPECT_EQ(list.GetAt(pos[i]), i);
  }
  SList<int> list;
  for (int i = 0; i < 3; i++) list.AddTail(i);
  EXPECT_EQ(list.RemoveHead(), 0);
  EXPECT_EQ(list.RemoveTail(), 2);
  EXPECT_EQ(Items(list), (std::vector<int>{1}));
}

// Ten nodes a block; removed nodes are taken again before a new block is made.
TEST(SList, ReusesFreedNodesBeforeANewBlock) {
  SList<int> list;
  EXPECT_EQ(list.GetBlockCount(), 0);
  std::vector<SPOSITION> pos;
  for (int i = 0; i < 10; i++) pos.push_back(list.AddTail(i));
  EXPECT_EQ(list.GetBlockCount(), 1);
  list.RemoveAt(pos[4]);
  list.RemoveAt(pos[7]);
  SPOSITION a = list.AddTail(40);
  SPOSITION b = list.AddTail(70);
  EXPECT_EQ(list.GetBlockCount(), 1);
  // The free chain is last-out first-in.
  EXPECT_EQ(a, pos[7]);
  EXPECT_EQ(b, pos[4]);
  list.AddTail(11);
  EXPECT_EQ(list.GetBlockCount(), 2);
  EXPECT_EQ(list.GetCount(), 11);

  SList<int> small(3);
  for (int i = 0; i < 7; i++) small.AddTail(i);
  EXPECT_EQ(small.GetBlockCount(), 3);
  SList<int> fallback(0);  // a size below 1 is the default
  for (int i = 0; i < 10; i++) fallback.AddTail(i);
  EXPECT_EQ(fallback.GetBlockCount(), 1);
}

// Blocks go back when the count reaches 0, whichever way it gets there; the list then works anew.
TEST(SList, GivesBlocksBackWhenEmpty) {
  SList<int> list;
  std::vector<SPOSITION> pos;
  for (int i = 0; i < 25; i++) pos.push_back(list.AddTail(i));
  EXPECT_EQ(list.GetBlockCount(), 3);
  for (int i = 0; i < 24; i++) list.RemoveAt(pos[i]);
  EXPECT_EQ(list.GetBlockCount(), 3);  // blocks live while anything is in the list
  list.RemoveAt(pos[24]);
  EXPECT_EQ(list.GetBlockCount(), 0);
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
  EXPECT_EQ(list.GetTailPosition(), nullptr);
  list.AddTail(1);
  list.AddTail(2);
  EXPECT_EQ(Items(list), (std::vector<int>{1, 2}));
  list.RemoveAll();
  EXPECT_EQ(list.GetBlockCount(), 0);
  EXPECT_TRUE(list.IsEmpty());
  list.RemoveAll();  // twice is harmless
}

// Elements with their own storage are constructed and destroyed exactly once (ASan shows leaks).
TEST(SList, DestroysElements) {
  auto counter = std::make_shared<int>(0);
  {
    SList<std::shared_ptr<int>> list;
    for (int i = 0; i < 12; i++) list.AddTail(counter);
    EXPECT_EQ(counter.use_count(), 13);
    list.RemoveAt(list.GetHeadPosition());
    EXPECT_EQ(counter.use_count(), 12);
    std::shared_ptr<int> last = list.RemoveTail();
    EXPECT_EQ(counter.use_count(), 12);
  }
  EXPECT_EQ(counter.use_count(), 1);
  SList<std::string> texts;
  texts.AddTail(std::string(100, 'x'));
  texts.AddTail("y");
  texts.RemoveAll();
}

}  // namespace
