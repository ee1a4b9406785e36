// Events: class tests, delivery to slots, named script handlers and the host, bubbling and
// handling, subscriptions and their references, window timers.
#include <sys/mman.h>
#include <unistd.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "kuvo4/SWindow.h"
#include "kuvo4/SWindowMgr.h"
#include "layout_fixture.h"
#include "wait_until.h"

using namespace KUVO;
using k4test::Click;
using k4test::EventLog;
using k4test::LayoutAppTest;

namespace {

long Count(IObjRef* o) {
  o->AddRef();
  return o->Release();
}

// A host window whose own event map records what reaches it and answers `handle`.
class RecordingHost : public SHostWnd {
 public:
  explicit RecordingHost(const char* layout) : SHostWnd(layout) {}
  BOOL _HandleEvent(IEvtArgs* evt) override {
    seen.push_back(std::to_string(evt->GetID()) + ":" + detail::ToUtf8(evt->GetObjectClass()));
    return handle;
  }
  std::vector<std::string> seen;
  BOOL handle = FALSE;
};

BOOL HostHook(IEvtArgs* evt, void* ctx) {
  auto* log = static_cast<EventLog*>(ctx);
  return EventLog::OnEvent(evt, log);
}

// A script module that records the named handlers it is asked to run.
class FakeScriptModule : public TObjRefImpl<IScriptModule> {
 public:
  explicit FakeScriptModule(std::vector<std::string>* calls) : m_calls(calls) {}
  void* GetScriptEngine() override { return nullptr; }
  const char* getIdentifierString() const override { return "fake"; }
  BOOL executeScriptFile(const char*) override { return TRUE; }
  BOOL executeScriptBuffer(const char*, unsigned long) override { return TRUE; }
  BOOL executeScriptedEventHandler(const char* name, IEvtArgs* evt) override {
    m_calls->push_back(std::string(name) + "(" + detail::ToUtf8(evt->GetObjectClass()) + ")");
    return TRUE;
  }
  int executeMain(void*, const char*, const char*) override { return 0; }
  void* getIdleHandler() override { return nullptr; }

 private:
  std::vector<std::string>* m_calls;
};

class FakeScriptFactory : public TObjRefImpl<IScriptFactory> {
 public:
  explicit FakeScriptFactory(std::vector<std::string>* calls) : m_calls(calls) {}
  HRESULT CreateScriptModule(IScriptModule** out) override {
    *out = new FakeScriptModule(m_calls);
    return S_OK;
  }

 private:
  std::vector<std::string>* m_calls;
};

template <class... E>
std::vector<std::unique_ptr<SEvtArgs>> MakeEvents() {
  std::vector<std::unique_ptr<SEvtArgs>> v;
  (v.push_back(std::make_unique<E>()), ...);
  return v;
}

}  // namespace

