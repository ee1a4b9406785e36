// Script animators seen from native code: callback cycles through animators, sets, property
// animators and groups are collected, and an animator the framework still runs when its script
// object goes makes no script calls and ends on its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include "kuvo4/kuvo4_animation.h"
#include "kuvo4js.h"
#include "wait_until.h"

using namespace KUVO;

namespace {

class AnimBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IObjRef* obj = nullptr;
    ASSERT_TRUE(SCreateInstance(&obj));
    factory_ = static_cast<IScriptFactory*>(obj);
    ASSERT_EQ(factory_->CreateScriptModule(&module_), S_OK);
    ctx_ = static_cast<qjsbind::Context*>(module_->GetScriptEngine())->context();
    Run("import * as k from 'kuvo4'; globalThis.k = k; globalThis.calls = 0;");
  }
  void TearDown() override {
    if (module_) module_->Release();
    if (factory_) factory_->Release();
    STimeline::EndThread();
  }
  void Run(const std::string& script) { ASSERT_TRUE(module_->executeScriptBuffer(script.c_str(), 0)) << script; }
  void Gc() { JS_RunGC(JS_GetRuntime(ctx_)); }
  int64_t ObjectCount() {
    JSMemoryUsage usage;
    JS_ComputeMemoryUsage(JS_GetRuntime(ctx_), &usage);
    return usage.obj_count;
  }
  int Calls() {
    qjsbind::Value g(ctx_, JS_GetGlobalObject(ctx_));
    return g.GetProperty("calls").ToInt32();
  }
  // Runs the thread's timeline by hand until `done` (true) or a hang (false).
  template <class Done>
  bool FramesUntil(Done done) {
    return testsupport::WaitUntil([&] {
      STimeline::ForThread()->Frame();
      return done();
    });
  }

  IScriptFactory* factory_ = nullptr;
  IScriptModule* module_ = nullptr;
  JSContext* ctx_ = nullptr;
};

}  // namespace

TEST_F(AnimBindingTest, CyclesThroughCallbacksAreCollected) {
  Gc();
  int64_t before = ObjectCount();
  Run("for (let i = 0; i < 100; i++) {\n"
      "  for (const a of [new k.SValueAnimator(), new k.SPropertyAnimator(), new k.SAnimatorSet()]) {\n"
      "    const handler = {a};\n"
      "    a.cbHandler = handler;\n"
      "    a.onAnimationEnd = () => a.Start(0);\n"
      "    a.onAnimationUpdate = function () { return String(a) + String(handler); };\n"
      "  }\n"
      "  const g = new k.SAnimatorGroup();\n"
      "  g.cbHandler = {g};\n"
      "  g.onAnimatorGroupEnd = () => g.AddRef();\n"
      "}\n");
  Gc();
  EXPECT_LT(ObjectCount() - before, 50) << "animators in cycles were kept";
}

TEST_F(AnimBindingTest, RunningAnimatorOutlivesItsScriptObjectSilently) {
  Run("{\n"
      "  const s = new k.SAnimatorSet();\n"
      "  const a = new k.SPropertyAnimator();\n"
      "  a.onAnimationUpdate = () => calls++;\n"
      "  a.onAnimationEnd = () => calls++;\n"
      "  a.GetIValueAnimator().setDuration(80);\n"
      "  s.AddAnimator(a);\n"
      "  s.onAnimationEnd = () => calls++;\n"
      "  s.Start(0);\n"
      "  a.Start(0);\n"
      "}\n");
  EXPECT_TRUE(FramesUntil([&] { return Calls() > 0; })) << "updates while the script holds it";
  const int seen = Calls();
  Gc();  // both script objects go while the framework runs their animators
  EXPECT_TRUE(FramesUntil([] { return STimeline::ForThread()->HandlerCount() == 0; }))
      << "the animators run to their end";
  EXPECT_EQ(Calls(), seen) << "no script calls once the script object is gone";
}
