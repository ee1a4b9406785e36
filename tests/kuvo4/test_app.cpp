/*
 * Tests the application object that the process-wide factory creates. They cover one application
 * per process, references kept by setters, named ids, one message loop per thread, Run and Quit
 * across threads, a lazily created task loop, and the factory's helper objects. Each test gets a
 * fresh application from SetUp. A test that releases it itself sets the pointer to null so that
 * TearDown does not release it again. Most fakes take an atomic counter, and the tests read it to
 * see when the application lets go of an object.
 */
#include <thread>
#include <vector>

#include "helpers.h"

using namespace KUVO;
using k4test::Counted;

namespace {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The module handle is only read back through GetModule in the singleton test.
    app = CreateKuvoFactory()->CreateApp(nullptr, (HMODULE)0x1234, "KUVOHOST", FALSE);
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    // Skipped when a test already released the application and cleared the pointer.
    if (app) app->Release();
  }
  IApplication* app = nullptr;
};

// Every method is inert; the tests only check this object's identity and lifetime.
class FakeRender : public Counted<IRenderFactory> {
 public:
  using Counted::Counted;
  IImgDecoderFactory* GetImgDecoderFactory() override { return nullptr; }
  void SetImgDecoderFactory(IImgDecoderFactory*) override {}
  BOOL CreateBitmap(IBitmapS**) override { return FALSE; }
};

// Takes no counter, so its lifetime is not part of the freed counts; the tests only recognise it
// by its identifier string.
class FakeScriptModule : public Counted<IScriptModule> {
 public:
  void* GetScriptEngine() override { return nullptr; }
  const char* getIdentifierString() const override { return "fake"; }
  BOOL executeScriptFile(const char*) override { return TRUE; }
  BOOL executeScriptBuffer(const char*, unsigned long) override { return TRUE; }
  BOOL executeScriptedEventHandler(const char*, IEvtArgs*) override { return TRUE; }
  int executeMain(void*, const char*, const char*) override { return 0; }
  void* getIdleHandler() override { return nullptr; }
};

class FakeScriptFactory : public Counted<IScriptFactory> {
 public:
  using Counted::Counted;
  // The new module belongs to the caller, who must release it.
  HRESULT CreateScriptModule(IScriptModule** out) override {
    *out = new FakeScriptModule();
    return S_OK;
  }
};

class FakeTranslatorMgr : public Counted<ITranslatorMgr> {
 public:
  using Counted::Counted;
  BOOL IsValid() const override { return TRUE; }
  void SetLanguage(const char*) override {}
  void GetLanguage(IStringA*) const override {}
  BOOL CreateTranslator(ITranslator**) override { return FALSE; }
  BOOL InstallTranslator(ITranslator*) override { return TRUE; }
  BOOL UninstallTranslator(REFGUID) override { return TRUE; }
  int tr(const IStringW*, const IStringW*, wchar_t*, int) const override { return 0; }
};

class FakeAttrFactory : public Counted<IAttrStorageFactory> {
 public:
  using Counted::Counted;
  // Always fails; only ownership of this factory is tested.
  HRESULT CreateAttrStorage(IWindow*, IAttrStorage**) const override { return E_FAIL; }
};

// Window-layer factories are only named here; any IObjRef stands in for them.
class FakeObj : public Counted<IObjRef> {
 public:
  using Counted::Counted;
};

}  // namespace

// While one application exists, CreateApp refuses a second one. Releasing the last reference
// clears the singleton.
TEST_F(AppTest, SingletonAndOneApplicationPerProcess) {
  EXPECT_EQ(SApplication::getSingletonPtr(), app);
  EXPECT_EQ(CreateKuvoFactory()->CreateApp(nullptr, nullptr, "X", FALSE), nullptr);
  EXPECT_EQ(app->GetModule(), (HMODULE)0x1234);
  app->Release();
  app = nullptr;
  EXPECT_EQ(SApplication::getSingletonPtr(), nullptr);
}

