// Framework objects behind the factory that scripts cannot drive yet: animator groups, and module
// providers initialised from a module handle.
#include <gtest/gtest.h>
#include <kuvo4/kuvo4.h>
#include <kuvo4/kuvo4_animation.h>

#include <map>

using namespace KUVO;

namespace {

// Records each group end with the group and the id it was reported for.
struct EndRecorder : IAnimatorGroupListerer {
  std::vector<std::pair<IAnimatorGroup*, int>> ends;
  void OnAnimatorGroupEnd(IAnimatorGroup* g, int id) override { ends.emplace_back(g, id); }
};

// A real animator stands for each slot: the group holds and listens to its members.
IValueAnimator* Fake(int& slot) {
  // The map is keyed by the address of the int, so every call with the same variable returns the
  // same animator. The animators are never freed while the tests run.
  static std::map<int*, IValueAnimator*>* made = new std::map<int*, IValueAnimator*>();
  IValueAnimator*& a = (*made)[&slot];
  if (!a) a = new SIntAnimator();
  return a;
}

// Drives the group's IAnimatorListener side by hand. Only members count as running, and a repeat
// does not end one. The listener hears id 0 once when the last running member ends, and a second
// end adds nothing. Removing a running member lets the others close the group, and no end is
// reported after SetListener(nullptr).
TEST(AnimatorGroup, ReportsOnceEveryStartedAnimatorEnded) {
  int a = 0, b = 0, c = 0;
  IAnimatorGroup* g = CreateKuvoFactory()->CreateAnimatorGroup();
  ASSERT_NE(g, nullptr);
  auto* group = static_cast<SAnimatorGroup*>(g);
  EndRecorder rec;
  g->SetListener(&rec);
  EXPECT_FALSE(g->AddAnimator(nullptr));
  EXPECT_TRUE(g->AddAnimator(Fake(a)));
  EXPECT_FALSE(g->AddAnimator(Fake(a)));
  EXPECT_TRUE(g->AddAnimator(Fake(b)));
  EXPECT_EQ(group->GetAnimatorCount(), 2u);

  IAnimatorListener* l = group;
  l->onAnimationStart(Fake(a));
  l->onAnimationStart(Fake(b));
  l->onAnimationStart(Fake(c));  // not in the group
  EXPECT_EQ(group->GetRunningCount(), 2u);
  l->onAnimationEnd(Fake(a));
  l->onAnimationRepeat(Fake(b));
  EXPECT_TRUE(rec.ends.empty());
  l->onAnimationEnd(Fake(b));
  ASSERT_EQ(rec.ends.size(), 1u);
  EXPECT_EQ(rec.ends[0].first, g);
  EXPECT_EQ(rec.ends[0].second, 0);
  l->onAnimationEnd(Fake(b));  // ended already
  EXPECT_EQ(rec.ends.size(), 1u);

  // A removed animator no longer holds the group open.
  l->onAnimationStart(Fake(a));
  l->onAnimationStart(Fake(b));
  EXPECT_TRUE(g->RemoveAnimator(Fake(b)));
  EXPECT_FALSE(g->RemoveAnimator(Fake(b)));
  l->onAnimationEnd(Fake(a));
  EXPECT_EQ(rec.ends.size(), 2u);
  g->SetListener(nullptr);
  l->onAnimationStart(Fake(a));
  l->onAnimationEnd(Fake(a));
  EXPECT_EQ(rec.ends.size(), 2u);
  EXPECT_EQ(g->Release(), 0);
}

// No handle, a library without resources and an address that is not a module must each fail Init
// and leave the provider empty: no resource found and size 0.
TEST(ModuleProvider, InitFromModuleHandle) {
  struct Case {
    const char* name;
    HMODULE handle;
  };
  int notAModule = 0;
  const Case cases[] = {
      {"the executable (no resources appended)", nullptr},
      {"a library without resources", GetModuleHandleA("libkuvo4.so")},
      {"not a module handle", reinterpret_cast<HMODULE>(&notAModule)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IResProvider* p = CreateKuvoFactory()->CreateResProvider(RES_PE);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->Init(reinterpret_cast<WPARAM>(c.handle), 0));
    EXPECT_FALSE(p->HasResource("txt", "a.txt"));
    EXPECT_EQ(p->GetRawBufferSize(nullptr, "a.txt"), 0ul);
    p->Release();
  }
}

}  // namespace