TEST(EventClasses, EachAnswersOnlyItsOwnClassNameAndCarriesItsId) {
  auto events =
      MakeEvents<EventMenuCmd, EventTimer, EventSwndSize, EventScroll, EventSpinValue2String, EventSwndStateChanged,
                 EventSwndCaptureChanged, EventSwndVisibleChanged, EventSwndAnimationStart, EventSwndAnimationStop,
                 EventSwndAnimationRepeat, EventKeyDown, EventSwndUpdateTooltip, EventRadioGroupCheckChanged,
                 EventItemPanelRclick, EventItemPanelDbclick, EventItemPanelClick, EventItemPanelRclickUp,
                 EventItemPanelClickUp, EventItemPanelHover, EventMouseClick, EventCtxMenu, EventSetFocus,
                 EventKillFocus, EventScrollViewOriginChanged, EventScrollViewSizeChanged, EventOfEvent, EventOfPanel,
                 EventTabSelChanging, EventTabSelChanged, EventTabItemHover, EventTabItemLeave, EventLBSelChanging,
                 EventLBSelChanged, EventLBDbClick, EventLVSelChanged, EventLVSelChanging, EventTVSelChanged,
                 EventTVSelChanging, EventRENotify, EventREMenu, EventSliderPos, EventHeaderClick,
                 EventHeaderItemChanging, EventHeaderItemChanged, EventHeaderItemSwap, EventCBSelChange,
                 EventCBDropdown, EventCBBeforeCloseUp, EventLCSelChanging, EventLCSelChanged, EventLCDbClick,
                 EventLCItemDeleted, EventCalendarSelDay, EventCalendarExChanged, EventDateTimeChanged,
                 EventTCSelChanging, EventTCSelChanged, EventTCCheckState, EventTCExpand, EventTCDbClick,
                 EventSplitPaneMoved, EventSelectMenu, EventPopMenu, EventSetHotKey>();
  ASSERT_EQ(events.size(), 65u);
  for (size_t i = 0; i < events.size(); i++) {
    SEvtArgs* e = events[i].get();
    const wchar_t* own = e->GetObjectClass();
    SCOPED_TRACE(detail::ToUtf8(own));
    EXPECT_TRUE(e->IsClass(own));
    for (size_t j = 0; j < events.size(); j++)
      if (j != i) EXPECT_FALSE(e->IsClass(events[j]->GetObjectClass()));
    for (const wchar_t* other : {L"IWindow", L"window", L"IEvtArgs", L"", static_cast<const wchar_t*>(nullptr)})
      EXPECT_FALSE(e->IsClass(other));
    EXPECT_EQ(e->Sender(), nullptr);
    EXPECT_EQ(e->NameFrom(), nullptr);
    EXPECT_TRUE(e->IsBubbleUp());
    EXPECT_EQ(e->HandleCount(), 0u);
    EXPECT_EQ(e->Data(), nullptr);
  }
  // The names that scripts' casts test, spelling included.
  EXPECT_STREQ(EventMenuCmd::kClassName, L"on_menu_command");
  EXPECT_STREQ(EventCtxMenu::kClassName, L"on_conext_menu");
  EXPECT_STREQ(EventItemPanelRclick::kClassName, L"on_itemparem_rclick");
  EXPECT_STREQ(EventCmd::kClassName, L"on_command");
  EXPECT_EQ(EventTimer().GetID(), 8002);
  EXPECT_EQ(EventSetHotKey().GetID(), 23000);
  // An event counts references but never frees itself: events live on their raiser's stack.
  EventCmd cmd;
  EXPECT_EQ(cmd.AddRef(), 2);
  EXPECT_EQ(cmd.Release(), 1);
  EXPECT_EQ(cmd.Release(), 0);
}

namespace {

// Records each end it is told of, by the name it was given.
struct EndLog : IEvtEndWatcher {
  explicit EndLog(std::string* log, const char* name) : log(log), name(name) {}
  void OnEvtEnd(const IEvtArgs* e) override {
    *log += name + (SEvtLife::IsAlive(e) ? "(still alive) " : " ");
    if (then) then();
  }
  std::string* log;
  std::string name;
  std::function<void()> then;
};

}  // namespace

// The events alive on a thread are the raises under way there: one made inside another's delivery
// ends first. A watcher hears an event's end once, after the event has left.
TEST(EventLife, RaisesUnderWayFormAStackAndAWatcherHearsTheEndOnce) {
  std::string log;
  EndLog outerEnd(&log, "outer"), innerEnd(&log, "inner"), unwatched(&log, "unwatched");
  {
    EventCmd outer;
    EXPECT_TRUE(SEvtLife::IsAlive(&outer));
    EXPECT_TRUE(SEvtLife::Watch(&outer, &outerEnd));
    const IEvtArgs* ended = nullptr;
    {
      EventOfPanel inner;
      EXPECT_TRUE(SEvtLife::Outlives(&outer, &inner));
      EXPECT_FALSE(SEvtLife::Outlives(&inner, &outer));
      EXPECT_TRUE(SEvtLife::Outlives(&inner, &inner));
      EXPECT_FALSE(SEvtLife::Outlives(nullptr, &inner));
      EXPECT_TRUE(SEvtLife::Watch(&inner, &innerEnd));
      EXPECT_TRUE(SEvtLife::Watch(&inner, &unwatched));
      SEvtLife::Unwatch(&inner, &unwatched);
      // Another thread sees none of this thread's events.
      std::thread([&] {
        EXPECT_FALSE(SEvtLife::IsAlive(&inner));
        EXPECT_FALSE(SEvtLife::Outlives(&outer, &inner));
        EXPECT_FALSE(SEvtLife::Watch(&inner, &unwatched));
      }).join();
      ended = &inner;
    }
    EXPECT_EQ(log, "inner ");
    EXPECT_FALSE(SEvtLife::IsAlive(ended));
    EXPECT_FALSE(SEvtLife::Outlives(ended, &outer));
    EXPECT_FALSE(SEvtLife::Outlives(&outer, ended));
    EXPECT_FALSE(SEvtLife::Watch(ended, &innerEnd));
  }
  EXPECT_EQ(log, "inner outer ");
}

