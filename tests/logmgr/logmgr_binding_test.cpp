// JsLogFileBuilder seen from the log manager's side: the answers of buildOutputFile, the thread
// rule, and the lifetime of builders whose script object is gone.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kuvo4js.h"

using namespace KUVO;

namespace {

// g_lock guards g_records, because the log callback can be reached from any thread, including the
// extra thread started in the thread test.
std::mutex g_lock;
std::vector<std::string> g_records;

// Installed as the log callback in SetUp; keeps only the message text, and turns a null message
// into "" so that Logged can search every record alike.
void Capture(const char*, const char* msg, int, const char*, int, const char*, void*) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_records.push_back(msg ? msg : "");
}

class BuilderTest : public ::testing::Test {
 protected:
  // The callback goes in before the factory and module are created, so anything they log is
  // captured too; the module's engine supplies the qjsbind Context and the raw JSContext that
  // every helper below uses.
  void SetUp() override {
    SLog::setLogCallback(&Capture);
    IObjRef* obj = nullptr;
    ASSERT_TRUE(SCreateInstance(&obj));
    factory_ = static_cast<IScriptFactory*>(obj);
    ASSERT_EQ(factory_->CreateScriptModule(&module_), S_OK);
    context_ = static_cast<qjsbind::Context*>(module_->GetScriptEngine());
    ctx_ = context_->context();
  }
  // Removes the callback and empties the captured records, so a later test never sees this test's
  // messages.
  void TearDown() override {
    if (module_) module_->Release();
    if (factory_) factory_->Release();
    SLog::setLogCallback(nullptr);
    std::lock_guard<std::mutex> guard(g_lock);
    g_records.clear();
  }
  // A failed execution fails the test at once and prints the script text that failed.
  void Run(const std::string& script) { ASSERT_TRUE(module_->executeScriptBuffer(script.c_str(), 0)) << script; }
  qjsbind::Value Global(const char* name) {
    qjsbind::Value g(ctx_, JS_GetGlobalObject(ctx_));
    return g.GetProperty(name);
  }
  // The native builder behind global `name`.
  IOutputFileBuilder* Builder(const char* name) {
    qjsbind::Value v = Global(name);
    // The holder slot of the script object stores an IOutputFileBuilder pointer; when no holder is
    // found, Builder returns null, and tests assert on that first.
    void* holder = qjsbind::HolderOf(ctx_, v.get(), 0, nullptr);
    return holder ? *static_cast<IOutputFileBuilder**>(holder) : nullptr;
  }
  // Every callback the tests install increments the script global `calls`, so comparing this
  // counter before and after a native call shows whether script code ran.
  int Calls() { return Global("calls").ToInt32(); }
  bool Logged(const std::string& needle) {
    std::lock_guard<std::mutex> guard(g_lock);
    for (const auto& r : g_records)
      if (r.find(needle) != std::string::npos) return true;
    return false;
  }
  // Counts the live objects of the whole runtime; the cycle test compares this count before and
  // after garbage collection.
  int64_t ObjectCount() {
    JSMemoryUsage usage;
    JS_ComputeMemoryUsage(JS_GetRuntime(ctx_), &usage);
    return usage.obj_count;
  }

  IScriptFactory* factory_ = nullptr;
  IScriptModule* module_ = nullptr;
  qjsbind::Context* context_ = nullptr;
  JSContext* ctx_ = nullptr;
};

// Each test starts from this text: `calls` at 0 and a fresh global builder `b`, which Builder("b")
// then resolves.
const char kPrelude[] =
    "import * as k from 'kuvo4';\n"
    "globalThis.calls = 0;\n"
    "globalThis.b = new k.JsLogFileBuilder();\n";

