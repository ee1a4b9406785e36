#include <kuvo4/SWindowTree.h>
#include <kuvo4/SWindowMgr.h>

#include <functional>
#include <utility>
#include <vector>

#include "helpers.h"

using namespace KUVO;

namespace {

// Stand-ins for window objects: the tree only keeps and returns them.
IWindow* Obj(SWND swnd) { return reinterpret_cast<IWindow*>(uintptr_t(0x1000 + swnd)); }

// Adds `swnd` under `parent` at the top with the rectangle `rc`.
void Add(SWindowTree& tree, SWND swnd, SWND parent, RECT rc) {
  ASSERT_TRUE(tree.Insert(swnd, Obj(swnd), parent));
  ASSERT_TRUE(tree.SetRect(swnd, rc));
}

struct WindowTreeTest : ::testing::Test {
  SWindowTree tree;
};

TEST_F(WindowTreeTest, ChildrenKeepTheirZOrder) {
  ASSERT_TRUE(tree.Insert(1, Obj(1), 0));
  ASSERT_TRUE(tree.Insert(10, Obj(10), 1));
  ASSERT_TRUE(tree.Insert(11, Obj(11), 1, SWND_FIRST));
  ASSERT_TRUE(tree.Insert(12, Obj(12), 1, 11));  // above 11, below 10
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{11, 12, 10}));
  EXPECT_EQ(tree.GetChildren(0), (std::vector<SWND>{1}));
  EXPECT_EQ(tree.GetCount(), 4u);

  struct Refused {
    const char* what;
    SWND swnd, parent, after;
  } refused[] = {{"handle 0", 0, 1, SWND_LAST},
                 {"handle SWND_LAST", SWND_LAST, 1, SWND_LAST},
                 {"already there", 12, 1, SWND_LAST},
                 {"no such parent", 20, 99, SWND_LAST},
                 {"sibling of another parent", 20, 10, 11}};
  for (auto& r : refused) EXPECT_FALSE(tree.Insert(r.swnd, nullptr, r.parent, r.after)) << r.what;
  EXPECT_EQ(tree.GetCount(), 4u);

  struct Relation {
    SWND swnd;
    int code;
    SWND expect;
  } relations[] = {{1, GSW_FIRSTCHILD, 11},   {1, GSW_LASTCHILD, 10},   {12, GSW_PREVSIBLING, 11},
                   {12, GSW_NEXTSIBLING, 10}, {11, GSW_PREVSIBLING, 0}, {10, GSW_NEXTSIBLING, 0},
                   {12, GSW_PARENT, 1},       {1, GSW_PARENT, 0},       {12, GSW_OWNER, 0},
                   {10, GSW_FIRSTCHILD, 0},   {0, GSW_FIRSTCHILD, 1},   {99, GSW_PARENT, 0}};
  for (auto& r : relations) EXPECT_EQ(tree.GetRelative(r.swnd, r.code), r.expect) << r.swnd << " " << r.code;
  EXPECT_EQ(tree.GetChildCount(1), 3u);
  EXPECT_EQ(tree.GetChild(1, 2), 10u);
  EXPECT_EQ(tree.GetChild(1, 3), 0u);
  EXPECT_EQ(tree.GetWindow(12), Obj(12));
  EXPECT_EQ(tree.GetWindow(99), nullptr);

  // Restacking among siblings.
  EXPECT_TRUE(tree.SetZOrder(11, SWND_LAST));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{12, 10, 11}));
  EXPECT_TRUE(tree.SetZOrder(11, SWND_FIRST));
  EXPECT_TRUE(tree.SetZOrder(10, 11));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{11, 10, 12}));
  EXPECT_FALSE(tree.SetZOrder(10, 10));
  EXPECT_FALSE(tree.SetZOrder(10, 1));  // not a sibling
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{11, 10, 12}));
}

