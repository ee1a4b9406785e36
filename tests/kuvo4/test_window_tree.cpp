/*
 * Exercises SWindowTree, a tree keyed by window handle that keeps each window's parent, sibling
 * z-order, rectangle and visible and enabled flags, and answers hit tests, focus and mouse capture
 * from them. Handle 0 acts as the parent of top-level windows and as the "none" answer, so failed
 * lookups read back as 0 or nullptr. Each test builds a small hierarchy with Insert and SetRect,
 * then checks queries such as GetChildren, GetRelative and GetChild against the order that Insert,
 * SetZOrder and SetParent produced. HitTestTest's Build lays out one fixed scene; tests that need
 * several untouched copies build their own local trees.
 */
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
  // A failed ASSERT_TRUE returns only from this helper, so the calling test still runs on, though
  // gtest marks it failed.
  ASSERT_TRUE(tree.Insert(swnd, Obj(swnd), parent));
  // The rectangle can only be set once the handle exists; SetRect on an unknown handle fails.
  ASSERT_TRUE(tree.SetRect(swnd, rc));
}

// Each test gets a new, empty tree.
struct WindowTreeTest : ::testing::Test {
  SWindowTree tree;
};

TEST_F(WindowTreeTest, ChildrenKeepTheirZOrder) {
  ASSERT_TRUE(tree.Insert(1, Obj(1), 0));
  ASSERT_TRUE(tree.Insert(10, Obj(10), 1));
  // SWND_FIRST puts 11 at the front of the list, the bottom of the stack.
  ASSERT_TRUE(tree.Insert(11, Obj(11), 1, SWND_FIRST));
  // An `after` handle places the new child directly after that sibling in the list.
  ASSERT_TRUE(tree.Insert(12, Obj(12), 1, 11));  // above 11, below 10
  // Children are listed bottom to top, so 10, inserted first at the default place, stays last:
  // topmost.
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{11, 12, 10}));
  EXPECT_EQ(tree.GetChildren(0), (std::vector<SWND>{1}));
  // The count covers handles 1, 10, 11 and 12; handle 0 is not counted.
  EXPECT_EQ(tree.GetCount(), 4u);

  // Each row names its reason; the last one fails because 11 is a child of 1, not of 10.
  struct Refused {
    const char* what;
    SWND swnd, parent, after;
  } refused[] = {{"handle 0", 0, 1, SWND_LAST},
                 {"handle SWND_LAST", SWND_LAST, 1, SWND_LAST},
                 {"already there", 12, 1, SWND_LAST},
                 {"no such parent", 20, 99, SWND_LAST},
                 {"sibling of another parent", 20, 10, 11}};
  // Every refusal happens before anything is stored, which is why the count below is still 4.
  for (auto& r : refused) EXPECT_FALSE(tree.Insert(r.swnd, nullptr, r.parent, r.after)) << r.what;
  EXPECT_EQ(tree.GetCount(), 4u);

  // An answer of 0 means no such relative: no sibling, no child, no owner, or an unknown window.
  struct Relation {
    SWND swnd;
    int code;
    SWND expect;
  } relations[] = {{1, GSW_FIRSTCHILD, 11},   {1, GSW_LASTCHILD, 10},   {12, GSW_PREVSIBLING, 11},
                   {12, GSW_NEXTSIBLING, 10}, {11, GSW_PREVSIBLING, 0}, {10, GSW_NEXTSIBLING, 0},
                   {12, GSW_PARENT, 1},       {1, GSW_PARENT, 0},       {12, GSW_OWNER, 0},
                   {10, GSW_FIRSTCHILD, 0},   {0, GSW_FIRSTCHILD, 1},   {99, GSW_PARENT, 0}};
  // Printing the handle and code with a failure identifies the row.
  for (auto& r : relations) EXPECT_EQ(tree.GetRelative(r.swnd, r.code), r.expect) << r.swnd << " " << r.code;
  EXPECT_EQ(tree.GetChildCount(1), 3u);
  // Positions follow the same bottom-to-top list: {11, 12, 10} puts 10 at position 2, and position
  // 3 is past the end.
  EXPECT_EQ(tree.GetChild(1, 2), 10u);
  EXPECT_EQ(tree.GetChild(1, 3), 0u);
  EXPECT_EQ(tree.GetWindow(12), Obj(12));
  EXPECT_EQ(tree.GetWindow(99), nullptr);

  // Restacking among siblings.
  EXPECT_TRUE(tree.SetZOrder(11, SWND_LAST));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{12, 10, 11}));
  // From {12, 10, 11}, moving 11 first gives {11, 12, 10}; then placing 10 after 11 gives {11, 10,
  // 12}.
  EXPECT_TRUE(tree.SetZOrder(11, SWND_FIRST));
  EXPECT_TRUE(tree.SetZOrder(10, 11));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{11, 10, 12}));
  // A window cannot be placed relative to itself, nor relative to its parent 1.
  EXPECT_FALSE(tree.SetZOrder(10, 10));
  EXPECT_FALSE(tree.SetZOrder(10, 1));  // not a sibling
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{11, 10, 12}));
}