TEST_F(BuilderTest, AnswersByWhatTheCallbackReturns) {
  // The callback stores its three arguments, the type of the second and whether `this` is `b` in
  // `seen`; it throws when result is 'throw', and otherwise returns result, calling it with the
  // name first if it is a function.
  Run(std::string(kPrelude) +
      "globalThis.result = undefined;\n"
      "b.onBuildOutputFile = function (name, value, number) {\n"
      "  calls++;\n"
      "  globalThis.seen = [name, typeof value, value, number, this === b];\n"
      "  if (result === 'throw') throw new Error('builder failed');\n"
      "  return typeof result === 'function' ? result(name) : result;\n"
      "};\n");
  IOutputFileBuilder* b = Builder("b");
  ASSERT_NE(b, nullptr);
  struct Case {
    const char* result;  // script expression for `result`
    BOOL answer;
    const char* buffer;  // the buffer afterwards
  };
  // Every case is run with size 8. '1234567' needs 7 + 1 = 8 bytes and fits; '12345678' needs 9
  // and is refused; the limit applies to encoded bytes, not characters. A number, undefined and a
  // thrown error also give FALSE and leave the buffer as it was.
  const Case cases[] = {
      {"'app.log'", TRUE, "app.log"},
      {"'1234567'", TRUE, "1234567"},                          // size - 1 bytes: fits with its terminator
      {"'12345678'", FALSE, "untouched"},                      // size bytes: refused
      {"'\\u00e9\\u00e9\\u00e9\\u00e9'", FALSE, "untouched"},  // 4 characters, 8 bytes
      {"''", TRUE, ""},
      {"42", FALSE, "untouched"},
      {"undefined", FALSE, "untouched"},
      {"'throw'", FALSE, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Run(std::string("globalThis.result = ") + c.result + ";");
    // The buffer holds 16 bytes but only 8 are offered, so the refusals come from the size
    // argument and not from the real capacity. It is reset to "untouched" in each case, so any
    // write at all would show.
    char buf[16] = "untouched";
    int before = Calls();
    EXPECT_EQ(b->buildOutputFile(buf, 8, "logger", 7, -3), c.answer);
    EXPECT_STREQ(buf, c.buffer);
    // A refusal still counts as exactly one script call, even for a non-string result or a throw.
    EXPECT_EQ(Calls(), before + 1);
  }
  // The thrown error is written out through the log callback, and no exception is left pending on
  // the context afterwards.
  EXPECT_TRUE(Logged("builder failed")) << "the exception was not written out";
  JSValue pending = JS_GetException(ctx_);
  EXPECT_TRUE(JS_IsNull(pending));
  JS_FreeValue(ctx_, pending);

  // The arguments: name (null gives ""), an unsigned 64-bit BigInt and a number.
  Run("globalThis.result = (name) => name + '.log';");
  char buf[64];
  // ~0ul reaches the script as the BigInt 18446744073709551615, that is 2^64 − 1, and 5 as a plain
  // number; with no cbHandler set, `this` is the builder itself.
  ASSERT_TRUE(b->buildOutputFile(buf, sizeof(buf), "\xE6\x97\xA5\xE5\xBF\x97", ~0ul, 5));
  EXPECT_STREQ(buf, "\xE6\x97\xA5\xE5\xBF\x97.log");
  // JSON.stringify cannot serialize a BigInt, so the value is turned into a string first.
  Run("globalThis.seenText = JSON.stringify([seen[0], seen[1], String(seen[2]), seen[3], seen[4]]);");
  EXPECT_EQ(Global("seenText").ToString(), "[\"\xE6\x97\xA5\xE5\xBF\x97\",\"bigint\",\"18446744073709551615\",5,true]");
  // A null name reaches the script as "", so the callback returns ".log".
  ASSERT_TRUE(b->buildOutputFile(buf, sizeof(buf), nullptr, 0, 0));
  EXPECT_STREQ(buf, ".log");
}

TEST_F(BuilderTest, ThisIsTheHandlerObjectOrTheBuilder) {
  Run(std::string(kPrelude) +
      "b.onBuildOutputFile = function () { return this === b ? 'builder' : (this.tag || 'other'); };\n");
  IOutputFileBuilder* b = Builder("b");
  struct Case {
    const char* handler;
    const char* expect;
  };
  // An object handler becomes `this`; the primitive 5 and undefined are not used, and `this` falls
  // back to the builder.
  const Case cases[] = {{"({tag: 'handler'})", "handler"}, {"5", "builder"}, {"undefined", "builder"}};
  for (const Case& c : cases) {
    Run(std::string("b.cbHandler = ") + c.handler + ";");
    char buf[32] = "";
    ASSERT_TRUE(b->buildOutputFile(buf, sizeof(buf), "n", 0, 0)) << c.handler;
    EXPECT_STREQ(buf, c.expect) << c.handler;
  }
}

TEST_F(BuilderTest, NoCallbackOrAnotherThreadGivesFalseWithoutScriptCalls) {
  Run(std::string(kPrelude));
  IOutputFileBuilder* b = Builder("b");
  char buf[32] = "untouched";
  EXPECT_FALSE(b->buildOutputFile(buf, sizeof(buf), "n", 0, 0)) << "no callback";
  Run("b.onBuildOutputFile = 'not a function';");
  EXPECT_FALSE(b->buildOutputFile(buf, sizeof(buf), "n", 0, 0));
  Run("b.onBuildOutputFile = () => { calls++; return 'x.log'; };");
  // A size of 0 is refused as well; `calls` is still 0 after the thread call below, which shows
  // that this call ran no script either.
  EXPECT_FALSE(b->buildOutputFile(buf, 0, "n", 0, 0)) << "no room at all";
  {
    // The records are cleared here, so anything logged during the call from the other thread can
    // be told apart.
    std::lock_guard<std::mutex> guard(g_lock);
    g_records.clear();
  }
  BOOL answer = TRUE;
  // The call from a thread other than the engine's must answer FALSE without entering the engine:
  // the buffer stays untouched, `calls` stays 0 and nothing is logged.
  std::thread other([&] { answer = b->buildOutputFile(buf, sizeof(buf), "n", 0, 0); });
  other.join();
  EXPECT_FALSE(answer);
  EXPECT_STREQ(buf, "untouched");
  EXPECT_EQ(Calls(), 0);
  {
    std::lock_guard<std::mutex> guard(g_lock);
    EXPECT_TRUE(g_records.empty()) << "the engine was entered from another thread: " << g_records[0];
  }
  // The same call on the owning thread succeeds, so the callback itself was valid all along.
  EXPECT_TRUE(b->buildOutputFile(buf, sizeof(buf), "n", 0, 0));
  EXPECT_EQ(Calls(), 1);
}

TEST_F(BuilderTest, BuilderOutlivingItsScriptObjectMakesNoScriptCalls) {
  Run(std::string(kPrelude) + "b.onBuildOutputFile = () => { calls++; return 'x.log'; };\n");
  IOutputFileBuilder* b = Builder("b");
  // Once the global is deleted and collected, the native builder outlives its script object: its
  // call answers FALSE without running script, and the final Release returning 0 shows that this
  // test held the last reference.
  b->AddRef();  // as a log manager holds it
  Run("delete globalThis.b;");
  JS_RunGC(JS_GetRuntime(ctx_));
  char buf[32] = "untouched";
  EXPECT_FALSE(b->buildOutputFile(buf, sizeof(buf), "n", 0, 0));
  EXPECT_EQ(Calls(), 0);
  EXPECT_EQ(b->Release(), 0);
}

TEST_F(BuilderTest, ScriptReleaseNeverFreesWhatItsScriptObjectOwns) {
  // Release and OnFinalRelease called from script must not free the native builder that its object
  // still holds; Builder("b") below still reaches one that works.
  Run(std::string(kPrelude) +
      "b.onBuildOutputFile = () => 'kept.log';\n"
      "globalThis.counts = [b.Release(), b.Release(), b.OnFinalRelease()];\n");
  char buf[32] = "";
  EXPECT_TRUE(Builder("b")->buildOutputFile(buf, sizeof(buf), "n", 0, 0));
  EXPECT_STREQ(buf, "kept.log");
}

// A builder whose callbacks refer back to it is still collected: the builder reports what it holds.
TEST_F(BuilderTest, CyclesThroughCallbacksAreCollected) {
  // The import and a first collection happen before the baseline, so the module's own objects are
  // not counted as leftovers.
  Run("import * as k from 'kuvo4'; globalThis.k = k;");
  JS_RunGC(JS_GetRuntime(ctx_));
  int64_t before = ObjectCount();
  // Each of the 200 iterations forms cycles b → handler → b and b → closure → b; fewer than 50
  // surviving objects afterwards means the cycles were freed.
  Run("for (let i = 0; i < 200; i++) {\n"
      "  const b = new k.JsLogFileBuilder();\n"
      "  const handler = {b};\n"
      "  b.cbHandler = handler;\n"
      "  b.onBuildOutputFile = function () { return String(b) + String(handler); };\n"
      "}\n");
  JS_RunGC(JS_GetRuntime(ctx_));
  EXPECT_LT(ObjectCount() - before, 50) << "builders in cycles were kept";
}

TEST_F(BuilderTest, LogManagerTakesOnlyBuilders) {
  // Each of the four values that are not builders throws a TypeError; a real builder, null and 0
  // are accepted without pushing anything, so there are five results, the last being the manager's
  // Release count of 0.
  Run("import * as k from 'kuvo4';\n"
      "const mgr = k.CreateLogMgr();\n"
      "globalThis.results = [];\n"
      "for (const v of [{}, 5, 'x', new k.SStringA('x')]) {\n"
      "  try { mgr.setOutputFileBuilder(v); results.push('accepted'); }\n"
      "  catch (e) { results.push(e instanceof TypeError ? 'TypeError' : String(e)); }\n"
      "}\n"
      "mgr.setOutputFileBuilder(new k.JsLogFileBuilder());\n"
      "mgr.setOutputFileBuilder(null);\n"
      "mgr.setOutputFileBuilder(0);\n"
      "results.push(mgr.Release());\n");
  qjsbind::Value r = Global("results");
  ASSERT_EQ(r.length(), 5);
  for (unsigned i = 0; i < 4; i++) EXPECT_EQ(r.GetProperty(i).ToString(), "TypeError") << i;
  EXPECT_EQ(r.GetProperty(4u).ToInt64(), 0);
}

}  // namespace