// Events made on the heap may end in any order; the chain stays whole. A watcher may raise an
// event of its own, or end another watched event, as it hears the end.
TEST(EventLife, EventsEndingOutOfOrderOrInsideAWatcherKeepTheChainWhole) {
  std::string log;
  auto a = std::make_unique<EventCmd>();
  auto b = std::make_unique<EventCmd>();
  auto c = std::make_unique<EventCmd>();
  EndLog bEnd(&log, "b"), cEnd(&log, "c"), raised(&log, "raised");
  bEnd.then = [&] {
    EventCmd inside;  // made and ended while b's end is told
    EXPECT_TRUE(SEvtLife::Watch(&inside, &raised));
    EXPECT_TRUE(SEvtLife::Outlives(a.get(), &inside));
    EXPECT_FALSE(SEvtLife::Outlives(b.get(), &inside));
    c.reset();
  };
  EXPECT_TRUE(SEvtLife::Watch(b.get(), &bEnd));
  EXPECT_TRUE(SEvtLife::Watch(c.get(), &cEnd));
  b.reset();
  EXPECT_EQ(log, "b c raised ");
  EXPECT_TRUE(SEvtLife::IsAlive(a.get()));
  EventCmd d;
  EXPECT_TRUE(SEvtLife::Outlives(a.get(), &d));
  a.reset();
  EXPECT_TRUE(SEvtLife::IsAlive(&d));
}

TEST_F(LayoutAppTest, WindowsAnswerTheirClassAndTheWindowClasses) {
  IHostWnd* host = MakeHost("layout:form");
  struct Case {
    int id;
    const wchar_t* name;
    bool is;
  } cases[] = {
      {100, L"button", true},      {100, L"window", true}, {100, L"IWindow", true}, {100, L"check", false},
      {100, L"on_command", false}, {102, L"check", true},  {102, L"button", false}, {105, L"fancybox", true},
      {105, L"window", true},      {105, L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + detail::ToUtf8(c.name));
    EXPECT_EQ(host->FindIChildByID(c.id)->IsClass(c.name) != FALSE, c.is);
  }
  EXPECT_FALSE(host->GetIRoot()->IsClass(nullptr));
  EXPECT_EQ(host->FindIChildByID(100)->GetObjectType(), SOT_Window);
  host->DestroyWindow();
  host->Release();
}

// A tag makes the window of its class only when it is the class name whole, wherever the tag
// lies: at a page's end before a page that cannot be read, or with other names after its end.
TEST_F(LayoutAppTest, ATagMakesTheClassItNamesWhole) {
  const size_t page = (size_t)sysconf(_SC_PAGESIZE);
  void* mem = mmap(nullptr, page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mem, MAP_FAILED);
  ASSERT_EQ(mprotect(static_cast<char*>(mem) + page, page, PROT_NONE), 0);
  wchar_t* const end = reinterpret_cast<wchar_t*>(static_cast<char*>(mem) + page);
  const wchar_t* tags[] = {L"button",   L"butto",   L"buttons",   L"check",      L"radio",     L"div",
                           L"di",       L"divx",    L"d",         L"scrollview", L"scrollvie", L"scrollviews",
                           L"treectrl", L"treectr", L"ItemPanel", L"itempanel",  L"page",      L"pag\u00e9"};
  for (const wchar_t* tag : tags) {
    const size_t size = wcslen(tag);
    // At the page's start with another name after the end, and ending at each of the last places
    // before the unreadable page.
    std::vector<wchar_t*> places = {reinterpret_cast<wchar_t*>(mem)};
    for (size_t back = size + 1; back <= size + 9; back++) places.push_back(end - back);
    for (wchar_t* at : places) {
      wmemcpy(at, tag, size + 1);
      if (at == mem) wcscpy(at + size + 1, L"button");
      SCOPED_TRACE(detail::ToUtf8(tag) + " at " + std::to_string(end - at));
      SWindow* wnd = SWindow::CreateByClass(at);
      ASSERT_NE(wnd, nullptr);
      wmemset(at, L'x', size + 1);  // a tag the window was not made of keeps its own copy
      EXPECT_STREQ(wnd->GetObjectClass(), tag);
      wnd->Release();
    }
  }
  SWindow* plain = SWindow::CreateByClass(L"");
  EXPECT_STREQ(plain->GetObjectClass(), L"window");
  plain->Release();
  munmap(mem, page * 2);
}

