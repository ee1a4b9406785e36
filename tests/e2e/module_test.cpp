// The script module, its message loop, the component loaders and the worker task loop, driven
// directly through their native interfaces.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kuvo4js.h"
#include "wait_until.h"

using namespace KUVO;

namespace {

struct Record {
  std::string tag;
  std::string msg;
  int level;
};

std::mutex g_lock;
std::vector<Record> g_records;

void Capture(const char* tag, const char* msg, int level, const char*, int, const char*, void*) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_records.push_back(Record{tag ? tag : "", msg ? msg : "", level});
}

// Leaves no window input behind for the next wait of this thread.
void DrainInput() {
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
  }
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard<std::mutex> guard(g_lock);
      g_records.clear();
    }
    SLog::setLogCallback(&Capture);
    DrainInput();
    IObjRef* obj = nullptr;
    ASSERT_TRUE(SCreateInstance(&obj));
    factory_ = static_cast<IScriptFactory*>(obj);
    ASSERT_EQ(factory_->CreateScriptModule(&module_), S_OK);
    context_ = static_cast<qjsbind::Context*>(module_->GetScriptEngine());
  }
  void TearDown() override {
    if (module_) module_->Release();
    if (factory_) factory_->Release();
    SLog::setLogCallback(nullptr);
  }
  std::vector<Record> Take() {
    std::lock_guard<std::mutex> guard(g_lock);
    std::vector<Record> r;
    r.swap(g_records);
    return r;
  }
  int CountText(const std::vector<Record>& recs, const std::string& needle) {
    int n = 0;
    for (const auto& r : recs) n += r.msg.find(needle) != std::string::npos;
    return n;
  }
  bool NothingPending() {
    JSValue e = JS_GetException(context_->context());
    bool none = JS_IsNull(e);
    JS_FreeValue(context_->context(), e);
    return none;
  }

  IScriptFactory* factory_ = nullptr;
  IScriptModule* module_ = nullptr;
  qjsbind::Context* context_ = nullptr;
};

TEST_F(ModuleTest, Identity) {
  EXPECT_STREQ(module_->getIdentifierString(), "kuvo4.script.js");
  EXPECT_EQ(module_->getIdleHandler(), nullptr);
  ASSERT_NE(context_, nullptr);
  EXPECT_EQ(context_->printer(), &kuvo4js_printer);
}

TEST_F(ModuleTest, NamedGlobalHandlers) {
  ASSERT_TRUE(module_->executeScriptBuffer(
      "globalThis.calls = [];\n"
      "globalThis.found = function (e) { calls.push('found:' + e + ':' + (this === globalThis)); return false; };\n"
      "Object.getPrototypeOf(globalThis).inherited = function (e) { calls.push('inherited'); };\n"
      "globalThis.notFn = 5;\n"
      "globalThis.throws = function () { throw new Error('handler threw'); };\n",
      0));
  Take();
  struct Case {
    const char* name;
    BOOL result;
    const char* record;  // a record that must be written once (tag qjs_log, level 4), or nullptr
  };
  const Case cases[] = {
      {"found", TRUE, nullptr},
      {"inherited", TRUE, nullptr},
      {"missing", FALSE, "global this has no object named as missing"},
      {"notFn", FALSE, "notFn is not function in global this"},
      {"throws", FALSE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(module_->executeScriptedEventHandler(c.name, nullptr), c.result);
    std::vector<Record> recs = Take();
    if (c.record) {
      ASSERT_EQ(recs.size(), 1u);
      EXPECT_EQ(recs[0].tag, "qjs_log");
      EXPECT_EQ(recs[0].level, 4);
      EXPECT_EQ(recs[0].msg, c.record);
    } else if (std::string(c.name) == "throws") {
      EXPECT_EQ(CountText(recs, "Error: handler threw"), 1);
    } else {
      EXPECT_TRUE(recs.empty());
    }
    EXPECT_TRUE(NothingPending());
  }
  EXPECT_EQ(module_->executeScriptedEventHandler(nullptr, nullptr), FALSE);
  EXPECT_EQ(Take().size(), 1u);
  ASSERT_TRUE(module_->executeScriptBuffer("print(calls.join(' '));", 0));
  std::vector<Record> recs = Take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].msg, "found:0:true inherited");
}

