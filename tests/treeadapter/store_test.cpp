// The tree item store: insert and delete orders, sibling and visible-order walks with collapsed
// branches, expansion and its notifications, the observer list, freeing of item data, and
// handles that are not live items (made up, removed) answering 0 without being read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "templates/STreeAdapterBase.h"

using namespace KUVO;

namespace {

// Records what the store tells its views, one line per notification.
class RecordingObserver : public TObjRefImpl<ITvDataSetObserver> {
 public:
  void onBranchChanged(HSTREEITEM h) override { log.push_back("changed " + Name(h)); }
  void onBranchInvalidated(HSTREEITEM h, BOOL p, BOOL c) override {
    log.push_back("invalidated " + Name(h) + " " + std::to_string(p) + std::to_string(c));
  }
  void onBranchExpandedChanged(HSTREEITEM h, BOOL o, BOOL n) override {
    log.push_back("expand " + Name(h) + " " + std::to_string(o) + ">" + std::to_string(n));
  }
  void onItemBeforeRemove(HSTREEITEM h) override { log.push_back("remove " + Name(h)); }
  long Refs() {
    AddRef();
    return Release();
  }
  std::string Name(HSTREEITEM h) const { return h == STVI_ROOT ? "root" : names ? names(h) : "?"; }
  std::vector<std::string> log;
  std::string (*names)(HSTREEITEM) = nullptr;
};

std::vector<int>* g_freed = nullptr;
void NoteFreed(int& data) {
  if (g_freed) g_freed->push_back(data);
}

class Store : public STreeAdapterBase<int> {
 public:
  void CountFreed() { m_treeFreer.m_freeFun = &NoteFreed; }
  // Item data as the name of an item, for readable expectations.
  HSTREEITEM Add(int data, HSTREEITEM parent = STVI_ROOT, HSTREEITEM after = STVI_LAST) {
    return InsertItem(data, parent, after);
  }
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store = new Store();
    g_freed = &freed;
  }
  void TearDown() override {
    if (store) store->Release();
    g_freed = nullptr;
  }
  // Children of an item by their data, first to last, and last to first.
  std::string Children(HSTREEITEM h) {
    std::string out;
    for (HSTREEITEM c = store->GetFirstChildItem(h); c; c = store->GetNextSiblingItem(c))
      out += std::to_string(store->GetItemData(c)) + ",";
    out += "|";
    for (HSTREEITEM c = store->GetLastChildItem(h); c; c = store->GetPrevSiblingItem(c))
      out += std::to_string(store->GetItemData(c)) + ",";
    return out;
  }
  std::string Visible() {
    std::string out;
    for (HSTREEITEM h = store->GetFirstVisibleItem(); h; h = store->GetNextVisibleItem(h))
      out += std::to_string(store->GetItemData(h)) + ",";
    return out;
  }
  Store* store = nullptr;
  std::vector<int> freed;
};