// The tree is 1 -> {2 -> {3}, 4}; moves that would create a cycle or name a foreign sibling are
// refused without change.
TEST_F(WindowTreeTest, ReparentingMovesTheSubtreeAndRefusesCycles) {
  ASSERT_TRUE(tree.Insert(1, nullptr, 0));
  ASSERT_TRUE(tree.Insert(2, nullptr, 1));
  ASSERT_TRUE(tree.Insert(3, nullptr, 2));
  ASSERT_TRUE(tree.Insert(4, nullptr, 1));
  EXPECT_TRUE(tree.IsDescendant(3, 1));
  EXPECT_FALSE(tree.IsDescendant(1, 3));
  // IsDescendant is not reflexive.
  EXPECT_FALSE(tree.IsDescendant(3, 3));
  // GetRoot returns the top-level ancestor, the one whose parent is 0.
  EXPECT_EQ(tree.GetRoot(3), 1u);

  EXPECT_FALSE(tree.SetParent(1, 3)) << "into its own subtree";
  EXPECT_FALSE(tree.SetParent(2, 2));
  // The third argument names the sibling to go above, as in Insert; 1 is not a child of 4.
  EXPECT_FALSE(tree.SetParent(2, 4, 1)) << "the sibling to go above is not a child of the new parent";
  EXPECT_EQ(tree.GetParent(2), 1u);
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{2, 4}));

  // The subtree under 2 moves with it, so 3 keeps 2 as its parent.
  ASSERT_TRUE(tree.SetParent(2, 4));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{4}));
  EXPECT_EQ(tree.GetParent(2), 4u);
  EXPECT_EQ(tree.GetParent(3), 2u);  // came along
  EXPECT_TRUE(tree.IsDescendant(3, 4));
  // Moving to 0 appends 3 at the end of the top-level list and makes it its own root.
  ASSERT_TRUE(tree.SetParent(3, 0));  // to the top level
  EXPECT_EQ(tree.GetChildren(0), (std::vector<SWND>{1, 3}));
  EXPECT_EQ(tree.GetRoot(3), 3u);
}

// Tree 1 -> {2 -> {3, 4}, 5}; Remove takes 2 with both children and returns the handles with each
// child before its parent.
TEST_F(WindowTreeTest, RemovingTakesTheSubtreeChildrenFirst) {
  ASSERT_TRUE(tree.Insert(1, nullptr, 0));
  ASSERT_TRUE(tree.Insert(2, nullptr, 1));
  ASSERT_TRUE(tree.Insert(3, nullptr, 2));
  ASSERT_TRUE(tree.Insert(4, nullptr, 2));
  ASSERT_TRUE(tree.Insert(5, nullptr, 1));
  EXPECT_EQ(tree.Remove(2), (std::vector<SWND>{3, 4, 2}));
  EXPECT_EQ(tree.GetChildren(1), (std::vector<SWND>{5}));
  for (SWND gone : {2u, 3u, 4u}) EXPECT_FALSE(tree.Contains(gone)) << gone;
  // Removing an absent handle yields an empty list, not an error.
  EXPECT_TRUE(tree.Remove(2).empty());
  EXPECT_TRUE(tree.Remove(0).empty());  // the tree itself stays
  EXPECT_TRUE(tree.Insert(2, nullptr, 5)) << "a handle can come back once it is gone";
  // Handles 1, 5 and the new 2 remain.
  EXPECT_EQ(tree.GetCount(), 3u);
}