TEST_F(LayoutAppTest, AWindowsHandleNamesItsNodeInItsThreadsTreeOnly) {
  SWindowTree& tree = SWindowTree::ForThread();
  SWindow* parent = new SWindow(nullptr);
  SWindow* child = new SWindow(nullptr);
  parent->InsertIChild(child);
  const SWND swnd = child->GetSwnd();
  EXPECT_EQ(SWindowMgr::GetWindow(swnd), child);
  EXPECT_EQ(tree.GetWindow(swnd), child);
  EXPECT_EQ(tree.GetParent(swnd), parent->GetSwnd());
  EXPECT_FALSE(tree.Insert(swnd, child, 0));
  {
    SWindowTree other;  // another tree knows nothing of the thread's windows
    EXPECT_FALSE(other.Contains(swnd));
    EXPECT_TRUE(other.Insert(swnd, child, 0));
    EXPECT_EQ(other.GetWindow(swnd), child);
  }
  EXPECT_TRUE(child->Destroy());
  EXPECT_EQ(SWindowMgr::GetWindow(swnd), nullptr);
  EXPECT_FALSE(tree.Contains(swnd));
  EXPECT_EQ(parent->GetChildrenCount(), 0u);
  child->Release();  // its maker's reference
  // A node freed and taken by the next window is not found by the old handle.
  SWindow* next = new SWindow(nullptr);
  EXPECT_FALSE(tree.Contains(swnd));
  EXPECT_EQ(tree.GetWindow(next->GetSwnd()), next);
  next->Release();
  parent->Release();
}

TEST_F(LayoutAppTest, AWindowKeepsItsOwnCopyOfTheClassNameItIsGiven) {
  wchar_t name[] = L"gadget";
  SWindow* given = new SWindow(name);
  name[0] = L'X';  // the caller's text changes (or goes) after the window is made
  EXPECT_STREQ(given->GetObjectClass(), L"gadget");
  EXPECT_TRUE(given->IsClass(L"gadget"));
  EXPECT_FALSE(given->IsClass(name));
  given->Release();
  struct Case {
    const wchar_t* given;
    const wchar_t* cls;
  } cases[] = {{nullptr, L"window"}, {L"", L""}, {L"a-class-name-longer-than-the-inline-room", nullptr}};
  for (const Case& c : cases) {
    SWindow* w = new SWindow(c.given);
    EXPECT_STREQ(w->GetObjectClass(), c.cls ? c.cls : c.given);
    EXPECT_TRUE(w->IsClass(L"window"));
    w->Release();
  }
}