TEST_F(StoreTest, InsertOrders) {
  HSTREEITEM b = store->Add(2, STVI_ROOT, STVI_FIRST);
  EXPECT_EQ(store->GetFirstChildItem(STVI_ROOT), b);
  EXPECT_EQ(store->GetLastChildItem(STVI_ROOT), b);
  EXPECT_EQ(store->GetParentItem(b), STVI_ROOT);
  EXPECT_EQ(store->GetParentItem(STVI_ROOT), 0u);
  HSTREEITEM a = store->Add(1, STVI_ROOT, STVI_FIRST);
  HSTREEITEM d = store->Add(4);
  HSTREEITEM c = store->Add(3, STVI_ROOT, b);  // after a middle item
  HSTREEITEM e = store->Add(5, STVI_ROOT, d);  // after the last one
  EXPECT_EQ(Children(STVI_ROOT), "1,2,3,4,5,|5,4,3,2,1,");
  EXPECT_EQ(store->GetFirstChildItem(STVI_ROOT), a);
  EXPECT_EQ(store->GetLastChildItem(STVI_ROOT), e);
  // Children, the same orders one level down.
  HSTREEITEM c2 = store->Add(32, c);
  store->Add(31, c, STVI_FIRST);
  store->Add(34, c, c2);
  store->Add(33, c, c2);
  EXPECT_EQ(Children(c), "31,32,33,34,|34,33,32,31,");
  EXPECT_EQ(store->GetParentItem(c2), c);
  // A new item: collapsed, no children, its data, every slot 0.
  EXPECT_FALSE(store->HasChildren(e));
  EXPECT_TRUE(store->HasChildren(c));
  EXPECT_TRUE(store->HasChildren(STVI_ROOT));
  for (int i = 0; i < 7; i++) EXPECT_EQ(store->GetItemDataByIndex(c2, static_cast<DATA_INDEX>(i)), 0u);
  EXPECT_FALSE(store->IsItemExpanded(c2));
  // Insert-after items that are not children of the parent, and parents that are not items.
  const HSTREEITEM refused[][2] = {{c, b},
                                   {STVI_ROOT, c2},
                                   {c, 0},
                                   {c, STVI_ROOT},
                                   {c, 0x1234},
                                   {0x1234, STVI_LAST},
                                   {STVI_FIRST, STVI_LAST},
                                   {c2 + 8, STVI_LAST}};
  for (auto& r : refused) EXPECT_EQ(store->Add(9, r[0], r[1]), 0u) << r[0] << " " << r[1];
  EXPECT_EQ(Children(STVI_ROOT), "1,2,3,4,5,|5,4,3,2,1,");
  // A parent of 0 is the root.
  HSTREEITEM f = store->Add(6, 0, STVI_LAST);
  EXPECT_EQ(store->GetParentItem(f), STVI_ROOT);
  // The data the item was given, and changed.
  store->SetItemData(a, -7);
  EXPECT_EQ(store->GetItemData(a), -7);
}

TEST_F(StoreTest, DeleteOrdersAndNotifications) {
  store->CountFreed();
  auto* obs = new RecordingObserver();
  store->registerDataSetObserver(obs);
  HSTREEITEM a = store->Add(1), b = store->Add(2), c = store->Add(3), d = store->Add(4);
  HSTREEITEM b1 = store->Add(21, b), b2 = store->Add(22, b);
  HSTREEITEM b11 = store->Add(211, b1);
  store->Add(212, b1);
  EXPECT_TRUE(obs->log.empty()) << "inserting tells nobody";
  static HSTREEITEM sB = 0;
  sB = b;
  obs->names = [](HSTREEITEM h) { return std::string(h == sB ? "b" : "x"); };

  // A subtree goes children first, first to last, then its item.
  store->DeleteItem(b1, TRUE);
  EXPECT_EQ(freed, (std::vector<int>{211, 212, 21}));
  EXPECT_EQ(obs->log, (std::vector<std::string>{"remove x", "changed b"}));
  EXPECT_EQ(Children(b), "22,|22,");
  for (HSTREEITEM gone : {b1, b11}) {
    EXPECT_FALSE(store->IsItem(gone));
    EXPECT_EQ(store->GetParentItem(gone), 0u);
    EXPECT_EQ(store->GetItemData(gone), 0);
    EXPECT_EQ(store->Add(5, gone), 0u);
  }
  // Without notification nothing is told.
  obs->log.clear();
  store->DeleteItem(b2, FALSE);
  EXPECT_TRUE(obs->log.empty());
  EXPECT_FALSE(store->HasChildren(b));
  // First and last top-level items: their neighbours take their place.
  store->DeleteItem(a, FALSE);
  EXPECT_EQ(store->GetFirstChildItem(STVI_ROOT), b);
  store->DeleteItem(d, TRUE);
  EXPECT_EQ(store->GetLastChildItem(STVI_ROOT), c);
  EXPECT_EQ(obs->log.back(), "changed root");
  EXPECT_EQ(Children(STVI_ROOT), "2,3,|3,2,");
  // A removed or made-up handle changes nothing and tells nobody.
  obs->log.clear();
  freed.clear();
  for (HSTREEITEM h : {a, b1, HSTREEITEM(0), HSTREEITEM(0x1000), STVI_FIRST, STVI_LAST}) store->DeleteItem(h, TRUE);
  EXPECT_TRUE(obs->log.empty());
  EXPECT_TRUE(freed.empty());
  // Everything: the root's user data survives.
  store->SetItemDataByIndex(STVI_ROOT, DATA_INDEX_ITEM_USER, 77);
  store->DeleteAllItems();
  EXPECT_EQ(obs->log, (std::vector<std::string>{"remove root", "changed root"}));
  EXPECT_EQ(freed, (std::vector<int>{2, 3}));
  EXPECT_EQ(store->GetFirstChildItem(STVI_ROOT), 0u);
  EXPECT_EQ(store->GetFirstVisibleItem(), 0u);
  EXPECT_EQ(store->GetItemDataByIndex(STVI_ROOT, DATA_INDEX_ITEM_USER), 77u);
  EXPECT_FALSE(store->HasChildren(STVI_ROOT));
  obs->Release();
}