// Each setter takes exactly one reference, drops the previous object, and the application releases
// whatever it still holds when it goes.
TEST_F(AppTest, SettersKeepReferencesGettersReturnThemAndTheAppReleasesThem) {
  std::atomic<int> freed{0};
  auto* render = new FakeRender(&freed);
  auto* script = new FakeScriptFactory(&freed);
  auto* trans = new FakeTranslatorMgr(&freed);
  auto* attr = new FakeAttrFactory(&freed);
  auto* tooltip = new FakeObj(&freed);
  auto* msgLoopFac = new FakeObj(&freed);
  auto* realWnd = new FakeObj(&freed);
  app->SetRenderFactory(render);
  app->SetScriptFactory(script);
  app->SetTranslator(trans);
  app->SetAttrStorageFactory(attr);
  app->SetToolTipFactory(reinterpret_cast<IToolTipFactory*>(tooltip));
  app->SetMsgLoopFactory(reinterpret_cast<IMsgLoopFactory*>(msgLoopFac));
  app->SetRealWndHandler(reinterpret_cast<IRealWndHandler*>(realWnd));
  EXPECT_EQ(app->GetRenderFactory(), render);
  EXPECT_EQ(static_cast<SApplication*>(app)->GetScriptFactory(), script);
  EXPECT_EQ(app->GetTranslator(), trans);
  EXPECT_EQ(app->GetAttrStorageFactory(), attr);
  EXPECT_EQ((void*)app->GetToolTipFactory(), (void*)tooltip);
  EXPECT_EQ((void*)app->GetMsgLoopFactory(), (void*)msgLoopFac);
  EXPECT_EQ((void*)app->GetRealWndHandler(), (void*)realWnd);
  // The window-layer fakes are plain IObjRef objects, so they go through this list by that base.
  IObjRef* all[] = {render, script, trans, attr, tooltip, msgLoopFac, realWnd};
  for (IObjRef* obj : all) {
    // The count starts at 2, the test's reference plus the setter's. AddRef makes it 3, so Release
    // returns 2. The Release after that leaves the application as the only owner.
    obj->AddRef();
    EXPECT_EQ(obj->Release(), 2);  // ours and the application's
    obj->Release();
  }
  EXPECT_EQ(freed, 0);
  // Replacing releases the previous one; NULL clears.
  auto* render2 = new FakeRender(&freed);
  // The first render factory was held only by the application, so replacing it frees it and freed
  // becomes 1. render2 is then held only by the application.
  app->SetRenderFactory(render2);
  render2->Release();
  EXPECT_EQ(freed, 1);
  // Passing null releases the translator, so freed reaches 2.
  app->SetTranslator(nullptr);
  EXPECT_EQ(app->GetTranslator(), nullptr);
  EXPECT_EQ(freed, 2);
  // A script module comes through the script factory; the caller owns it.
  IScriptModule* module = nullptr;
  EXPECT_EQ(app->CreateScriptModule(&module), S_OK);
  ASSERT_NE(module, nullptr);
  EXPECT_STREQ(module->getIdentifierString(), "fake");
  module->Release();
  app->Release();
  app = nullptr;
  // Two objects were freed earlier. Releasing the application frees the other five and render2: 2
  // + 6 = 8.
  EXPECT_EQ(freed, 8);  // all seven and the replacement render factory
}