TEST_F(WindowTreeTest, ReparentingMovesTheSubtreeAndRefusesCycles) {
  ASSERT_TRUE(tree.Insert(1, nullptr, 0));
  ASSERT_TRUE(tree.Insert(2, nullptr, 1));
  ASSERT_TRUE(tree.Insert(3, nullptr, 2));
  ASSERT_TRUE(tree.Insert(4, nullptr, 1));
  EXPECT_TRUE(tree.IsDescendant(3, 1));
  EXPECT_FALSE(tree.IsDescendant(1, 3));
  EXPECT_FALSE(tree.IsDescendant(3, 3));
  EXPECT_EQ(tree.GetRoot(3), 1u);

  EXPECT_FALSE(tree.SetParent(1, 3)) << "into its own subtree";
  EXPECT_FALSE(tree.SetParent(2, 2));
  EXPECT_FALSE(tree.SetParent(2, 4, 1)) << "the sibling to go above is not a child of the new parent";
  EXPECT_EQ(tree.GetParent(2), 1u);
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{2, 4}));

  ASSERT_TRUE(tree.SetParent(2, 4));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{4}));
  EXPECT_EQ(tree.GetParent(2), 4u);
  EXPECT_EQ(tree.GetParent(3), 2u);  // came along
  EXPECT_TRUE(tree.IsDescendant(3, 4));
  ASSERT_TRUE(tree.SetParent(3, 0));  // to the top level
  EXPECT_EQ(tree.GetChildren(0), (std::vector<SWND>{1, 3}));
  EXPECT_EQ(tree.GetRoot(3), 3u);
}

TEST_F(WindowTreeTest, RemovingTakesTheSubtreeChildrenFirst) {
  ASSERT_TRUE(tree.Insert(1, nullptr, 0));
  ASSERT_TRUE(tree.Insert(2, nullptr, 1));
  ASSERT_TRUE(tree.Insert(3, nullptr, 2));
  ASSERT_TRUE(tree.Insert(4, nullptr, 2));
  ASSERT_TRUE(tree.Insert(5, nullptr, 1));
  EXPECT_EQ(tree.Remove(2), (std::vector<SWND>{3, 4, 2}));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{5}));
  for (SWND gone : {2u, 3u, 4u}) EXPECT_FALSE(tree.Contains(gone)) << gone;
  EXPECT_TRUE(tree.Remove(2).empty());
  EXPECT_TRUE(tree.Remove(0).empty());  // the tree itself stays
  EXPECT_TRUE(tree.Insert(2, nullptr, 5)) << "a handle can come back once it is gone";
  EXPECT_EQ(tree.GetCount(), 3u);
}

// root 0..100 holds `under` (10..60) below `over` (40..90); `under` has a child inside it and one
// outside it; `over` has a disabled child over another child; a hidden window lies over everything.
struct HitTestTest : WindowTreeTest {
  enum : SWND { kRoot = 1, kUnder, kOver, kInner, kOutside, kBeneath, kDisabled, kHidden };
  static void Build(SWindowTree& t) {
    Add(t, kRoot, 0, {0, 0, 100, 100});
    Add(t, kUnder, kRoot, {10, 10, 60, 60});
    Add(t, kOver, kRoot, {40, 40, 90, 90});
    Add(t, kInner, kUnder, {20, 20, 30, 30});
    Add(t, kOutside, kUnder, {70, 15, 80, 25});
    Add(t, kBeneath, kOver, {45, 45, 65, 65});
    Add(t, kDisabled, kOver, {50, 50, 70, 70});
    Add(t, kHidden, kRoot, {0, 0, 100, 100});
    ASSERT_TRUE(t.SetEnabled(kDisabled, false));
    ASSERT_TRUE(t.SetVisible(kHidden, false));
  }
  void SetUp() override { Build(tree); }
};

TEST_F(HitTestTest, TopmostVisibleEnabledWindowUnderThePoint) {
  struct Case {
    const char* what;
    POINT pt;
    SWND expect;
  } cases[] = {
      {"the upper of two overlapping siblings", {42, 42}, kOver},
      {"only the lower one there", {15, 15}, kUnder},
      {"the deepest child", {25, 25}, kInner},
      {"a child below a disabled sibling", {47, 47}, kBeneath},
      {"a disabled child gives the point to its parent, not to what lies beneath", {55, 55}, kOver},
      {"a child outside its parent is not reached", {75, 20}, kRoot},
      {"the root around them", {5, 95}, kRoot},
      {"right and bottom edges are outside", {100, 100}, 0},
      {"outside every window", {-1, 50}, 0},
  };
  for (auto& c : cases) EXPECT_EQ(tree.HitTest(c.pt), c.expect) << c.what;

  ASSERT_TRUE(tree.SetVisible(kOver, false));
  EXPECT_EQ(tree.HitTest({45, 45}), kUnder) << "a hidden window lets the point through";
  ASSERT_TRUE(tree.SetZOrder(kOver, SWND_FIRST));
  ASSERT_TRUE(tree.SetVisible(kOver, true));
  EXPECT_EQ(tree.HitTest({45, 45}), kUnder) << "restacked below its sibling";
  ASSERT_TRUE(tree.SetEnabled(kUnder, false));
  EXPECT_EQ(tree.HitTest({25, 25}), kRoot) << "a disabled parent takes its children out of input";
  ASSERT_TRUE(tree.SetEnabled(kRoot, false));
  EXPECT_EQ(tree.HitTest({5, 5}), 0u);
}