TEST_F(StoreTest, VisibleOrderWithCollapsedBranches) {
  // 1 (2 (21, 22 (221)), 3), 4 (41)
  HSTREEITEM i1 = store->Add(1), i4 = store->Add(4);
  HSTREEITEM i2 = store->Add(2, i1), i3 = store->Add(3, i1);
  HSTREEITEM i21 = store->Add(21, i2), i22 = store->Add(22, i2);
  HSTREEITEM i221 = store->Add(221, i22);
  HSTREEITEM i41 = store->Add(41, i4);
  EXPECT_EQ(Visible(), "1,4,");
  EXPECT_EQ(store->GetLastVisibleItem(), i4);
  store->SetItemExpanded(i1, TRUE);
  EXPECT_EQ(Visible(), "1,2,3,4,");
  store->SetItemExpanded(i22, TRUE);  // inside a collapsed branch: still hidden
  EXPECT_EQ(Visible(), "1,2,3,4,");
  EXPECT_FALSE(store->IsItemVisible(i221));
  EXPECT_FALSE(store->IsItemVisible(i21));
  store->SetItemExpanded(i2, TRUE);
  EXPECT_EQ(Visible(), "1,2,21,22,221,3,4,");
  EXPECT_TRUE(store->IsItemVisible(i221));
  // Next of a collapsed item with children: its sibling, or an ancestor's sibling.
  store->SetItemExpanded(i22, FALSE);
  EXPECT_EQ(store->GetNextVisibleItem(i22), i3);
  EXPECT_EQ(store->GetNextVisibleItem(i3), i4);
  EXPECT_EQ(store->GetNextVisibleItem(i4), 0u);
  // The last visible item stops at a collapsed one, and at an expanded one without children.
  EXPECT_EQ(store->GetLastVisibleItem(), i4);
  store->SetItemExpanded(i4, TRUE);
  EXPECT_EQ(store->GetLastVisibleItem(), i41);
  store->SetItemExpanded(i41, TRUE);
  EXPECT_EQ(store->GetLastVisibleItem(), i41);
  // Previous: the sibling itself, not its last visible descendant; the parent; 0 at the top.
  EXPECT_EQ(store->GetPrevVisibleItem(i3), i2);
  EXPECT_EQ(store->GetPrevVisibleItem(i21), i2);
  EXPECT_EQ(store->GetPrevVisibleItem(i1), 0u);
  // The root and top-level items are always visible; ancestry.
  EXPECT_TRUE(store->IsItemVisible(STVI_ROOT));
  EXPECT_TRUE(store->IsItemVisible(i4));
  EXPECT_TRUE(store->IsDecendentItem(STVI_ROOT, i221));
  EXPECT_TRUE(store->IsDecendentItem(i1, i221));
  EXPECT_FALSE(store->IsDecendentItem(i221, i221));
  EXPECT_FALSE(store->IsDecendentItem(i4, i221));
  // Handles that are not items: nothing visible, nothing next.
  for (HSTREEITEM h : {HSTREEITEM(0), HSTREEITEM(8), i221 + 1, STVI_FIRST}) {
    EXPECT_FALSE(store->IsItemVisible(h));
    EXPECT_EQ(store->GetNextVisibleItem(h), 0u);
    EXPECT_EQ(store->GetPrevVisibleItem(h), 0u);
    EXPECT_EQ(store->GetNextSiblingItem(h), 0u);
  }
  EXPECT_EQ(store->GetNextSiblingItem(STVI_ROOT), 0u);
  EXPECT_EQ(store->GetNextVisibleItem(STVI_ROOT), i1);
}