TEST_F(AppTest, PlainValuesRoundTrip) {
  // A null out pointer is rejected before anything else.
  EXPECT_EQ(app->CreateScriptModule(nullptr), E_INVALIDARG);
  IScriptModule* module = (IScriptModule*)0x1;
  // No script factory is set on this fresh application, so creation fails. The out pointer is
  // still cleared even though it was preset to a non-null value.
  EXPECT_EQ(app->CreateScriptModule(&module), E_FAIL);
  EXPECT_EQ(module, nullptr);

  SApplication* sapp = static_cast<SApplication*>(app);
  {
    std::wstring name1 = L"btn_ok", name2 = L"btn_cancel";
    const wchar_t* names[] = {name1.c_str(), name2.c_str()};
    int ids[] = {100, 200};
    // The strings are changed and destroyed after this call, so the lookups below pass only if the
    // table holds copies.
    EXPECT_TRUE(app->InitXmlNamedID(names, ids, 2));
    name1 = L"changed";  // the application keeps its own copies
  }
  EXPECT_EQ(sapp->GetXmlNamedID(L"btn_ok", -1), 100);
  EXPECT_EQ(sapp->GetXmlNamedID(L"btn_cancel", -1), 200);
  EXPECT_EQ(sapp->GetXmlNamedID(L"changed", -1), -1);
  EXPECT_STREQ(sapp->GetXmlNamedName(200), L"btn_cancel");
  // A zero count empties the table, which removes the earlier ids.
  EXPECT_TRUE(app->InitXmlNamedID(nullptr, nullptr, 0));
  EXPECT_EQ(sapp->GetXmlNamedID(L"btn_ok", -1), -1);
  // Null arrays with a non-zero count are refused.
  EXPECT_FALSE(app->InitXmlNamedID(nullptr, nullptr, 3));

  app->SetDefaultFontInfo(L"face:Sans,size:14");
  SStringW font;
  app->GetDefaultFontInfo(&font);
  EXPECT_STREQ(font.c_str(), L"face:Sans,size:14");

  app->EnableNotifyCenter(TRUE, 30);
  EXPECT_TRUE(sapp->IsNotifyCenterEnabled());
  EXPECT_EQ(app->CreateObject(L"button", SOT_Window), nullptr);  // unknown class
  // It is static so that the lambda can use it without captures, which it needs in order to pass
  // as a plain callback.
  static IObject* made = reinterpret_cast<IObject*>(0x55);
  app->SetCreateObjectCallback([](const IApplication*, const wchar_t* name, SObjectType) -> IObject* {
    return wcscmp(name, L"known") == 0 ? made : nullptr;
  });
  // Once a callback is set, CreateObject returns whatever the callback gives for that name.
  EXPECT_EQ(app->CreateObject(L"known", SOT_Window), made);
  EXPECT_EQ(app->CreateObject(L"other", SOT_Window), nullptr);
  EXPECT_EQ(app->CreateObject(nullptr, SOT_Window), nullptr);
}

TEST_F(AppTest, MessageLoopsPerThread) {
  EXPECT_EQ(app->GetMsgLoop(GetCurrentThreadId()), nullptr);
  std::atomic<int> freed{0};
  // Bumps the shared counter when it is destroyed, so the test can see which loop the application
  // dropped and when.
  struct Loop : SMessageLoop {
    std::atomic<int>* freed;
    ~Loop() override { ++*freed; }
  };
  Loop* mine = new Loop();
  mine->freed = &freed;
  EXPECT_TRUE(app->AddMsgLoop(mine, TRUE));
  mine->Release();  // the application's reference keeps it
  EXPECT_EQ(app->GetMsgLoop(GetCurrentThreadId()), mine);
  // Thread id 0 stands for the calling thread.
  EXPECT_EQ(app->GetMsgLoop(0), mine);

  // Another thread has its own loop, and sees none of ours.
  DWORD otherTid = 0;
  // Preset to non-null, so the null check below proves the other thread got null from
  // GetMsgLoop(0).
  IMessageLoop* seenThere = (IMessageLoop*)0x1;
  std::thread([&] {
    otherTid = GetCurrentThreadId();
    seenThere = app->GetMsgLoop(0);
    Loop* theirs = new Loop();
    theirs->freed = &freed;
    // That thread had no loop, so this adds one even without replace. The application then holds
    // the only reference.
    app->AddMsgLoop(theirs, FALSE);
    theirs->Release();
  }).join();
  EXPECT_EQ(seenThere, nullptr);
  IMessageLoop* theirs = app->GetMsgLoop(otherTid);
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);

  // Without replace an existing loop stays; RemoveMsgLoop drops the calling thread's.
  Loop* second = new Loop();
  second->freed = &freed;
  // Refused because this thread already has a loop. second is not taken and `mine` stays.
  EXPECT_FALSE(app->AddMsgLoop(second, FALSE));
  EXPECT_EQ(app->GetMsgLoop(0), mine);
  EXPECT_TRUE(app->AddMsgLoop(second, TRUE));
  EXPECT_EQ(freed, 1);  // `mine` went with its replacement
  second->Release();
  // Drops `second`, which only the application held, so freed becomes 2. A second call finds no
  // loop and returns FALSE.
  EXPECT_TRUE(app->RemoveMsgLoop());
  EXPECT_FALSE(app->RemoveMsgLoop());
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(app->GetMsgLoop(0), nullptr);
  app->Release();
  app = nullptr;
  // Releasing the application frees the loop it kept for the other thread.
  EXPECT_EQ(freed, 3);  // the other thread's loop went with the application
}