// root 0..100 holds `under` (10..60) below `over` (40..90); `under` has a child inside it and one
// outside it; `over` has a disabled child over another child; a hidden window lies over everything.
struct HitTestTest : WindowTreeTest {
  // Numbering starts at 1 so each constant is a distinct nonzero handle; Add order sets stacking,
  // so kOver lies above kUnder and kHidden above both.
  enum : SWND { kRoot = 1, kUnder, kOver, kInner, kOutside, kBeneath, kDisabled, kHidden };
  // Static so the focus test can build fresh trees as well as the fixture's.
  static void Build(SWindowTree& t) {
    Add(t, kRoot, 0, {0, 0, 100, 100});
    Add(t, kUnder, kRoot, {10, 10, 60, 60});
    Add(t, kOver, kRoot, {40, 40, 90, 90});
    Add(t, kInner, kUnder, {20, 20, 30, 30});
    Add(t, kOutside, kUnder, {70, 15, 80, 25});
    Add(t, kBeneath, kOver, {45, 45, 65, 65});
    Add(t, kDisabled, kOver, {50, 50, 70, 70});
    // kHidden covers the whole root and is topmost; only its visible flag keeps it from taking
    // every point.
    Add(t, kHidden, kRoot, {0, 0, 100, 100});
    ASSERT_TRUE(t.SetEnabled(kDisabled, false));
    ASSERT_TRUE(t.SetVisible(kHidden, false));
  }
  // Runs before each test body, so every test starts from this scene.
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
  // Rectangles share the points' coordinates, not offsets from the parent: {25, 25} lands in
  // kInner's 20..30. At {55, 55} kDisabled is topmost there, so kOver answers though kBeneath
  // covers it too.
  for (auto& c : cases) EXPECT_EQ(tree.HitTest(c.pt), c.expect) << c.what;

  // Hiding kOver hides its children too, so {45, 45} reaches kUnder.
  ASSERT_TRUE(tree.SetVisible(kOver, false));
  EXPECT_EQ(tree.HitTest({45, 45}), kUnder) << "a hidden window lets the point through";
  ASSERT_TRUE(tree.SetZOrder(kOver, SWND_FIRST));
  ASSERT_TRUE(tree.SetVisible(kOver, true));
  // After SWND_FIRST kOver lies below kUnder, which also covers {45, 45}.
  EXPECT_EQ(tree.HitTest({45, 45}), kUnder) << "restacked below its sibling";
  ASSERT_TRUE(tree.SetEnabled(kUnder, false));
  // The point skips both kInner and kUnder and falls to kRoot.
  EXPECT_EQ(tree.HitTest({25, 25}), kRoot) << "a disabled parent takes its children out of input";
  ASSERT_TRUE(tree.SetEnabled(kRoot, false));
  // With kRoot disabled and kHidden invisible, nothing takes the point.
  EXPECT_EQ(tree.HitTest({5, 5}), 0u);
}

TEST_F(HitTestTest, FocusGoesOnlyToUsableWindowsAndLeavesThem) {
  EXPECT_TRUE(tree.SetFocus(kInner));
  EXPECT_EQ(tree.GetFocus(), kInner);
  // Each refusal leaves the earlier focus in place.
  for (SWND refused : {SWND(kDisabled), SWND(kHidden), SWND(99)}) {
    EXPECT_FALSE(tree.SetFocus(refused)) << refused;
    EXPECT_EQ(tree.GetFocus(), kInner);
  }
  EXPECT_TRUE(tree.SetFocus(kOver));
  EXPECT_EQ(tree.GetFocus(), kOver) << "moves from one window to another";
  // Focusing 0 clears the focus and counts as success.
  EXPECT_TRUE(tree.SetFocus(0));
  EXPECT_EQ(tree.GetFocus(), 0u);

  // Each case runs on its own fresh tree, so one act cannot affect the next; the fourth shows that
  // visibility is inherited from the new parent.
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
    // A local tree leaves the fixture's tree untouched.
    SWindowTree fresh;
    Build(fresh);
    ASSERT_TRUE(fresh.SetFocus(kInner)) << c.what;
    c.act(fresh);
    EXPECT_EQ(fresh.GetFocus(), 0u) << c.what;
  }
}