TEST_F(ModuleTest, ScriptBufferErrorsAreWrittenAndCleared) {
  const char* bad[] = {"throw new TypeError('buffer threw');", "syntax error here (", "null.x;"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(module_->executeScriptBuffer(text, 0));
    std::vector<Record> recs = Take();
    EXPECT_EQ(recs.size(), 1u);
    EXPECT_TRUE(NothingPending());
  }
  // A length shorter than the text evaluates only that much.
  EXPECT_TRUE(module_->executeScriptBuffer("print('cut');   throw 1;", 13));
  std::vector<Record> recs = Take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].msg, "cut");
}

TEST_F(ModuleTest, LoopAfterQuitDoesNotWait) {
  QjsMsgLoop* loop = new QjsMsgLoop(context_);
  loop->Quit(3);
  EXPECT_FALSE(loop->WaitMsg());  // would block for ever if it waited
  loop->Release();
  DrainInput();
}

TEST_F(ModuleTest, LoopServesEngineTimersAndWindowInput) {
  ASSERT_TRUE(module_->executeScriptBuffer(
      "import * as os from 'os';\n"
      "globalThis.fired = 0;\n"
      "os.setTimeout(() => { fired++; Promise.resolve().then(() => { globalThis.reaction = fired; }); }, 20);\n",
      0));
  QjsMsgLoop* loop = new QjsMsgLoop(context_);
  int waits = 0;
  auto get = [&](const char* name) {
    qjsbind::Value global(context_->context(), JS_GetGlobalObject(context_->context()));
    return global.GetProperty(name).ToInt32();
  };
  while (get("fired") == 0 && waits < 1000) {
    EXPECT_FALSE(loop->WaitMsg());  // the engine was served, no window input
    waits++;
  }
  EXPECT_EQ(get("fired"), 1);
  EXPECT_EQ(get("reaction"), 1);  // the promise ran in the same turn as its timer
  // Window input (a message for this thread) ends a wait with TRUE.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  EXPECT_TRUE(loop->WaitMsg());
  DrainInput();
  // Cut off from its module, the loop waits for window input only.
  loop->Detach();
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
  EXPECT_TRUE(loop->WaitMsg());
  DrainInput();
  loop->Release();
}

namespace {

// Counts the thread messages WM_APP that reach the loop's filters.
struct AppMessages : IMsgFilter {
  std::atomic<int> seen{0};
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message != WM_APP) return FALSE;
    ++seen;
    return TRUE;
  }
};

class CountTask : public SRunnable {
 public:
  explicit CountTask(std::atomic<int>* n) : SRunnable(n) {}
  IRunnable* clone() const override { return new CountTask(static_cast<std::atomic<int>*>(m_obj)); }
  void run() override { ++*static_cast<std::atomic<int>*>(m_obj); }
};

// Reads the script's global `ticks` on the loop's own thread, where the script runs.
class ReadTicksTask : public SRunnable {
 public:
  struct Reading {
    qjsbind::Context* context;
    std::atomic<int> ticks{-1};
  };
  explicit ReadTicksTask(Reading* reading) : SRunnable(reading) {}
  IRunnable* clone() const override { return new ReadTicksTask(static_cast<Reading*>(m_obj)); }
  void run() override {
    Reading* reading = static_cast<Reading*>(m_obj);
    JSContext* ctx = reading->context->context();
    qjsbind::Value global(ctx, JS_GetGlobalObject(ctx));
    reading->ticks = global.GetProperty("ticks").ToInt32();
  }
};

}  // namespace