// Run only drives a loop that is already installed. Without one it returns -1 and installs
// nothing.
TEST_F(AppTest, RunNeedsALoopAndQuitFromAnotherThreadEndsIt) {
  // Nothing could end a loop made on the spot: no loop, no run.
  EXPECT_EQ(app->Run(77), -1);
  EXPECT_EQ(app->GetMsgLoop(0), nullptr);
  EXPECT_EQ(app->GetMainWnd(), 0ul);

  SMessageLoop* installed = new SMessageLoop();
  ASSERT_TRUE(app->AddMsgLoop(installed, TRUE));
  installed->Release();
  DWORD uiTid = GetCurrentThreadId();
  // Waits until the UI thread's loop is running, checks that Run recorded 77 as the main window,
  // then quits it with 12 from this thread.
  std::thread stopper([&] {
    while (!app->GetMsgLoop(uiTid) || !app->GetMsgLoop(uiTid)->IsRunning()) std::this_thread::yield();
    EXPECT_EQ(app->GetMainWnd(), 77ul);
    app->Quit(12);
  });
  EXPECT_EQ(app->Run(77), 12);
  stopper.join();
  // The loop stays installed after Run returns, and the main window goes back to 0.
  EXPECT_EQ(app->GetMsgLoop(uiTid), installed);
  EXPECT_EQ(app->GetMainWnd(), 0ul);
  // A Quit before Run is not lost.
  app->Quit(4);
  EXPECT_EQ(app->Run(0), 4);
}

namespace {
// Globals, because a creator is a plain function with no context argument.
std::atomic<int> g_creatorCalls{0};
std::atomic<int> g_loopsFreed{0};

// Records the name and priority given to start, and counts its destruction in g_loopsFreed.
class FakeTaskLoop : public Counted<ITaskLoop> {
 public:
  FakeTaskLoop() : Counted(&g_loopsFreed) {}
  long postTask(const IRunnable*, BOOL, int) override { return 0; }
  void start(const char* name, int priority) override {
    started = true;
    this->name = name;
    this->priority = priority;
  }
  void stop() override { stopped = true; }
  BOOL isRunning() override { return started && !stopped; }
  int getTaskCount() const override { return 0; }
  bool started = false, stopped = false;
  std::string name;
  int priority = -1;
};

ITaskLoop* CreateFakeLoop() {
  ++g_creatorCalls;
  return new FakeTaskLoop();
}
ITaskLoop* CreateNothing() {
  ++g_creatorCalls;
  return nullptr;
}
}  // namespace