TEST_F(HitTestTest, FocusGoesOnlyToUsableWindowsAndLeavesThem) {
  EXPECT_TRUE(tree.SetFocus(kInner));
  EXPECT_EQ(tree.GetFocus(), kInner);
  for (SWND refused : {SWND(kDisabled), SWND(kHidden), SWND(99)}) {
    EXPECT_FALSE(tree.SetFocus(refused)) << refused;
    EXPECT_EQ(tree.GetFocus(), kInner);
  }
  EXPECT_TRUE(tree.SetFocus(kOver));
  EXPECT_EQ(tree.GetFocus(), kOver) << "moves from one window to another";
  EXPECT_TRUE(tree.SetFocus(0));
  EXPECT_EQ(tree.GetFocus(), 0u);

  struct Case {
    const char* what;
    std::function<void(SWindowTree&)> act;
  } losses[] = {
      {"hidden", [](SWindowTree& t) { t.SetVisible(kInner, false); }},
      {"parent hidden", [](SWindowTree& t) { t.SetVisible(kUnder, false); }},
      {"parent disabled", [](SWindowTree& t) { t.SetEnabled(kUnder, false); }},
      {"moved under a hidden window", [](SWindowTree& t) { t.SetParent(kInner, kHidden); }},
      {"removed", [](SWindowTree& t) { t.Remove(kInner); }},
      {"parent removed", [](SWindowTree& t) { t.Remove(kUnder); }},
  };
  for (auto& c : losses) {
    SWindowTree fresh;
    Build(fresh);
    ASSERT_TRUE(fresh.SetFocus(kInner)) << c.what;
    c.act(fresh);
    EXPECT_EQ(fresh.GetFocus(), 0u) << c.what;
  }
}

TEST_F(HitTestTest, CaptureTakesTheMouseUntilReleasedOrGone) {
  EXPECT_EQ(tree.MouseTarget({25, 25}), kInner);
  EXPECT_TRUE(tree.SetCapture(kOver));
  EXPECT_EQ(tree.MouseTarget({25, 25}), kOver) << "the holder gets what lands elsewhere";
  EXPECT_FALSE(tree.SetCapture(99));
  EXPECT_TRUE(tree.SetCapture(kInner));
  EXPECT_EQ(tree.GetCapture(), kInner) << "moves to the new holder";
  EXPECT_FALSE(tree.ReleaseCapture(kOver)) << "only the holder releases it";
  ASSERT_TRUE(tree.SetVisible(kInner, false));
  EXPECT_EQ(tree.GetCapture(), kInner) << "hiding keeps the capture";
  EXPECT_TRUE(tree.ReleaseCapture(kInner));
  EXPECT_EQ(tree.GetCapture(), 0u);
  EXPECT_EQ(tree.MouseTarget({25, 25}), kUnder);

  ASSERT_TRUE(tree.SetCapture(kInner));
  tree.Remove(kUnder);
  EXPECT_EQ(tree.GetCapture(), 0u) << "gone with an ancestor";
  EXPECT_FALSE(tree.ReleaseCapture(kInner));
}