TEST_F(LayoutAppTest, EventsBubbleToParentsAndTheHostUntilHandled) {
  RecordingHost* host = new RecordingHost("layout:form");
  ASSERT_NE(host->Create(NULL), nullptr);
  EventLog panel, root, hook;
  IEvtSlot* panelSlot = panel.Slot();
  IEvtSlot* rootSlot = root.Slot();
  host->FindIChildByID(101)->SubscribeEvent(EVT_CMD, panelSlot);
  host->GetIRoot()->SubscribeEvent(EVT_CMD, rootSlot);
  host->SetEventHandler(&HostHook, &hook);
  host->seen.clear();

  // Nobody handles it: the panel, the root, the hook and the host's map all see it.
  Click(static_cast<IHostWnd*>(host), 20, 60);
  EXPECT_EQ(panel.Joined(), "10000:on_command:102");
  EXPECT_EQ(root.seen.size(), 1u);
  EXPECT_EQ(hook.seen.size(), 1u);
  EXPECT_EQ(host->seen, std::vector<std::string>{"10000:on_command"});
  // The hook handles it: the host's map is skipped.
  hook.handle = TRUE;
  EXPECT_TRUE(host->FindIChildByID(102)->FireCommand());
  EXPECT_EQ(hook.seen.size(), 2u);
  EXPECT_EQ(host->seen.size(), 1u);
  // The panel handles it: it goes no further.
  panel.handle = TRUE;
  EventCmd cmd(host->FindIChildByID(102));
  EXPECT_TRUE(host->FindIChildByID(102)->FireEvent(&cmd));
  EXPECT_EQ(cmd.HandleCount(), 1u);
  EXPECT_EQ(root.seen.size(), 2u);
  EXPECT_EQ(hook.seen.size(), 2u);
  // Not bubbling: only the sender's own handlers.
  panel.handle = FALSE;
  EventCmd quiet(host->FindIChildByID(102));
  quiet.SetBubbleUp(FALSE);
  EXPECT_FALSE(host->FindIChildByID(102)->FireEvent(&quiet));
  EXPECT_EQ(panel.seen.size(), 3u);
  // A muted window raises nothing.
  host->FindIChildByID(102)->SetEventMute(TRUE);
  EXPECT_FALSE(host->FindIChildByID(102)->FireCommand());
  EXPECT_EQ(panel.seen.size(), 3u);
  // The origin of an event: the sender's id and name.
  EXPECT_EQ(cmd.IdFrom(), 102);
  EXPECT_STREQ(cmd.NameFrom(), L"chk");
  EXPECT_EQ(cmd.Sender(), host->FindIChildByID(102));
  panelSlot->Release();
  rootSlot->Release();
  host->SetEventHandler(nullptr, nullptr);
  host->DestroyWindow();
  static_cast<IHostWnd*>(host)->Release();
}

TEST_F(LayoutAppTest, TheHostSeesInitAndExitAndTheContextMenuCarriesItsPoint) {
  RecordingHost* host = new RecordingHost("layout:form");
  ASSERT_NE(host->Create(NULL), nullptr);
  EXPECT_EQ(host->seen, std::vector<std::string>{"8000:on_init"});
  struct Menu {
    static BOOL Run(IEvtArgs* evt, void* ctx) {
      auto* m = static_cast<EventCtxMenu*>(evt);
      *static_cast<POINT*>(ctx) = m->pt;
      m->bCancel = TRUE;
      return TRUE;
    }
  };
  POINT got{0, 0};
  IEvtSlot* slot = CreateKuvoFactory()->CreateFuncSlot(&Menu::Run, &got);
  host->FindIChildByID(100)->SubscribeEvent(EVT_CTXMENU, slot);
  EXPECT_TRUE(host->FindIChildByID(100)->FireCtxMenu(POINT{7, 9}));
  EXPECT_EQ(got.x, 7);
  EXPECT_EQ(got.y, 9);
  slot->Release();
  host->DestroyWindow();
  EXPECT_EQ(host->seen.back(), "8001:on_exit");
  static_cast<IHostWnd*>(host)->Release();
}

TEST_F(LayoutAppTest, SubscriptionsKeepTheirOwnReferenceOfTheSlot) {
  IHostWnd* host = MakeHost("layout:form");
  IWindow* btn = host->FindIChildByID(100);
  EventLog log;
  IEvtSlot* slot = log.Slot();
  EXPECT_EQ(btn->SubscribeEvent(EVT_CMD, slot), TRUE);
  EXPECT_EQ(Count(slot), 2);
  EXPECT_EQ(btn->SubscribeEvent(EVT_CMD, slot), TRUE);  // twice: runs twice
  EXPECT_EQ(Count(slot), 3);
  btn->FireCommand();
  EXPECT_EQ(log.seen.size(), 2u);
  // Unsubscribing takes one subscription of an equal slot (a clone is equal).
  IEvtSlot* clone = slot->Clone();
  EXPECT_TRUE(btn->UnsubscribeEvent(EVT_CMD, clone));
  EXPECT_EQ(Count(slot), 2);
  EXPECT_FALSE(btn->UnsubscribeEvent(EVT_TIMER, slot));
  EXPECT_FALSE(btn->UnsubscribeEvent(EVT_CMD, nullptr));
  EXPECT_FALSE(btn->SubscribeEvent(EVT_CMD, nullptr));
  clone->Release();
  // RemoveEvent drops the event's subscriptions; destroying a window drops the rest.
  btn->SubscribeEvent(EVT_TIMER, slot);
  EXPECT_TRUE(btn->RemoveEvent(EVT_CMD));
  EXPECT_EQ(Count(slot), 2);
  btn->FireCommand();
  EXPECT_EQ(log.seen.size(), 2u);
  host->DestroyWindow();
  EXPECT_EQ(Count(slot), 1);
  slot->Release();
  host->Release();
}