// Configures one task loop with priority 2. The creator is not called until the first GetTaskLoop.
// Eight threads asking at once lead to one creator call, and all get the same loop, already
// started with priority 2.
TEST_F(AppTest, TaskLoopCreatorIsCalledOnceLazily) {
  g_creatorCalls = 0;
  g_loopsFreed = 0;
  EXPECT_EQ(app->GetTaskLoop(0), nullptr);  // no creator yet
  app->SetTaskLoopCreator(CreateFakeLoop);
  EXPECT_TRUE(app->CreateTaskLoop(1, 2, TRUE));
  EXPECT_EQ(g_creatorCalls, 0);
  std::vector<ITaskLoop*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; i++) threads.emplace_back([&, i] { seen[i] = app->GetTaskLoop(0); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_creatorCalls, 1);
  ASSERT_NE(seen[0], nullptr);
  for (ITaskLoop* loop : seen) EXPECT_EQ(loop, seen[0]);
  auto* fake = static_cast<FakeTaskLoop*>(seen[0]);
  EXPECT_TRUE(fake->started);
  EXPECT_EQ(fake->priority, 2);
  EXPECT_EQ(app->GetTaskLoop(1), nullptr);  // only one configured
  EXPECT_EQ(app->GetTaskLoop(-1), nullptr);
  EXPECT_EQ(g_creatorCalls, 1);
  // A negative count is refused.
  EXPECT_FALSE(app->CreateTaskLoop(-1, 0, TRUE));
  app->Release();
  app = nullptr;
  // The single loop is stopped and freed when the application is released.
  EXPECT_EQ(g_loopsFreed, 1);  // stopped and released at shutdown
}

// After a creator returns null, later GetTaskLoop calls return null without calling it again.
// Setting a new creator lets creation run once more.
TEST_F(AppTest, FailingTaskLoopCreatorIsNotRetried) {
  g_creatorCalls = 0;
  app->SetTaskLoopCreator(CreateNothing);
  EXPECT_EQ(app->GetTaskLoop(0), nullptr);
  EXPECT_EQ(app->GetTaskLoop(0), nullptr);
  EXPECT_EQ(g_creatorCalls, 1);
  // A new creator gets its chance.
  app->SetTaskLoopCreator(CreateFakeLoop);
  EXPECT_NE(app->GetTaskLoop(0), nullptr);
  EXPECT_EQ(g_creatorCalls, 2);
}

TEST_F(AppTest, FactoryObjects) {
  IKuvoFactory* factory = CreateKuvoFactory();
  EXPECT_EQ(CreateKuvoFactory(), factory);
  // Both releases leave the factory usable: it is used again right below.
  factory->Release();  // an extra release never frees the process's factory
  factory->Release();
  // Strings from the factory are destroyed through KuvoFactory's static functions, not through
  // Release.
  IStringA* a = factory->CreateStringA("abc");
  IStringW* w = factory->CreateStringW(nullptr);
  EXPECT_STREQ(a->c_str(), "abc");
  EXPECT_TRUE(w->IsEmpty());
  KuvoFactory::DestroyStringA(a);
  KuvoFactory::DestroyStringW(w);
  IXmlDoc* doc = factory->CreateXmlDoc();
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(doc->LoadString(L"<a><b/></a>"));
  doc->Release();
  IResProvider* module = factory->CreateResProvider(RES_PE);
  ASSERT_NE(module, nullptr);
  module->Release();
  IResProvider* files = factory->CreateResProvider(RES_FILE);
  ASSERT_NE(files, nullptr);
  files->Release();
  int hits = 0;
  // The lambda returns the new count. The first Run makes it 1, which counts as TRUE.
  IEvtSlot* slot = factory->CreateFuncSlot([](IEvtArgs*, void* ctx) -> BOOL { return ++*(int*)ctx; }, &hits);
  // The clone wraps the same function and context, so it compares equal and its Run increments the
  // same hits.
  IEvtSlot* copy = slot->Clone();
  EXPECT_TRUE(slot->Equal(copy));
  EXPECT_TRUE(copy->Run(nullptr));
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(slot->GetSlotType(), (UINT)SLOT_FUN);
  copy->Release();
  slot->Release();
  IHostWnd* host = factory->CreateHostWnd("layout:main");
  ASSERT_NE(host, nullptr);
  host->Release();
}
