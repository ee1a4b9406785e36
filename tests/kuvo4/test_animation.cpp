// The animation engine of the framework stand-in: key-frame holders, interpolators, value animators
// seeked and driven frame by frame on the thread's timeline, sets, groups, view animations at
// given times, and animation resources read from XML.

#include <cstring>
#include <string>
#include <vector>

#include "helpers.h"
#include "wait_until.h"
#include "kuvo4/kuvo4_animation.h"

using namespace KUVO;

namespace {

// Runs the thread's timeline by hand until `done` (or a hang).
template <class F>
void RunFrames(F done) {
  // WaitUntil calls the lambda repeatedly, and each call that is not done moves the timeline on
  // one frame, so animators advance through these calls.
  testsupport::WaitUntil([&] {
    if (done()) return true;
    STimeline::ForThread()->Frame();
    return false;
  });
}

// Records an animator's reports as "<name>:start", "<name>:end", "<name>:repeat".
struct Recorder : IAnimatorListener, IAnimatorUpdateListener {
  // Recorders share one log, so the order of reports across several animators is kept.
  std::vector<std::string>* log;
  std::string name;
  // Updates are counted, not logged, because their number depends on frame timing.
  int updates = 0;
  Recorder(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
  void onAnimationStart(IValueAnimator*) override { log->push_back(name + ":start"); }
  void onAnimationEnd(IValueAnimator*) override { log->push_back(name + ":end"); }
  void onAnimationRepeat(IValueAnimator*) override { log->push_back(name + ":repeat"); }
  void onAnimationUpdate(IValueAnimator*) override { ++updates; }
};

// Linear interpolation keeps expected values simple: from 0 to 100 over 100 ms gives 50 at 50 ms.
SIntAnimator* IntAnimator(int from, int to, long duration) {
  SIntAnimator* a = new SIntAnimator();
  a->m_from = from;
  a->m_to = to;
  a->setDuration(duration);
  SInterpolator* linear = new SInterpolator(SInterpolator::Linear);
  a->setInterpolator(linear);
  linear->Release();
  return a;
}

IXmlDoc* Doc(const char* xml) {
  SXmlDoc* doc = new SXmlDoc();
  // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
  EXPECT_TRUE(doc->LoadBuffer(xml, (unsigned long)strlen(xml)));
  return doc;
}

class AnimationTest : public ::testing::Test {
 protected:
  // Nothing stays registered on this thread's timeline after a test.
  void TearDown() override { STimeline::EndThread(); }
};

}  // namespace

TEST(PropertyValuesHolder, ValuesOfEachTypeBetweenKeyFrames) {
  SPropertyValuesHolder* h = new SPropertyValuesHolder(L"left");
  // Three key frames evenly spaced: 0 at 0, 100 at 0.5 and 50 at 1.
  const int ints[] = {0, 100, 50};
  h->SetIntValues(ints, 3);
  int v = -1;
  struct Case {
    float fraction;
    int want;
  } cases[] = {{0.f, 0}, {0.25f, 50}, {0.5f, 100}, {0.75f, 75}, {1.f, 50}, {1.5f, 0}, {-0.5f, -100}};
  for (const Case& c : cases) {
    ASSERT_TRUE(h->GetAnimatedValue(c.fraction, &v));
    EXPECT_EQ(v, c.want) << c.fraction;
  }
  // Weights: the first segment takes three quarters of the time.
  const float w[] = {3.f, 1.f};
  // Weights 3:1 put the middle key frame at 0.75 instead of 0.5, so 0.75 now gives 100.
  ASSERT_TRUE(h->SetKeyFrameWeights(w, 2));
  h->GetAnimatedValue(0.75f, &v);
  EXPECT_EQ(v, 100);
  float back[2] = {};
  EXPECT_TRUE(h->GetKeyFrameWeights(back, 2));
  EXPECT_EQ(back[0], 3.f);
  EXPECT_FALSE(h->SetKeyFrameWeights(w, 1)) << "one weight for three key frames";
  // Reading needs exactly as many slots as there are weights (two for three key frames).
  EXPECT_FALSE(h->GetKeyFrameWeights(back, 3));

  const BYTE bytes[] = {0, 255};
  // Setting values of another type replaces the key frames. Halfway from 0 to 255 is 127.5, and
  // the test expects 128.
  h->SetByteValues(bytes, 2);
  BYTE b = 0;
  h->GetAnimatedValue(0.5f, &b);
  EXPECT_EQ(b, 128);
  EXPECT_EQ(h->GetValueType(), PT_BYTE);
  EXPECT_EQ(h->GetValueSize(), 1);

  const RECT rects[] = {{0, 0, 10, 10}, {10, 20, 30, 40}};
  h->SetRectValues(rects, 2);
  RECT r{};
  // Each rectangle field is interpolated on its own: left 0 to 10 gives 5, and bottom 10 to 40
  // gives 25.
  h->GetAnimatedValue(0.5f, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.bottom, 25);
  EXPECT_EQ(h->GetValueSize(), (int)sizeof(RECT));

  // A negative count is none; no key frames give no value.
  h->SetIntValues(ints, -4);
  EXPECT_EQ(h->GetKeyframeCount(), 0);
  EXPECT_FALSE(h->GetAnimatedValue(0.5f, &v));
  h->Release();
}

TEST(Interpolator, CurvesByNameStartAndEndWhereTheyShould) {
  struct Case {
    const wchar_t* name;
    float at0, at1;
  } cases[] = {{L"linear", 0, 1}, {L"accelerate", 0, 1}, {L"decelerate", 0, 1}, {L"accelerateDecelerate", 0, 1},
               {L"bounce", 0, 1}, {L"overshoot", 0, 1},  {L"anticipate", 0, 1}, {L"anticipateOvershoot", 0, 1},
               {L"cycle", 0, 0}};
  // The end value is checked more loosely than the start.
  for (const Case& c : cases) {
    SInterpolator* i = SInterpolator::CreateByName(c.name);
    ASSERT_TRUE(i) << c.name;
    EXPECT_NEAR(i->getInterpolation(0.f), c.at0, 1e-3) << c.name;
    EXPECT_NEAR(i->getInterpolation(1.f), c.at1, 2e-2) << c.name;
    i->Release();
  }
  // The interpolator's class name after an "interpolator:" prefix is also accepted.
  SInterpolator* acc = SInterpolator::CreateByName(L"interpolator:AccelerateInterpolator");
  ASSERT_TRUE(acc);
  // Accelerate stays below the linear value at the midpoint.
  EXPECT_LT(acc->getInterpolation(0.5f), 0.5f);
  acc->Release();
  SInterpolator* over = SInterpolator::CreateByName(L"overshoot");
  EXPECT_GT(over->getInterpolation(0.7f), 1.f) << "overshoots before it settles";
  over->Release();
  // Unknown and null names give no interpolator.
  EXPECT_EQ(SInterpolator::CreateByName(L"nonesuch"), nullptr);
  EXPECT_EQ(SInterpolator::CreateByName(nullptr), nullptr);
}

TEST_F(AnimationTest, SeekingGivesTheValueOfThatTimeWithRepeatsReversed) {
  SIntAnimator* a = IntAnimator(0, 100, 100);
  // One reversed repeat: 0 to 100 over the first 100 ms, then 100 back to 0, for 200 ms in all.
  a->setRepeatCount(1);
  a->setRepeatMode(RepeatMode_Reverse);
  struct Case {
    long time;
    int want;
  } cases[] = {{0, 0}, {50, 50}, {100, 100}, {125, 75}, {200, 0}, {500, 0}};
  for (const Case& c : cases) {
    a->setCurrentPlayTime(c.time);
    EXPECT_EQ(a->m_value, c.want) << c.time;
  }
  EXPECT_EQ(a->getTotalDuration(), 200);
  // A repeat count of -1 repeats without end, so the total duration is -1.
  a->setRepeatCount(-1);
  EXPECT_EQ(a->getTotalDuration(), -1);
  a->setDuration(-5);
  EXPECT_EQ(a->getDuration(), 0) << "a negative duration counts as 0";
  a->Release();
}

TEST_F(AnimationTest, AnimatorRunsOnTheTimelineToItsEndAndKeepsItselfAlive) {
  std::vector<std::string> log;
  Recorder rec(&log, "a");
  SIntAnimator* a = IntAnimator(0, 100, 60);
  a->addListener(&rec);
  a->addUpdateListener(&rec);
  // start(nullptr) registers the animator on this thread's timeline.
  a->start(nullptr);
  EXPECT_TRUE(a->isStarted());
  a->AddRef();
  // Release returns the count left: 2 means that running holds a reference of its own.
  EXPECT_EQ(a->Release(), 2) << "the caller's reference and the running one";
  a->Release();  // the caller lets go while it runs
  // Waits for two reports, start and end.
  RunFrames([&] { return log.size() >= 2; });
  EXPECT_EQ(log, (std::vector<std::string>{"a:start", "a:end"}));
  EXPECT_GE(rec.updates, 2);
  // The animator leaves the timeline once it ends.
  EXPECT_EQ(STimeline::ForThread()->HandlerCount(), 0u);
}

TEST_F(AnimationTest, SetPlaysInSequenceOrTogetherAndEndsAfterItsMembers) {
  for (AnimatorSetPlayMode mode : {PLAY_SEQUENTIALLY, PLAY_TOGETHER}) {
    std::vector<std::string> log;
    Recorder ra(&log, "a"), rb(&log, "b"), rs(&log, "set");
    SAnimatorSet* set = new SAnimatorSet();
    set->SetPlayMode(mode);
    SIntAnimator* a = IntAnimator(0, 1, 30);
    SIntAnimator* b = IntAnimator(0, 1, 60);
    a->addListener(&ra);
    b->addListener(&rb);
    set->addListener(&rs);
    EXPECT_TRUE(set->AddAnimator(a));
    EXPECT_TRUE(set->AddAnimator(b));
    EXPECT_FALSE(set->AddAnimator(a)) << "once";
    EXPECT_FALSE(set->AddAnimator(set)) << "a set never holds itself";
    set->start(nullptr);
    RunFrames([&] { return !set->isStarted(); });
    // In sequence, b starts only after a ends. Together, both start at once, and a (30 ms) ends
    // before b (60 ms).
    if (mode == PLAY_SEQUENTIALLY)
      EXPECT_EQ(log, (std::vector<std::string>{"set:start", "a:start", "a:end", "b:start", "b:end", "set:end"}));
    else
      EXPECT_EQ(log, (std::vector<std::string>{"set:start", "a:start", "b:start", "a:end", "b:end", "set:end"}));
    a->Release();
    b->Release();
    set->Release();
  }
}

TEST_F(AnimationTest, AfterAndWithOrderMembersAndSetsNestWithoutCycles) {
  std::vector<std::string> log;
  Recorder ra(&log, "a"), rb(&log, "b"), rc(&log, "c");
  SAnimatorSet* set = new SAnimatorSet();
  SIntAnimator* a = IntAnimator(0, 1, 30);
  SIntAnimator* b = IntAnimator(0, 1, 30);
  SIntAnimator* c = IntAnimator(0, 1, 60);
  a->addListener(&ra), b->addListener(&rb), c->addListener(&rc);
  EXPECT_TRUE(set->AddAnimatorAfter(b, a));  // adds a as well
  // c runs with b, so both follow a. c is longer (60 ms against 30), so its end is the last
  // report.
  EXPECT_TRUE(set->AddAnimatorWith(c, b));
  EXPECT_EQ(set->GetAnimatorCount(), 3);
  // a comes first because AddAnimatorAfter put it ahead of b.
  EXPECT_EQ(set->GetAnimatorAt(0), a);
  // Index 3 is past the three members.
  EXPECT_EQ(set->GetAnimatorAt(3), nullptr);
  SAnimatorSet* outer = new SAnimatorSet();
  EXPECT_TRUE(outer->AddAnimator(set));
  EXPECT_FALSE(set->AddAnimator(outer)) << "the inner set would hold the outer one";
  outer->start(nullptr);
  RunFrames([&] { return !outer->isStarted(); });
  // Three members report start and end each, giving six. The order of b's and c's reports between
  // a's end and c's end is not checked.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0], "a:start");
  EXPECT_EQ(log[1], "a:end");
  EXPECT_EQ(log[5], "c:end");
  outer->Release();
  a->Release(), b->Release(), c->Release(), set->Release();
}

TEST_F(AnimationTest, GroupReportsOnceWhenEveryStartedMemberHasEnded) {
  struct Listener : IAnimatorGroupListerer {
    int ends = 0, id = -1;
    void OnAnimatorGroupEnd(IAnimatorGroup*, int nID) override { ++ends, id = nID; }
  } listener;
  // The group reports back this id, 7, to its listener.
  SAnimatorGroup* group = new SAnimatorGroup(7);
  group->SetListener(&listener);
  SIntAnimator* a = IntAnimator(0, 1, 20);
  SIntAnimator* b = IntAnimator(0, 1, 60);
  EXPECT_TRUE(group->AddAnimator(a));
  EXPECT_TRUE(group->AddAnimator(b));
  a->start(nullptr);
  b->start(nullptr);
  // Also stops once both members have finished, so a missing report fails the EXPECT below instead
  // of hanging.
  RunFrames([&] { return listener.ends > 0 || (!a->isStarted() && !b->isStarted()); });
  EXPECT_EQ(listener.ends, 1);
  EXPECT_EQ(listener.id, 7);
  // The group holds its members: they outlive the caller's references.
  a->Release();
  b->Release();
  group->Release();
}

TEST_F(AnimationTest, EndAndCancelFromInsideReportsAndAtTheTimelinesEnd) {
  struct Ender : IAnimatorUpdateListener, IAnimatorListener {
    int updates = 0, ends = 0;
    void onAnimationUpdate(IValueAnimator* a) override {
      // Ends the animator from inside its own second update.
      if (++updates == 2) a->end();
    }
    void onAnimationStart(IValueAnimator*) override {}
    void onAnimationEnd(IValueAnimator*) override { ++ends; }
    void onAnimationRepeat(IValueAnimator*) override {}
  } ender;
  SIntAnimator* a = IntAnimator(0, 100, 10000);
  a->addUpdateListener(&ender);
  a->addListener(&ender);
  a->start(nullptr);
  RunFrames([&] { return !a->isStarted(); });
  EXPECT_EQ(ender.ends, 1);
  EXPECT_EQ(a->m_value, 100) << "end jumps to the end value";
  a->removeUpdateListener(&ender);
  // The update listener is removed, so this run is not ended by it again.
  a->start(nullptr);
  // Cancel reports through onAnimationEnd as well, making ends 2.
  a->cancel();
  EXPECT_EQ(ender.ends, 2);
  // Still running when the timeline ends: stopped without a report, and its reference given back.
  a->start(nullptr);
  // Ends the timeline while the animator runs.
  STimeline::EndThread();
  EXPECT_EQ(ender.ends, 2);
  EXPECT_FALSE(a->isStarted());
  a->AddRef();
  // Release returns 1: only the test's reference is left, so the running one has been given back.
  EXPECT_EQ(a->Release(), 1);
  a->Release();
}

TEST(ValueAnimator, UpdateListenersChangedDuringTheirRound) {
  // Listeners A, B, C, and D (not listed at first): each logs its name and may change the list.
  // A round calls those listed when it began that are still listed at their turn; a round run
  // from inside a listener (a seek) does the same over the list as it is then.
  enum Action { kNone, kRemoveNext, kRemoveSelf, kAddD, kRemoveOthers, kRemoveAll, kMoveNextToEnd, kSeekOnce };
  struct Named : IAnimatorUpdateListener {
    char name = '?';
    Action action = kNone;
    std::string* log = nullptr;
    Named* next = nullptr;
    std::vector<Named*>* all = nullptr;
    bool seeked = false;
    void onAnimationUpdate(IValueAnimator* a) override {
      *log += name;
      switch (action) {
        case kRemoveNext:
          a->removeUpdateListener(next);
          break;
        case kRemoveSelf:
          a->removeUpdateListener(this);
          break;
        case kAddD:
          // Index 3 is D, which is not listed at first.
          a->addUpdateListener((*all)[3]);
          break;
        case kRemoveOthers:
          for (Named* n : *all)
            if (n != this) a->removeUpdateListener(n);
          break;
        case kRemoveAll:
          a->removeAllUpdateListeners();
          break;
        case kMoveNextToEnd:
          // Removing a listener and adding it again moves it to the end of the list.
          a->removeUpdateListener(next);
          a->addUpdateListener(next);
          break;
        case kSeekOnce:
          if (!seeked) {
            seeked = true;
            // A seek from inside a listener runs a nested round before the outer round continues.
            a->setCurrentPlayTime(10);
          }
          break;
        default:
          break;
      }
    }
  };
  struct Case {
    const char* what;
    Action a, b;
    const char* first;   // the first round
    const char* second;  // the round after it
  } cases[] = {
      {"no change", kNone, kNone, "ABC", "ABC"},
      {"A removes B", kRemoveNext, kNone, "AC", "AC"},
      {"A removes itself", kRemoveSelf, kNone, "ABC", "BC"},
      {"A adds D", kAddD, kNone, "ABC", "ABCD"},
      {"B removes the others", kNone, kRemoveOthers, "AB", "B"},
      {"A removes all", kRemoveAll, kNone, "A", ""},
      {"A moves B to the end", kMoveNextToEnd, kNone, "ABC", "ACB"},
      {"A seeks, B removes C", kSeekOnce, kRemoveNext, "AABB", "AB"},
      {"B seeks", kNone, kSeekOnce, "ABABCC", "ABC"},
  };
  // Trace of "B seeks": A logs, then B logs and seeks. The nested round calls A, B (which has
  // already seeked) and C. The outer round then reaches C, giving "ABABCC".
  for (const Case& c : cases) {
    std::string log;
    std::vector<Named*> all;
    // n[3] is D, which the loop below leaves out of the animator's list.
    Named n[4];
    for (int i = 0; i < 4; i++) {
      n[i].name = (char)('A' + i);
      n[i].log = &log;
      n[i].all = &all;
      // next wraps around, so D's next is A.
      n[i].next = &n[(i + 1) % 4];
      all.push_back(&n[i]);
    }
    n[0].action = c.a;
    n[1].action = c.b;
    SIntAnimator* anim = IntAnimator(0, 100, 100);
    for (int i = 0; i < 3; i++) anim->addUpdateListener(&n[i]);
    // Each setCurrentPlayTime runs one round of update listeners.
    anim->setCurrentPlayTime(0);
    EXPECT_EQ(log, c.first) << c.what;
    log.clear();
    // Actions are cleared, so the second round shows only the list that the first round left.
    for (Named& x : n) x.action = kNone;
    anim->setCurrentPlayTime(50);
    EXPECT_EQ(log, c.second) << c.what;
    anim->Release();
  }
}

TEST(ViewAnimation, TransformationAtGivenTimesWithRepeatsAndReports) {
  struct Listener : IAnimationListener {
    std::vector<std::string> log;
    void OnAnimationStart(IAnimation*) override { log.push_back("start"); }
    void OnAnimationStop(IAnimation*) override { log.push_back("stop"); }
    void OnAnimationRepeat(IAnimation*) override { log.push_back("repeat"); }
  } listener;
  SAlphaAnimation* a = new SAlphaAnimation(1.f, 0.f);
  a->setDuration(100);
  a->setRepeatCount(1);
  a->setRepeatMode(RepeatMode_Reverse);
  a->setAnimationListener(&listener);
  // Times passed to getTransformation are absolute, counted from this start time of 1000.
  a->setStartTime(1000);
  STransformation t;
  struct Step {
    unsigned long time;
    float alpha;
    int more;
  } steps[] = {{1000, 1.f, 1}, {1050, 0.5f, 1}, {1100, 0.f, 1}, {1150, 0.f, 1}, {1200, 0.5f, 1}, {1250, 1.f, 0}};
  for (const Step& s : steps) {
    t.Clear();
    EXPECT_EQ(a->getTransformation(s.time, &t), s.more) << s.time;
    EXPECT_NEAR(t.GetAlpha(), s.alpha, 1e-4) << s.time;
  }
  EXPECT_EQ(listener.log, (std::vector<std::string>{"start", "repeat", "stop"}));
  EXPECT_TRUE(a->hasEnded());
  EXPECT_EQ(a->getTransformation(1300, nullptr), 0) << "no transformation to write is no fault";

  STranslateAnimation* tr = new STranslateAnimation();
  // A percentage with FALSE is taken relative to the animation's own size, here half of the width
  // 200 given to initialize.
  tr->SetAttributeW(L"toXDelta", L"50%", FALSE);
  tr->initialize(200, 10, 400, 100, 100);
  tr->setDuration(100);
  tr->setStartTime(0);
  t.Clear();
  tr->getTransformation(100, &t);
  // Element 2 of the matrix is the x translation at the end of the run.
  EXPECT_FLOAT_EQ(t.GetMatrix()[2], 100.f) << "half of the window's width";
  // The clone keeps the original's duration.
  IAnimation* copy = tr->clone();
  EXPECT_EQ(copy->getDuration(), 100);
  copy->Release();
  tr->Release();
  a->Release();
}

TEST_F(AnimationTest, ResourcesInTheirXmlForms) {
  struct Case {
    const char* xml;
    const wchar_t* cls;
  } cases[] = {
      {"<IntAnimator duration='100' from='1' to='9' repeatCount='-1' repeatMode='reverse'/>", L"IntAnimator"},
      {"<FloatAnimator from='0.5' to='1.5' startDelay='20'/>", L"FloatAnimator"},
      {"<ColorAnimator from='#ff000080' to='#00ff00'/>", L"ColorAnimator"},
      {"<PointAnimator from='1,2' to='3,4' interpolator='bounce'/>", L"PointAnimator"},
      {"<SizeAnimator from='1,2' to='3,4'/>", L"SizeAnimator"},
      {"<RectAnimator from='1,2,3,4' to='5,6,7,8'/>", L"RectAnimator"},
      {"<set ordering='sequentially'><IntAnimator/><FloatAnimator/></set>", L"AnimatorSet"},
      {"<PropertyAnimator><holder name='left' type='int' values='0;50;10'/></PropertyAnimator>", L"PropertyAnimator"},
  };
  // The loader picks the class from the element name, e.g. "set" gives an AnimatorSet.
  for (const Case& c : cases) {
    IXmlDoc* doc = Doc(c.xml);
    IValueAnimator* a = SAnimationLoader::ValueAnimatorFromXml(doc->Root()->FirstChild());
    ASSERT_TRUE(a) << c.xml;
    EXPECT_TRUE(a->IsClass(c.cls)) << c.xml;
    a->Release();
    doc->Release();
  }
  IXmlDoc* doc = Doc(cases[0].xml);
  auto* i = static_cast<SIntAnimator*>(SAnimationLoader::ValueAnimatorFromXml(doc->Root()->FirstChild()));
  EXPECT_EQ(i->m_from, 1);
  EXPECT_EQ(i->m_to, 9);
  EXPECT_EQ(i->getRepeatCount(), -1);
  EXPECT_EQ(i->getRepeatMode(), RepeatMode_Reverse);
  i->Release();
  doc->Release();
  unsigned c = 0;
  EXPECT_TRUE(SAnimationLoader::ParseColor(L"#ff000080", &c));
  EXPECT_EQ(c, 0x800000ffu) << "red in bits 0-7, alpha in bits 24-31";
  // A value with too few digits is rejected.
  EXPECT_FALSE(SAnimationLoader::ParseColor(L"#ff00", &c));

  // The unknown child is skipped, leaving two members, and the set's duration attribute becomes
  // its own duration.
  doc = Doc("<set duration='300'><alpha fromAlpha='1' toAlpha='0'/><scale toXScale='2'/><unknown/></set>");
  IAnimation* set = SAnimationLoader::AnimationFromXml(doc->Root()->FirstChild());
  ASSERT_TRUE(set);
  EXPECT_EQ(static_cast<SAnimationSet*>(set)->GetAnimationCount(), 2u);
  EXPECT_EQ(set->getDuration(), 300);
  EXPECT_TRUE(set->hasAlpha());
  set->Release();
  doc->Release();
  // A null node gives no animator.
  EXPECT_EQ(SAnimationLoader::ValueAnimatorFromXml(nullptr), nullptr);
}
