// The base of natives that call back into script: the `this` rules, what a call reports, the
// thread rule, marking, the finalizer's share, the posting gate, task arguments and keeping the
// script object alive.
#include <thread>
#include <vector>

#include "binding_fixture.h"

using namespace qjsbind;
using bt::Env;

namespace {

int g_alive = 0;  // Pinger objects not yet deleted

// A callback native as the framework sees one: counted, with a callback member and a queue of
// reports that its finalizer empties.
class Pinger : public ScriptCallbacks<Pinger> {
 public:
  Pinger(JSContext* ctx, CallbackThis rule) : ScriptCallbacks(ctx, rule, {&onPing}) { g_alive++; }

  void AddRef() { refs++; }
  void Release() {
    if (--refs == 0) delete this;
  }

  Reply Ping(int n) { return Invoke(onPing, n, std::string("text")); }
  // Queues a report while the script object exists.
  bool Report() {
    return PostWhileAttached([this] { queued++; });
  }
  // The same, with the wake-up of the script thread made once the gate is open again: records how
  // many reports it found queued.
  bool ReportAndWake() {
    return PostWhileAttached([this] { queued++; }, [this] { wakes.push_back(queued); });
  }
  using ScriptSide::KeepScriptObject;
  using ScriptSide::LetGoScriptObject;

  Value onPing;
  int refs = 1;
  int queued = 0;
  int dropped = 0;
  std::vector<int> wakes;

 private:
  ~Pinger() { g_alive--; }
  void DropQueuedReports() override {
    dropped += queued;
    queued = 0;
  }
};

Pinger* g_last = nullptr;  // the native object of the last `new Ping...()`

Pinger* NewPinger(Context* c) { return g_last = new Pinger(c->context(), CallbackThis::kHandlerOrSelf); }
Pinger* NewAsIsPinger(Context* c) { return g_last = new Pinger(c->context(), CallbackThis::kHandler); }

int Fire(Pinger* p, int n) {
  Reply r = p->Ping(n);
  return r.returned() ? r.value().ToInt32() : (r.outcome() == Reply::kThrew ? -2 : -1);
}

class Callbacks : public ::testing::Test {
 protected:
  void SetUp() override {
    Module* m = env.ctx->NewModule("cb");
    {
      JsClass<Pinger> k(m, "Pinger");
      k.NewClass();
      k.AddGetSet("cbHandler", &Pinger::cbHandler).AddGetSet("onPing", &Pinger::onPing).AddFunc("Fire", &Fire);
      k.AddCtor<&NewPinger>(1);
    }
    g_alive = 0;
  }
  std::string Run(const std::string& body) { return env.Run("import {Pinger} from 'cb';\n" + body); }