TEST_F(StoreTest, ExpansionAndItsNotifications) {
  auto* obs = new RecordingObserver();
  store->registerDataSetObserver(obs);
  static HSTREEITEM sH = 0;
  HSTREEITEM h = sH = store->Add(1);
  obs->names = [](HSTREEITEM x) { return std::string(x == sH ? "h" : "?"); };
  struct Step {
    UINT code;
    const char* told;  // "" for nothing
    BOOL after;
  } steps[] = {
      {TVC_EXPAND, "expand h 0>1", 1},
      {TVC_EXPAND, "", 1},
      {TVC_TOGGLE, "expand h 1>0", 0},
      {TVC_TOGGLE, "expand h 0>1", 1},
      {TVC_COLLAPSE, "expand h 1>0", 0},
      {TVC_COLLAPSE, "", 0},
      {0, "", 0},
      {7, "", 0},
  };
  for (const Step& s : steps) {
    obs->log.clear();
    store->ExpandItem(h, s.code);
    EXPECT_EQ(obs->log.empty() ? std::string() : obs->log.back(), s.told) << s.code;
    EXPECT_EQ(store->IsItemExpanded(h), s.after) << s.code;
  }
  // A value other than 0 and 1 counts as expanded but never equals the new value.
  store->SetItemExpanded(h, 2);
  EXPECT_EQ(store->IsItemExpanded(h), 2);
  EXPECT_FALSE(store->IsItemExpended(h));
  obs->log.clear();
  store->ExpandItem(h, TVC_EXPAND);
  EXPECT_EQ(obs->log, (std::vector<std::string>{"expand h 2>1"}));
  EXPECT_TRUE(store->IsItemExpended(h));
  store->SetItemExpended(h, false);
  EXPECT_EQ(store->GetItemDataByIndex(h, DATA_INDEX_ITEM_EXPANDED), 0u);
  // The root: always expanded; collapsing writes its slot and tells every time.
  obs->log.clear();
  store->ExpandItem(STVI_ROOT, TVC_EXPAND);
  EXPECT_TRUE(obs->log.empty());
  store->ExpandItem(STVI_ROOT, TVC_COLLAPSE);
  store->ExpandItem(STVI_ROOT, TVC_TOGGLE);
  EXPECT_EQ(obs->log, (std::vector<std::string>{"expand root 1>0", "expand root 1>0"}));
  EXPECT_TRUE(store->IsItemExpanded(STVI_ROOT));
  EXPECT_TRUE(store->IsItemExpended(STVI_ROOT));
  EXPECT_EQ(store->GetItemDataByIndex(STVI_ROOT, DATA_INDEX_ITEM_EXPANDED), 0u);
  // Not an item: nothing stored, nobody told.
  obs->log.clear();
  store->ExpandItem(h + 16, TVC_EXPAND);
  store->ExpandItem(0, TVC_TOGGLE);
  EXPECT_TRUE(obs->log.empty());
  obs->Release();
}