TEST_F(ModuleTest, InputAndTasksAreSeenWhileTimersAreDueBackToBack) {
  // Two hundred 0 ms timers that re-arm themselves: engine work is due on every turn.
  ASSERT_TRUE(
      module_->executeScriptBuffer("import * as os from 'os';\n"
                                   "globalThis.ticks = 0;\n"
                                   "function tick() { ticks++; os.setTimeout(tick, 0); }\n"
                                   "for (let i = 0; i < 200; i++) os.setTimeout(tick, 0);\n",
                                   0));
  QjsMsgLoop* loop = new QjsMsgLoop(context_);
  AppMessages filter;
  loop->AddMessageFilter(&filter);
  std::atomic<int> tasks{0};
  ReadTicksTask::Reading ticks{context_};
  const DWORD tid = GetCurrentThreadId();
  std::thread poster([&] {
    // Each message and task once the loop has taken the ones before, so the loop turns between
    // them. A loop that never looked at its queue still ends here (the quit flag is checked every
    // turn), so starving input fails the test instead of hanging it.
    for (int i = 1; i <= 3; i++) {
      PostThreadMessageA(tid, WM_APP, 0, 0);
      CountTask task(&tasks);
      loop->PostTask(&task);
      if (!testsupport::WaitUntil([&] { return filter.seen >= i && tasks >= i; })) break;
    }
    // The timers keep running beside the input: every timer fires again, so more than 200 ticks.
    // A loop that starved its timers ends here at the limit instead.
    const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
    while (ticks.ticks <= 200 && std::chrono::steady_clock::now() < end) {
      ticks.ticks = -1;
      ReadTicksTask read(&ticks);
      loop->PostTask(&read);
      if (!testsupport::WaitUntil([&] { return ticks.ticks >= 0; })) break;
    }
    loop->Quit(0);
  });
  loop->Run();
  poster.join();
  EXPECT_EQ(filter.seen.load(), 3);
  EXPECT_EQ(tasks.load(), 3);
  EXPECT_GT(ticks.ticks.load(), 200);
  loop->RemoveMessageFilter(&filter);
  loop->Detach();
  loop->Release();
  DrainInput();
}

// ---- component loaders ------------------------------------------------------------------------

TEST(ComLoader, LoadsOnceAndCachesTheEntry) {
  SComLoader loader;
  IObjRef* obj = nullptr;
  ASSERT_TRUE(loader.CreateInstance("libjobwheel", &obj));
  ASSERT_NE(obj, nullptr);
  obj->Release();
  EXPECT_STREQ(loader.GetPath(), "libjobwheel.so");
  // The cached entry is used whatever path comes later.
  obj = nullptr;
  EXPECT_TRUE(loader.CreateInstance("libno-such-component", &obj));
  ASSERT_NE(obj, nullptr);
  obj->Release();
  loader.Unload();
}