TEST_F(LayoutAppTest, ASlotMayUnsubscribeItselfWhileItRuns) {
  IHostWnd* host = MakeHost("layout:form");
  struct Once {
    IWindow* wnd;
    IEvtSlot* slot;
    int runs = 0;
    static BOOL Run(IEvtArgs*, void* ctx) {
      auto* self = static_cast<Once*>(ctx);
      self->runs++;
      self->wnd->UnsubscribeEvent(EVT_CMD, self->slot);
      return TRUE;
    }
  } once{host->FindIChildByID(100), nullptr};
  once.slot = CreateKuvoFactory()->CreateFuncSlot(&Once::Run, &once);
  once.wnd->SubscribeEvent(EVT_CMD, once.slot);
  once.slot->Release();  // the window holds the only reference
  EXPECT_TRUE(once.wnd->FireCommand());
  EXPECT_FALSE(once.wnd->FireCommand());
  EXPECT_EQ(once.runs, 1);
  host->DestroyWindow();
  host->Release();
}

TEST_F(LayoutAppTest, NamedHandlersRunInTheApplicationsScriptModule) {
  std::vector<std::string> calls;
  FakeScriptFactory* factory = new FakeScriptFactory(&calls);
  app->SetScriptFactory(factory);
  factory->Release();
  IHostWnd* host = MakeHost("layout:form");
  EventLog root;
  IEvtSlot* slot = root.Slot();
  host->GetIRoot()->SubscribeEvent(EVT_CMD, slot);

  // No script module yet: the attribute names a handler that nobody runs.
  Click(host, 50, 20);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(root.seen.size(), 1u);

  IScriptModule* module = nullptr;
  ASSERT_EQ(app->CreateScriptModule(&module), S_OK);
  EXPECT_STREQ(module->getIdentifierString(), "fake");  // the module as made
  Click(host, 50, 20);
  EXPECT_EQ(calls, std::vector<std::string>{"onOk(on_command)"});
  EXPECT_EQ(root.seen.size(), 1u);  // handled by the script: no further
  // AddEvent names the handler of an id; attributes and AddEvent reach any event class.
  host->FindIChildByID(102)->AddEvent(EVT_CMD, L"onCheck");
  host->FindIChildByID(104)->SetAttributeA("on_state_changed", "onState", FALSE);
  Click(host, 20, 60);
  host->FindIChildByID(103)->SetCheck(TRUE);  // unchecks r2
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1], "onCheck(on_command)");
  EXPECT_EQ(calls[2], "onState(on_state_changed)");
  // Once the module is gone, nothing is called.
  module->Release();
  Click(host, 50, 20);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(root.seen.size(), 2u);
  slot->Release();
  host->DestroyWindow();
  host->Release();
}

// Ending a window raises its destroy event only for the handlers named for it: by the attribute
// of the event's class name or by AddEvent; look-alike attribute names name nothing.
TEST_F(LayoutAppTest, DestroyRunsOnlyTheHandlersNamedForIt) {
  std::vector<std::string> calls;
  FakeScriptFactory* factory = new FakeScriptFactory(&calls);
  app->SetScriptFactory(factory);
  factory->Release();
  IScriptModule* module = nullptr;
  ASSERT_EQ(app->CreateScriptModule(&module), S_OK);
  Layout("ends",
         "<host><root><window id=\"1\" name=\"a\" on_destroy=\"gone1\" on_command=\"cmd\"/>"
         "<window id=\"2\" on_destro=\"no\" on_destroyed=\"no\" o=\"no\" On_destroy=\"no\"/>"
         "<window id=\"3\"/><window id=\"4\" pos=\"0,0,1,1\" text=\"t\"/></root></host>");
  IHostWnd* host = MakeHost("layout:ends");
  host->FindIChildByID(3)->AddEvent(EVT_DESTROY, L"gone3");
  for (int id : {1, 2, 3, 4}) {
    IWindow* w = host->FindIChildByID(id);
    ASSERT_NE(w, nullptr) << id;
    EXPECT_TRUE(w->Destroy()) << id;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"gone1(on_destroy)", "gone3(on_destroy)"}));
  module->Release();
  host->DestroyWindow();
  host->Release();
}