TEST_F(HitTestTest, CaptureTakesTheMouseUntilReleasedOrGone) {
  // Without capture the mouse target is the hit-test answer.
  EXPECT_EQ(tree.MouseTarget({25, 25}), kInner);
  EXPECT_TRUE(tree.SetCapture(kOver));
  // kOver spans 40..90, so {25, 25} lies outside it yet still goes to it.
  EXPECT_EQ(tree.MouseTarget({25, 25}), kOver) << "the holder gets what lands elsewhere";
  EXPECT_FALSE(tree.SetCapture(99));
  // Capture moves to the new holder without a release first.
  EXPECT_TRUE(tree.SetCapture(kInner));
  EXPECT_EQ(tree.GetCapture(), kInner) << "moves to the new holder";
  EXPECT_FALSE(tree.ReleaseCapture(kOver)) << "only the holder releases it";
  // Unlike focus, hiding the holder does not drop the capture.
  ASSERT_TRUE(tree.SetVisible(kInner, false));
  EXPECT_EQ(tree.GetCapture(), kInner) << "hiding keeps the capture";
  EXPECT_TRUE(tree.ReleaseCapture(kInner));
  EXPECT_EQ(tree.GetCapture(), 0u);
  // With kInner hidden, the hit test now gives kUnder.
  EXPECT_EQ(tree.MouseTarget({25, 25}), kUnder);

  ASSERT_TRUE(tree.SetCapture(kInner));
  tree.Remove(kUnder);
  // Removing an ancestor clears the capture, so the later release has no holder to match.
  EXPECT_EQ(tree.GetCapture(), 0u) << "gone with an ancestor";
  EXPECT_FALSE(tree.ReleaseCapture(kInner));
}

// Thousands of windows made and ended, as layouts do: handles come back, freed places are reused,
// and every answer stays that of the tree as it is now, not of a window that was there before.
TEST_F(WindowTreeTest, ManyWindowsComeAndGoWithoutStaleAnswers) {
  // Handles count up from 100 across rounds, so each round uses new ones; only the last insert
  // reuses 100.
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
    // Default inserts append, so the list equals the insert order.
    ASSERT_EQ(tree.GetChildren(kTop), kids);
    // By position, forwards, backwards and jumping about.
    for (UINT i = 0; i < 1000; i += 7) ASSERT_EQ(tree.GetChild(kTop, i), kids[i]) << i;
    for (UINT i = 1000; i-- > 0;) ASSERT_EQ(tree.GetChild(kTop, i), kids[i]) << i;
    for (UINT i : {500u, 3u, 999u, 0u, 501u}) ASSERT_EQ(tree.GetChild(kTop, i), kids[i]) << i;
    // Restacked and removed while walking by position: the next answers follow the change.
    ASSERT_EQ(tree.GetChild(kTop, 10), kids[10]);
    // Moving kids[5] to the end shifts positions 6..999 down by one: position 10 now holds
    // kids[11], and position 999 holds kids[5].
    ASSERT_TRUE(tree.SetZOrder(kids[5], SWND_LAST));
    EXPECT_EQ(tree.GetChild(kTop, 10), kids[11]);
    EXPECT_EQ(tree.GetChild(kTop, 999), kids[5]);
    // Erasing the front child shifts every position down by one again.
    ASSERT_TRUE(tree.Erase(kids[0]));
    EXPECT_EQ(tree.GetChild(kTop, 0), kids[1]);
    EXPECT_FALSE(tree.Erase(kids[0])) << "gone already";
    // An erased handle reads as one that never existed.
    EXPECT_EQ(tree.GetWindow(kids[0]), nullptr);
    EXPECT_EQ(tree.GetParent(kids[0]), 0u);
    // The rest go front first, as a host ends its layout.
    for (size_t i = 1; i < kids.size(); i++) ASSERT_TRUE(tree.Erase(kids[i])) << i;
    EXPECT_EQ(tree.GetChildCount(kTop), 0u);
    EXPECT_EQ(tree.GetRelative(kTop, GSW_FIRSTCHILD), 0u);
    // Only kTop remains.
    EXPECT_EQ(tree.GetCount(), 1u);
  }
  // A handle that comes back lives where it is put now.
  ASSERT_TRUE(tree.Insert(2, Obj(2), 0));
  // Handle 100 was a child of kTop in the first round; now it is under 2 with the pointer given
  // here, which GetWindow returns.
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
  // The walk follows the same bottom-to-top order as GetChildren: moving 10 last gives {11, 12,
  // 10}.
  tree.ForEachChild(1, [&](SWND s) { seen.push_back(s); });
  EXPECT_EQ(seen, (std::vector<SWND>{11, 12, 10}));
  seen.clear();
  // An unknown parent calls the callback zero times.
  tree.ForEachChild(99, [&](SWND s) { seen.push_back(s); });
  EXPECT_TRUE(seen.empty()) << "no such window";
}