  Env env;
};

TEST_F(Callbacks, ThisRulesAndReplies) {
  struct {
    const char* setup;
    const char* want;  // Fire(3)
  } cases[] = {
      {"p.onPing = function (n, t) { return this === p ? n * 10 + t.length : 0; }", "34"},
      {"const h = {k: 5}; p.cbHandler = h; p.onPing = function (n) { return this.k + n; }", "8"},
      {"p.cbHandler = 7; p.onPing = function () { return this === p ? 1 : 0; }", "1"},  // not an object
      {"p.onPing = 12", "-1"},                                                          // not a function
      {"p.onPing = () => { throw new Error('ping failed'); }", "-2"},
  };
  for (auto& c : cases) {
    bt::g_out.clear();
    EXPECT_EQ(Run(std::string("const p = new Pinger(); ") + c.setup + "; r = p.Fire(3)"), c.want) << c.setup;
  }
  // The exception was written out once.
  EXPECT_EQ(bt::g_out.find("ping failed"), bt::g_out.rfind("ping failed")) << bt::g_out;
  EXPECT_NE(bt::g_out.find("ping failed"), std::string::npos);

  // kHandler: cbHandler as it is, undefined included.
  Pinger* p = NewAsIsPinger(env.ctx.get());
  ASSERT_EQ(Run("globalThis.fn = function () { return this === undefined ? 4 : 5; }; r = 1"), "1");
  Value global(env.jsctx(), JS_GetGlobalObject(env.jsctx()));
  p->onPing = global.GetProperty("fn");
  EXPECT_EQ(p->Ping(0).value().ToInt32(), 4);
  p->DetachScript();
}

TEST_F(Callbacks, NoScriptCallsOffTheScriptThread) {
  ASSERT_EQ(Run("globalThis.calls = 0; globalThis.p = new Pinger(); p.onPing = () => ++calls; r = p.Fire(1)"), "1");
  Pinger* p = g_last;
  Reply::Outcome outcome = Reply::kReturned;
  std::thread other([&] { outcome = p->Ping(2).outcome(); });
  other.join();
  EXPECT_EQ(outcome, Reply::kNotCalled);
  EXPECT_EQ(Run("r = calls"), "1");
}

// The finalizer gives up the script's side only: the object lives on with its other holders,
// makes no script calls, queues no reports, and goes with the last reference.
TEST_F(Callbacks, FinalizerGivesUpTheScriptSideOnly) {
  ASSERT_EQ(Run("globalThis.p = new Pinger(); p.onPing = () => 1; r = p.Fire(0)"), "1");
  Pinger* p = g_last;
  p->AddRef();  // a framework holder
  EXPECT_TRUE(p->Report());
  EXPECT_TRUE(p->Report());
  Run("globalThis.p = undefined; r = 0");
  env.Gc();
  ASSERT_EQ(g_alive, 1);
  EXPECT_FALSE(p->attached());
  EXPECT_EQ(p->dropped, 2);  // the queued reports went with the script side
  EXPECT_FALSE(p->Report());
  EXPECT_EQ(p->Ping(1).outcome(), Reply::kNotCalled);
  EXPECT_EQ(p->onPing.context(), nullptr);
  EXPECT_EQ(p->refs, 1);
  p->Release();
  EXPECT_EQ(g_alive, 0);
}

// A report's wake-up follows the report, and there is none once the script side is gone.
TEST_F(Callbacks, WakeUpFollowsItsQueuedReportOnly) {
  ASSERT_EQ(Run("globalThis.p = new Pinger(); r = 0"), "0");
  Pinger* p = g_last;
  p->AddRef();  // a framework holder
  EXPECT_TRUE(p->ReportAndWake());
  EXPECT_TRUE(p->ReportAndWake());
  EXPECT_EQ(p->wakes, (std::vector<int>{1, 2}));
  Run("globalThis.p = undefined; r = 0");
  env.Gc();
  EXPECT_EQ(p->dropped, 2);
  EXPECT_FALSE(p->ReportAndWake());
  EXPECT_EQ(p->wakes.size(), 2u) << "nothing was queued, so nothing is woken";
  p->Release();
  EXPECT_EQ(g_alive, 0);
}

// The mark hook reports the callbacks: an object referenced only through its own callback and
// cbHandler is collected.
TEST_F(Callbacks, CyclesThroughCallbacksAreCollected) {
  Run("{ const p = new Pinger(); p.onPing = () => p; p.cbHandler = {p}; } r = 0");
  env.Gc();
  EXPECT_EQ(g_alive, 0);
  // Still reachable: a collection keeps it and its callback.
  Run("globalThis.p = new Pinger(); p.onPing = ((k) => () => k)(9); r = 0");
  env.Gc();
  EXPECT_EQ(Run("r = p.Fire(0)"), "9");
}

TEST_F(Callbacks, TaskArgumentsHoldAReference) {
  Pinger* p = NewPinger(env.ctx.get());
  {
    Pinger::TaskArg<std::string> a(p, "path");
    EXPECT_EQ(p->refs, 2);
    Pinger::TaskArg<std::string> copy(a);  // a queue's clone
    EXPECT_EQ(p->refs, 3);
    EXPECT_EQ(static_cast<const std::string&>(copy), "path");
  }
  EXPECT_EQ(p->refs, 1);
  p->DetachScript();
  EXPECT_EQ(g_alive, 0);
}

// A kept script object outlives every script reference until it is let go; the handle that
// LetGo returns keeps it through the outcome's callback.
TEST_F(Callbacks, KeptScriptObjectLivesUntilLetGo) {
  ASSERT_EQ(Run("globalThis.p = new Pinger(); p.onPing = (n) => n + 1; r = 0"), "0");
  Pinger* p = g_last;
  p->KeepScriptObject();
  Run("globalThis.p = undefined; r = 0");
  env.Gc();
  ASSERT_EQ(g_alive, 1);
  {
    Value held = p->LetGoScriptObject();
    env.Gc();
    ASSERT_EQ(g_alive, 1);
    EXPECT_EQ(p->Ping(4).value().ToInt32(), 5);
  }
  env.Gc();
  EXPECT_EQ(g_alive, 0);
}

}  // namespace