TEST(ComLoader, Failures) {
  struct Case {
    const char* name;
    std::string path;
    bool printed;  // "load so failed" on standard output
  };
  const Case cases[] = {
      {"missing library", "libno-such-component", true},
      {"library without the entry", "libmarplo", false},
      {"path too long", std::string(997, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SComLoader loader;
    IObjRef* obj = reinterpret_cast<IObjRef*>(0x1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loader.CreateInstance(c.path.c_str(), &obj));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(obj, nullptr);
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(out.rfind("load so failed, err=", 0) == 0, c.printed) << out;
  }
}

// ---- worker task loop ---------------------------------------------------------------------------

std::atomic<int> g_live{0};

class Step : public SRunnable {
 public:
  Step(std::vector<int>* log, std::mutex* lock, int value) : SRunnable(log), m_lock(lock), m_value(value) { g_live++; }
  ~Step() override { g_live--; }
  IRunnable* clone() const override { return new Step(static_cast<std::vector<int>*>(m_obj), m_lock, m_value); }
  void run() override {
    std::lock_guard<std::mutex> guard(*m_lock);
    static_cast<std::vector<int>*>(m_obj)->push_back(m_value);
  }

 private:
  std::mutex* m_lock;
  int m_value;
};

TEST(TaskLoop, RunsClonesInOrderOnItsThread) {
  ITaskLoop* loop = TaskLoopCreator();
  ASSERT_NE(loop, nullptr);
  std::vector<int> log;
  std::mutex lock;
  loop->start("test", 0);
  EXPECT_TRUE(loop->isRunning());
  for (int i = 0; i < 50; i++) {
    Step s(&log, &lock, i);
    EXPECT_GT(loop->postTask(&s, FALSE, 0), 0);
  }
  Step last(&log, &lock, 50);
  EXPECT_GT(loop->postTask(&last, TRUE, 0), 0);  // returns after the run: everything before ran too
  {
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(log.size(), 51u);
    for (int i = 0; i <= 50; i++) EXPECT_EQ(log[i], i);
  }
  loop->Release();              // stops and joins the worker
  EXPECT_EQ(g_live.load(), 1);  // only `last` itself: every clone was released
}

TEST(TaskLoop, StopDropsQueuedTasksAndRefusesNewOnes) {
  ITaskLoop* loop = TaskLoopCreator();
  ASSERT_NE(loop, nullptr);
  std::vector<int> log;
  std::mutex lock;
  int before = g_live.load();
  {
    Step s(&log, &lock, 1);
    EXPECT_EQ(loop->postTask(&s, TRUE, 0), -1);  // not started: nobody would run it
    EXPECT_GT(loop->postTask(&s, FALSE, 0), 0);  // queued until start
    EXPECT_EQ(loop->getTaskCount(), 1);
  }
  loop->stop();
  EXPECT_EQ(loop->getTaskCount(), 0);
  EXPECT_EQ(g_live.load(), before);  // the queued clone was released without running
  EXPECT_TRUE(log.empty());
  loop->start("again", 0);
  {
    Step s(&log, &lock, 2);
    EXPECT_GT(loop->postTask(&s, TRUE, 0), 0);
  }
  EXPECT_EQ(log, std::vector<int>{2});
  loop->Release();
  EXPECT_EQ(g_live.load(), before);
}

}  // namespace

namespace {

// The IApplication script class over a live application.
class AppTest : public ModuleTest {
 protected:
  void SetUp() override {
    app_ = factoryApp_.CreateApp(NULL, NULL, "KUVOHOST", FALSE);
    ASSERT_NE(app_, nullptr);
    ModuleTest::SetUp();
  }
  void TearDown() override {
    ModuleTest::TearDown();
    if (app_) app_->Release();
  }
  // Runs `body` (a module body with GetApp imported) and returns what it printed.
  std::string Eval(const std::string& body) {
    std::string text = "import { GetApp } from 'kuvo4';\nconst app = GetApp();\n" + body;
    EXPECT_TRUE(module_->executeScriptBuffer(text.c_str(), 0));
    std::string out;
    for (const auto& r : Take()) out += r.msg + "\n";
    return out;
  }
  SApplication* sapp() { return static_cast<SApplication*>(app_); }

  KuvoFactory factoryApp_;
  IApplication* app_ = nullptr;
};

TEST_F(AppTest, InitXmlNamedID) {
  struct Case {
    const char* args;
    int result;
  };
  const Case cases[] = {
      {"['first', 2.9], [10, 20]", 1}, {"[], []", 1}, {"['a', 'b']", 0}, {"'ab', [1, 2]", 0},
      {"['a', 'b'], [1, 2, 3]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Eval(std::string("print(app.InitXmlNamedID(") + c.args + "));"), std::to_string(c.result) + "\n");
  }
  // The last call that reached the framework was the empty table.
  EXPECT_EQ(sapp()->GetXmlNamedID(L"first", -1), -1);
  EXPECT_EQ(Eval("print(app.InitXmlNamedID(['first', 2.9, 'x'.repeat(49), 'y'.repeat(60)], [10, 20, 30, 40]));"),
            "1\n");
  EXPECT_EQ(sapp()->GetXmlNamedID(L"first", -1), 10);
  EXPECT_EQ(sapp()->GetXmlNamedID(L"2.9", -1), 20);  // a number names itself by its text
  EXPECT_EQ(sapp()->GetXmlNamedID(std::wstring(49, L'x').c_str(), -1), 30);
  EXPECT_EQ(sapp()->GetXmlNamedID(std::wstring(49, L'y').c_str(), -1), 40);  // cut to its slot
  EXPECT_EQ(Eval("try { app.InitXmlNamedID.call({}, [], []); } catch (e) { print(e.message); }"),
            "no this pointer exist\n");
}

TEST_F(AppTest, ValuesAndAddresses) {
  std::string out = Eval(
      "const other = GetApp();\n"
      "print(other !== app, typeof app.GetModule(), app.GetMainWnd(), typeof app.GetMsgLoop(0));\n"
      "print(app.LoadXmlDocment(5), app.GetTranslator(), app.CreateObject('nothing-of-that-name', 0));\n");
  EXPECT_EQ(out, "true bigint 0 number\n0 0 0\n");
  // A loop address handed out to script comes back as the same loop.
  QjsMsgLoop* loop = new QjsMsgLoop(context_);
  app_->AddMsgLoop(loop, TRUE);
  out = Eval(
      "const tid = app.GetMsgLoop(0);\n"
      "print(typeof tid, app.AddMsgLoop(tid, 1), app.GetMsgLoop(0) === tid);\n");
  EXPECT_EQ(out, "bigint 1 true\n");
  EXPECT_EQ(app_->GetMsgLoop(0), loop);
  app_->RemoveMsgLoop();
  loop->Release();
}

}  // namespace