// Thousands of windows made and ended, as layouts do: handles come back, freed places are reused,
// and every answer stays that of the tree as it is now, not of a window that was there before.
TEST_F(WindowTreeTest, ManyWindowsComeAndGoWithoutStaleAnswers) {
  const SWND kTop = 1;
  ASSERT_TRUE(tree.Insert(kTop, Obj(kTop), 0));
  SWND next = 100;
  for (int round = 0; round < 5; round++) {
    std::vector<SWND> kids;
    for (int i = 0; i < 1000; i++) {
      SWND s = next++;
      ASSERT_TRUE(tree.Insert(s, Obj(s), kTop)) << s;
      kids.push_back(s);
    }
    ASSERT_EQ(tree.GetChildCount(kTop), 1000u);
    ASSERT_EQ(tree.GetChildren(kTop), kids);
    // By position, forwards, backwards and jumping about.
    for (UINT i = 0; i < 1000; i += 7) ASSERT_EQ(tree.GetChild(kTop, i), kids[i]) << i;
    for (UINT i = 1000; i-- > 0;) ASSERT_EQ(tree.GetChild(kTop, i), kids[i]) << i;
    for (UINT i : {500u, 3u, 999u, 0u, 501u}) ASSERT_EQ(tree.GetChild(kTop, i), kids[i]) << i;
    // Restacked and removed while walking by position: the next answers follow the change.
    ASSERT_EQ(tree.GetChild(kTop, 10), kids[10]);
    ASSERT_TRUE(tree.SetZOrder(kids[5], SWND_LAST));
    EXPECT_EQ(tree.GetChild(kTop, 10), kids[11]);
    EXPECT_EQ(tree.GetChild(kTop, 999), kids[5]);
    ASSERT_TRUE(tree.Erase(kids[0]));
    EXPECT_EQ(tree.GetChild(kTop, 0), kids[1]);
    EXPECT_FALSE(tree.Erase(kids[0])) << "gone already";
    EXPECT_EQ(tree.GetWindow(kids[0]), nullptr);
    EXPECT_EQ(tree.GetParent(kids[0]), 0u);
    // The rest go front first, as a host ends its layout.
    for (size_t i = 1; i < kids.size(); i++) ASSERT_TRUE(tree.Erase(kids[i])) << i;
    EXPECT_EQ(tree.GetChildCount(kTop), 0u);
    EXPECT_EQ(tree.GetRelative(kTop, GSW_FIRSTCHILD), 0u);
    EXPECT_EQ(tree.GetCount(), 1u);
  }
  // A handle that comes back lives where it is put now.
  ASSERT_TRUE(tree.Insert(2, Obj(2), 0));
  ASSERT_TRUE(tree.Insert(100, Obj(2), 2));
  EXPECT_EQ(tree.GetParent(100), 2u);
  EXPECT_EQ(tree.GetChildren(kTop), std::vector<SWND>{});
  EXPECT_EQ(tree.GetWindow(100), Obj(2));
}

TEST_F(WindowTreeTest, ForEachChildWalksInZOrder) {
  ASSERT_TRUE(tree.Insert(1, nullptr, 0));
  for (SWND s : {10u, 11u, 12u}) ASSERT_TRUE(tree.Insert(s, nullptr, 1));
  ASSERT_TRUE(tree.SetZOrder(10, SWND_LAST));
  std::vector<SWND> seen;
  tree.ForEachChild(1, [&](SWND s) { seen.push_back(s); });
  EXPECT_EQ(seen, (std::vector<SWND>{11, 12, 10}));
  seen.clear();
  tree.ForEachChild(99, [&](SWND s) { seen.push_back(s); });
  EXPECT_TRUE(seen.empty()) << "no such window";
}

// A window keeps its node to skip the handle look-up: a node it kept and that went to another
// window is told apart, and the calls by node answer as the calls by handle do.
TEST_F(WindowTreeTest, KeptNodesAreCheckedAgainstTheirHandles) {
  const SWindowTree::Index top = tree.InsertNode(1, Obj(1), 0);
  ASSERT_NE(top, SWindowTree::kNone);
  EXPECT_EQ(tree.InsertNode(1, Obj(1), 0), SWindowTree::kNone) << "already there";
  const SWindowTree::Index a = tree.InsertNode(10, Obj(10), 1), b = tree.InsertNode(11, Obj(11), 1);
  EXPECT_EQ(tree.Locate(10), a);
  EXPECT_EQ(tree.ParentWindowAt(a), Obj(1));
  EXPECT_EQ(tree.ParentWindowAt(top), nullptr) << "top-level";
  EXPECT_EQ(tree.ChildCountAt(top), 2u);

  // Children listed, then one ends and its node goes to a new window: the list finds the rest.
  std::vector<SWindowTree::NodeRef> kids = tree.GetChildNodes(top);
  ASSERT_EQ(kids.size(), 2u);
  ASSERT_TRUE(tree.EraseAt(a));
  EXPECT_FALSE(tree.EraseAt(SWindowTree::kNone));
  const SWindowTree::Index c = tree.InsertNode(12, Obj(12), 11);
  EXPECT_EQ(c, a) << "the freed node is reused";
  EXPECT_FALSE(tree.Holds(a, 10));
  EXPECT_TRUE(tree.Holds(c, 12));
  EXPECT_EQ(tree.Locate(10), SWindowTree::kNone);
  EXPECT_EQ(tree.WindowOf(kids[0]), nullptr);
  EXPECT_EQ(tree.WindowOf(kids[1]), Obj(11));

  // Moves by node: not into its own subtree, nor above itself.
  EXPECT_FALSE(tree.SetParentAt(b, c));
  EXPECT_FALSE(tree.SetParentAt(b, b));
  EXPECT_FALSE(tree.SetParentAt(b, top, 11));
  ASSERT_TRUE(tree.SetParentAt(c, top, SWND_FIRST));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{12, 11}));

  RECT rc = {1, 2, 3, 4}, none = {0, 0, 0, 0}, old, got;
  ASSERT_TRUE(tree.SetRectAt(c, rc, &old));
  EXPECT_TRUE(EqualRect(&old, &none));
  ASSERT_TRUE(tree.GetRect(12, &got));
  EXPECT_TRUE(EqualRect(&got, &rc));
  EXPECT_FALSE(tree.GetRectAt(SWindowTree::kNone, &got));
}

}  // namespace