// A chain of windows as deep as the tree allows: one more level is refused, whether a window is
// added there or a subtree moved there; a move that keeps within the limit goes through.
TEST_F(WindowTreeTest, WindowsNestAtMostTheDepthLimit) {
  const SWND kLimit = SWindowTree::kMaxDepth;
  // Handle s sits under s - 1, so handle 1 is at depth 1 and kLimit at depth kLimit.
  for (SWND s = 1; s <= kLimit; s++) ASSERT_TRUE(tree.Insert(s, Obj(s), s - 1)) << s;
  EXPECT_EQ(tree.GetDepth(kLimit), kLimit);
  EXPECT_EQ(tree.GetDepth(1), 1u);
  EXPECT_EQ(tree.GetDepth(999), 0u);
  // Height counts levels from the window down, itself included: the chain gives kLimit, and 2000
  // -> 2001 -> 2002 gives 3.
  EXPECT_EQ(tree.GetHeight(1), kLimit);
  // The new window would sit at depth kLimit + 1.
  EXPECT_FALSE(tree.Insert(1000, Obj(1000), kLimit)) << "one level too deep";
  EXPECT_FALSE(tree.Contains(1000));

  // A subtree three levels high, at the top level.
  ASSERT_TRUE(tree.Insert(2000, Obj(2000), 0));
  ASSERT_TRUE(tree.Insert(2001, Obj(2001), 2000));
  ASSERT_TRUE(tree.Insert(2002, Obj(2002), 2001));
  EXPECT_EQ(tree.GetHeight(2000), 3u);
  // Parent kLimit - 2 would put 2000 at depth kLimit - 1 and 2002 at kLimit + 1.
  EXPECT_FALSE(tree.SetParent(2000, kLimit - 2)) << "its leaf would nest one level too deep";
  EXPECT_EQ(tree.GetParent(2000), 0u);
  // Under kLimit - 3, 2002 lands exactly at kLimit.
  ASSERT_TRUE(tree.SetParent(2000, kLimit - 3));
  EXPECT_EQ(tree.GetDepth(2002), kLimit);
  ASSERT_TRUE(tree.SetParent(2001, 0)) << "higher up is always allowed";
  // 2001 now sits at depth 1, so its child 2002 is at depth 2.
  EXPECT_EQ(tree.GetDepth(2002), 2u);

  RECT rc = {1, 2, 3, 4}, none = {0, 0, 0, 0}, old, got;
  // The optional third argument gets the previous rectangle; a new window starts all zero.
  ASSERT_TRUE(tree.SetRect(2002, rc, &old));
  EXPECT_TRUE(EqualRect(&old, &none));
  ASSERT_TRUE(tree.GetRect(2002, &got));
  EXPECT_TRUE(EqualRect(&got, &rc));
  EXPECT_FALSE(tree.SetRect(999, rc, &old));
}

}  // namespace