// A parent ending its children: each ends in order, a handler sees the siblings before it gone
// (their handles too) and those after it still there, even when it ends one of them itself; a
// window someone still holds outlives its end as an object only.
TEST_F(LayoutAppTest, EndingChildrenKeepsTheirOrderForTheHandlersAmongThem) {
  std::string xml = "<host><root>";
  for (int id = 1; id <= 150; id++) {
    xml += "<window id=\"" + std::to_string(id) + "\"";
    xml += id == 90 ? "><window id=\"1000\"/></window>" : "/>";
  }
  Layout("many", xml + "</root></host>");
  IHostWnd* host = MakeHost("layout:many");
  IWindow* root = host->GetIRoot();
  std::vector<IWindow*> wnds(151, nullptr);
  std::vector<SWND> swnds(151, 0);
  for (int id = 1; id <= 150; id++) {
    wnds[id] = root->FindIChildByID(id);
    ASSERT_NE(wnds[id], nullptr) << id;
    swnds[id] = wnds[id]->GetSwnd();
  }
  const SWND grandchild = root->FindIChildByID(1000)->GetSwnd();
  struct Watch {
    std::vector<SWND>* swnds;
    std::vector<IWindow*>* wnds;
    std::vector<std::string> log;
    // At each ending with a handler, during the parent's ending of `walked`: the windows before
    // that are gone, those after it are there (but for 120, which 70 ends).
    void Check(int ending, int walked) {
      log.push_back(std::to_string(ending));
      for (int i = 1; i <= 150; i++)
        if (i != ending && i != walked && !(i == 120 && walked > 70))
          EXPECT_EQ(SWindowMgr::GetWindow((*swnds)[i]), i < walked ? nullptr : (*wnds)[i]) << ending << " sees " << i;
    }
  } watch{&swnds, &wnds};
  struct Handler {
    Watch* watch;
    int id;
    static BOOL Run(IEvtArgs*, void* ctx) {
      auto* self = static_cast<Handler*>(ctx);
      self->watch->Check(self->id, self->id == 120 ? 70 : self->id);
      if (self->id == 70) (*self->watch->wnds)[120]->Destroy();  // ends a later sibling itself
      return TRUE;
    }
  };
  std::vector<std::unique_ptr<Handler>> handlers;
  for (int id : {3, 70, 120, 149}) {
    handlers.push_back(std::make_unique<Handler>(Handler{&watch, id}));
    IEvtSlot* slot = CreateKuvoFactory()->CreateFuncSlot(&Handler::Run, handlers.back().get());
    wnds[id]->SubscribeEvent(EVT_DESTROY, slot);
    slot->Release();
  }
  IWindow* kept = wnds[2];
  kept->AddRef();
  root->DestroyAllChildren();
  EXPECT_EQ(watch.log, (std::vector<std::string>{"3", "70", "120", "149"}));
  EXPECT_EQ(root->GetChildrenCount(), 0u);
  for (int id = 1; id <= 150; id++) EXPECT_EQ(SWindowMgr::GetWindow(swnds[id]), nullptr) << id;
  EXPECT_EQ(SWindowMgr::GetWindow(grandchild), nullptr);
  EXPECT_TRUE(SWindow::FromIWindow(kept)->IsDestroyed());
  EXPECT_FALSE(kept->Destroy());
  EXPECT_EQ(Count(kept), 1);
  kept->Release();
  host->DestroyWindow();
  host->Release();
}