TEST_F(StoreTest, UserDataSlots) {
  HSTREEITEM h = store->Add(1);
  for (int i = 0; i < 7; i++) store->SetItemDataByIndex(h, static_cast<DATA_INDEX>(i), 100 + i);
  for (int i = 0; i < 7; i++) EXPECT_EQ(store->GetItemDataByIndex(h, static_cast<DATA_INDEX>(i)), 100u + i);
  EXPECT_EQ(store->IsItemExpanded(h), 104);
  // Slot indexes outside 0..6 neither read nor write.
  for (int i : {-1, 7, 1 << 30}) {
    store->SetItemDataByIndex(h, static_cast<DATA_INDEX>(i), 5);
    EXPECT_EQ(store->GetItemDataByIndex(h, static_cast<DATA_INDEX>(i)), 0u);
    EXPECT_EQ(store->GetItemDataByIndex(STVI_ROOT, static_cast<DATA_INDEX>(i)), 0u);
  }
  EXPECT_EQ(store->GetItemData(h), 1);
  // The root's own slots; other handles have none.
  store->SetItemDataByIndex(STVI_ROOT, DATA_INDEX_ITEM_HEIGHT, ~0ul);
  EXPECT_EQ(store->GetItemDataByIndex(STVI_ROOT, DATA_INDEX_ITEM_HEIGHT), ~0ul);
  store->SetItemDataByIndex(h + 8, DATA_INDEX_ITEM_HEIGHT, 9);
  EXPECT_EQ(store->GetItemDataByIndex(h + 8, DATA_INDEX_ITEM_HEIGHT), 0u);
  EXPECT_EQ(store->GetItemDataByIndex(STVI_LAST, DATA_INDEX_ITEM_HEIGHT), 0u);
}

TEST_F(StoreTest, ObserverList) {
  auto* a = new RecordingObserver();
  auto* b = new RecordingObserver();
  store->registerDataSetObserver(a);
  store->registerDataSetObserver(a);
  store->registerDataSetObserver(nullptr);
  EXPECT_EQ(store->GetObserverCount(), 1);
  EXPECT_EQ(a->Refs(), 2);
  store->registerDataSetObserver(b);
  store->notifyBranchInvalidated(STVI_ROOT, true, false);
  store->notifyBranchExpandChanged(STVI_ROOT, 5, -1);
  EXPECT_EQ(a->log, (std::vector<std::string>{"invalidated root 10", "expand root 5>-1"}));
  EXPECT_EQ(b->log, a->log);
  store->unregisterDataSetObserver(b);
  store->unregisterDataSetObserver(b);
  EXPECT_EQ(b->Refs(), 1);
  // Observers still registered are given back when the store ends, which tells nobody.
  store->Add(1);
  a->log.clear();
  store->Release();
  store = nullptr;
  EXPECT_TRUE(a->log.empty());
  EXPECT_EQ(a->Refs(), 1);
  a->Release();
  b->Release();
}

TEST_F(StoreTest, EndingFreesEveryItemOnce) {
  store->CountFreed();
  HSTREEITEM a = store->Add(1);
  store->Add(11, a);
  store->Add(12, a);
  store->Add(2);
  store->Release();
  store = nullptr;
  EXPECT_EQ(freed, (std::vector<int>{11, 12, 1, 2}));
}

// Freeing walks without recursion: a chain far deeper than the stack would allow.
TEST_F(StoreTest, DeepChainFreesWithoutRecursion) {
  store->CountFreed();
  HSTREEITEM top = store->Add(0), h = top;
  const int kDepth = 300000;
  for (int i = 1; i < kDepth; i++) h = store->Add(i, h);
  store->Add(-1);
  store->DeleteItem(top, FALSE);
  ASSERT_EQ(freed.size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(freed.front(), kDepth - 1);
  EXPECT_EQ(freed.back(), 0);
  EXPECT_EQ(Children(STVI_ROOT), "-1,|-1,");
}

}  // namespace