namespace {

// A window just made joins its parent's node on top, or the top level when no parent node is
// given (or the node given is free); a handle already in the tree is refused.
TEST_F(WindowTreeTest, AddNodeJoinsTheParentOnTop) {
  ASSERT_TRUE(tree.Insert(1, Obj(1), 0));
  ASSERT_TRUE(tree.Insert(2, Obj(2), 1));
  const SWindowTree::Index parent = tree.Locate(1);
  SWindowTree::Index n = tree.AddNode(3, Obj(3), parent);
  ASSERT_NE(n, SWindowTree::kNone);
  EXPECT_TRUE(tree.Holds(n, 3));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{2, 3}));
  EXPECT_EQ(tree.ParentWindowAt(n), Obj(1));
  const SWindowTree::Index n4 = tree.AddNode(4, Obj(4), SWindowTree::kNone);
  EXPECT_EQ(n4, tree.Locate(4));
  EXPECT_EQ(tree.GetParent(4), 0u);
  EXPECT_EQ(tree.AddNode(3, Obj(3), parent), SWindowTree::kNone) << "already there";
  EXPECT_EQ(tree.AddNode(0, Obj(3), parent), SWindowTree::kNone);
  const SWindowTree::Index freed = tree.Locate(2);
  ASSERT_TRUE(tree.Erase(2));
  tree.AddNode(6, Obj(6), freed);  // a node given up (6 takes it over itself)
  EXPECT_EQ(tree.GetParent(6), 0u);
  tree.AddNode(5, Obj(5), 999);  // past the pool
  EXPECT_EQ(tree.GetParent(5), 0u);
  EXPECT_EQ(tree.GetCount(), 5u);

  // The next parent is taken once.
  tree.SetNextParent(parent);
  EXPECT_EQ(tree.TakeNextParent(), parent);
  EXPECT_EQ(tree.TakeNextParent(), 0u);
}

}  // namespace

namespace {

// AddWindow takes a new node at the pool's end when none is free, and a freed one otherwise; either
// way the window joins its parent on top and is found by the handle it was given.
TEST_F(WindowTreeTest, AddWindowJoinsOnTopFromANewOrAFreedNode) {
  std::vector<SWND> handles;
  auto add = [&](IWindow* window, SWindowTree::Index parent) {
    SWND swnd = 0;
    const SWindowTree::Index n = tree.AddWindow(window, parent, &swnd);
    handles.push_back(swnd);
    EXPECT_NE(swnd, 0u);
    EXPECT_TRUE(tree.Holds(n, swnd));
    EXPECT_EQ(tree.GetWindow(swnd), window);
    return std::make_pair(n, swnd);
  };
  const auto top = add(Obj(1), 0);
  // Enough children that the pool moves while it grows under them.
  std::vector<SWND> kids;
  for (int i = 0; i < 300; i++) {
    const auto kid = add(Obj(100 + i), top.first);
    EXPECT_EQ(tree.ParentWindowAt(kid.first), Obj(1));
    kids.push_back(kid.second);
  }
  EXPECT_EQ(tree.GetChildren(top.second), kids);
  // A freed node is taken again, its old parent link gone.
  const SWindowTree::Index freed = tree.Locate(kids[7]);
  ASSERT_TRUE(tree.Erase(kids[7]));
  kids.erase(kids.begin() + 7);
  const auto again = add(Obj(999), top.first);
  EXPECT_EQ(again.first, freed);
  kids.push_back(again.second);
  EXPECT_EQ(tree.GetChildren(top.second), kids);
  EXPECT_EQ(tree.GetChildCount(again.second), 0u);
  // A parent that is not a node in use puts the window at the top level.
  const auto loose = add(Obj(2), SWindowTree::kNone);
  EXPECT_EQ(tree.GetParent(loose.second), 0u);
  for (SWND swnd : handles) SWindowMgr::FreeSwnd(swnd);
}

}  // namespace