// A handler that ends a window while it is being loaded (a radio button checked by its attribute
// tells its group, whose handler runs): the window's object lasts until its making is done, its
// remaining attributes and children are taken without harm, and the references come out even,
// whether or not the handler keeps one.
TEST_F(LayoutAppTest, AWindowEndedWhileItLoadsLastsUntilItsMakingIsDone) {
  Layout("group", "<host><root><radiogroup id=\"1\" pos=\"0,0,200,100\"/></root></host>");
  struct Ender {
    bool endGroup;
    bool keep;
    IWindow* group;
    IWindow* ended = nullptr;
    SWND swnd = 0;
    static BOOL Run(IEvtArgs* evt, void* ctx) {
      auto* self = static_cast<Ender*>(ctx);
      IWindow* radio = static_cast<EventRadioGroupCheckChanged*>(evt)->pChecked;
      self->ended = radio;
      self->swnd = radio->GetSwnd();
      if (self->keep) radio->AddRef();  // to look at it afterwards
      EXPECT_TRUE((self->endGroup ? self->group : radio)->Destroy());
      EXPECT_EQ(SWindowMgr::GetWindow(self->swnd), nullptr);
      return TRUE;
    }
  };
  for (bool endGroup : {false, true}) {
    for (bool keep : {false, true}) {
      SCOPED_TRACE(std::string(endGroup ? "the group ended" : "the radio ended") + (keep ? ", kept" : ""));
      IHostWnd* host = MakeHost("layout:group");
      IWindow* group = host->FindIChildByID(1);
      ASSERT_NE(group, nullptr);
      group->AddRef();
      Ender ender{endGroup, keep, group};
      IEvtSlot* slot = CreateKuvoFactory()->CreateFuncSlot(&Ender::Run, &ender);
      group->SubscribeEvent(EVT_RADIOGROUP_CHECK_CHANGED, slot);
      slot->Release();
      group->CreateChildrenFromXml(
          L"<radio id=\"2\" checked=\"1\" name=\"late\" text=\"after the end\" pos=\"1,1,50,20\">"
          L"<window id=\"3\" pos=\"0,0,5,5\"/><radio id=\"4\" checked=\"1\"/></radio>");
      ASSERT_NE(ender.swnd, 0u);
      EXPECT_EQ(SWindowMgr::GetWindow(ender.swnd), nullptr);
      if (keep) {
        EXPECT_TRUE(SWindow::FromIWindow(ender.ended)->IsDestroyed());
        EXPECT_FALSE(ender.ended->Destroy());
        EXPECT_EQ(Count(ender.ended), 1) << "only the handler's reference is left";
        ender.ended->Release();
      }
      EXPECT_EQ(group->GetChildrenCount(), 0u);
      EXPECT_EQ(host->FindIChildByID(3), nullptr);
      EXPECT_EQ(SWindow::FromIWindow(group)->IsDestroyed(), endGroup);
      EXPECT_EQ(Count(group), endGroup ? 1 : 2);
      group->Release();
      host->DestroyWindow();
      host->Release();
    }
  }
}

TEST_F(LayoutAppTest, WindowTimersRaiseTheTimerEventOnTheirWindow) {
  IHostWnd* host = MakeHost("layout:form");
  IWindow* btn = host->FindIChildByID(100);
  struct Ticks {
    std::vector<unsigned> ids;
    static BOOL Run(IEvtArgs* evt, void* ctx) {
      static_cast<Ticks*>(ctx)->ids.push_back(static_cast<EventTimer*>(evt)->uID);
      return TRUE;
    }
  } ticks;
  IEvtSlot* slot = CreateKuvoFactory()->CreateFuncSlot(&Ticks::Run, &ticks);
  btn->SubscribeEvent(EVT_TIMER, slot);
  ASSERT_TRUE(btn->SetTimer('a', 10));
  ASSERT_TRUE(btn->SetTimer(3, 15));
  EXPECT_FALSE(btn->SetTimer(4, 0));
  MSG msg;
  testsupport::WaitUntil([&] {
    MsgWaitForMultipleObjects(0, NULL, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    return ticks.ids.size() >= 4;
  });
  EXPECT_TRUE(btn->KillTimer('a'));
  EXPECT_FALSE(btn->KillTimer('a'));
  ASSERT_GE(ticks.ids.size(), 4u);
  EXPECT_NE(std::find(ticks.ids.begin(), ticks.ids.end(), 97u), ticks.ids.end());
  EXPECT_NE(std::find(ticks.ids.begin(), ticks.ids.end(), 3u), ticks.ids.end());
  slot->Release();
  host->DestroyWindow();  // ends the remaining timer with the window
  host->Release();
}
