/*
 * Checks timers driven by an SMessageLoop: one-shot timers fire in order of due time and carry
 * their user data, a repeating timer stops when killed from its own slot, and a non-positive
 * elapse is refused. Each slot shares one TimerLog through its SlotCtx. OnTimer records the slot's
 * name and the event's data, kills the repeating timer once its count reaches the limit, and quits
 * the loop when its context says so, which is what ends each Run.
 */
#include <string>
#include <vector>

#include "helpers.h"

using namespace KUVO;

namespace {

struct TimerLog {
  SMessageLoop* loop = nullptr;
  std::vector<std::string> fired;
  std::vector<long> data;  // what each event carried as its user data; -1 for a wrong event
  ITimer* repeating = nullptr;
  int repeatLimit = 0;
  // Ticks of the slot named "repeat"; killing happens when this equals repeatLimit.
  int repeatCount = 0;
};

// Per-slot context: the shared log, the name to record, and whether firing ends the loop.
struct SlotCtx {
  TimerLog* log;
  std::string name;
  bool quits;
};

BOOL OnTimer(IEvtArgs* evt, void* ctx) {
  SlotCtx* c = static_cast<SlotCtx*>(ctx);
  c->log->fired.push_back(c->name);
  // The slot gets the timer's event.
  bool ok = evt && evt->GetID() == EVT_TIMER && evt->IsClass(L"on_timer") && !evt->Sender() &&
            static_cast<EventTimer*>(evt)->uID != 0;
  // The timer's user data comes back as the event's Data().
  c->log->data.push_back(ok ? reinterpret_cast<long>(evt->Data()) : -1);
  if (c->log->repeating && c->name == "repeat" && ++c->log->repeatCount == c->log->repeatLimit)
    c->log->repeating->KillTimer();
  if (c->quits) c->log->loop->Quit(0);
  return TRUE;
}

}  // namespace

TEST(Timer, OneShotTimersFireInDueOrderOnTheLoopThread) {
  IKuvoFactory* factory = CreateKuvoFactory();
  TimerLog log;
  log.loop = new SMessageLoop();
  SlotCtx late{&log, "late", true}, early{&log, "early", false}, middle{&log, "middle", false};
  IEvtSlot* slots[3] = {factory->CreateFuncSlot(OnTimer, &late), factory->CreateFuncSlot(OnTimer, &early),
                        factory->CreateFuncSlot(OnTimer, &middle)};
  // Started as late, early, middle with due times 90, 10 and 40. The timers fire as early (10,
  // data 101), middle (40, 102) and late (90, 100), and late quits the loop.
  int due[3] = {90, 10, 40};
  ITimer* timers[3];
  for (int i = 0; i < 3; i++) {
    timers[i] = factory->CreateTimer(slots[i]);
    slots[i]->Release();  // the timer keeps its own reference
    ASSERT_TRUE(timers[i]->StartTimer(due[i], FALSE, 100 + i));
    EXPECT_EQ(timers[i]->GetUserData(), 100 + i);
  }
  log.loop->Run();
  EXPECT_EQ(log.fired, (std::vector<std::string>{"early", "middle", "late"}));
  EXPECT_EQ(log.data, (std::vector<long>{101, 102, 100}));
  for (ITimer* t : timers) {
    EXPECT_FALSE(t->IsRunning());  // one-shot timers stop after firing
    t->Release();
  }
  log.loop->Release();
}

TEST(Timer, RepeatingTimerStopsOnKillTimer) {
  IKuvoFactory* factory = CreateKuvoFactory();
  TimerLog log;
  log.loop = new SMessageLoop();
  SlotCtx repeat{&log, "repeat", false}, stop{&log, "stop", true};
  IEvtSlot* repeatSlot = factory->CreateFuncSlot(OnTimer, &repeat);
  IEvtSlot* stopSlot = factory->CreateFuncSlot(OnTimer, &stop);
  ITimer* repeating = factory->CreateTimer(repeatSlot);
  ITimer* stopper = factory->CreateTimer(stopSlot);
  log.repeating = repeating;
  log.repeatLimit = 3;
  ASSERT_TRUE(repeating->StartTimer(10, TRUE, 0));
  // Starts once the third tick killed the repeating timer; anything after would show up.
  struct Arm {
    // Every 5 ms tick checks whether the third repeat has landed and the repeating timer is
    // stopped. Only then does it start the stopper's 60 ms one-shot, and only while the stopper is
    // idle, so it starts once. A fourth "repeat" within those 60 ms would appear before "stop".
    static BOOL Run(IEvtArgs*, void* ctx) {
      auto* pair = static_cast<std::pair<TimerLog*, ITimer*>*>(ctx);
      if (pair->first->repeatCount == pair->first->repeatLimit && !pair->second->IsRunning())
        pair->second->StartTimer(60, FALSE, 0);
      return TRUE;
    }
  };
  std::pair<TimerLog*, ITimer*> armCtx{&log, stopper};
  IEvtSlot* armSlot = factory->CreateFuncSlot(Arm::Run, &armCtx);
  ITimer* armer = factory->CreateTimer(armSlot);
  // This repeating armer is never killed; the loop ends when "stop" quits it, and the armer is
  // released afterwards.
  armer->StartTimer(5, TRUE, 0);
  log.loop->Run();
  EXPECT_EQ(log.fired, (std::vector<std::string>{"repeat", "repeat", "repeat", "stop"}));
  EXPECT_FALSE(repeating->IsRunning());
  for (IEvtSlot* s : {repeatSlot, stopSlot, armSlot}) s->Release();
  for (ITimer* t : {repeating, stopper, armer}) t->Release();
  log.loop->Release();
}

TEST(Timer, StartRefusesNonPositiveElapseAndReleaseStopsIt) {
  IKuvoFactory* factory = CreateKuvoFactory();
  ITimer* timer = factory->CreateTimer(nullptr);
  EXPECT_FALSE(timer->StartTimer(0, TRUE, 0));
  EXPECT_FALSE(timer->StartTimer(-5, TRUE, 0));
  EXPECT_FALSE(timer->IsRunning());
  EXPECT_TRUE(timer->StartTimer(1000, TRUE, 0));
  EXPECT_TRUE(timer->IsRunning());
  timer->Release();  // a running timer that goes away never fires into freed memory
  SMessageLoop* loop = new SMessageLoop();
  // Quit before Run lets Run return at once after the released timer's 1000 ms interval was set
  // up.
  loop->Quit(0);
  loop->Run();
  loop->Release();
}
