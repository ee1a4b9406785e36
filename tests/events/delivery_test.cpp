// The binding layer under the event bindings: what an event delivery clears when it ends, which
// delivery a wrapper belongs to (each context has its own), and script anchors, which give up a
// native's script values when the native lets go or the context ends.
#include <gtest/gtest.h>
#include <kuvo4/SEvtArgs.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "qjsanchor.h"
#include "qjsbind.h"
#include "qjsevents.h"
#include "quickjs-libc.h"

using namespace qjsbind;

namespace {

// Stands in for a framework event: deliveries only compare its address.
struct FakeEvent {
  virtual ~FakeEvent() = default;
  int value = 7;
};

KUVO::IEvtArgs* AsEvent(FakeEvent* e) { return reinterpret_cast<KUVO::IEvtArgs*>(e); }

// A framework event, which tells its end.
struct LiveEvent : KUVO::SEvtArgs {
  LiveEvent() : KUVO::SEvtArgs(nullptr, 1, L"live") {}
};

// A counted object that counts what the binding takes and gives back.
struct Counter {
  long refs = 0;
  long released = 0;
};
long CounterAddRef(void* p) { return ++static_cast<Counter*>(p)->refs; }
long CounterRelease(void* p) {
  auto* c = static_cast<Counter*>(p);
  c->released++;
  return --c->refs;
}
const CountOps kCounterOps = {&CounterAddRef, &CounterRelease};

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    js_std_init_handlers(rt.get());
    ctx.reset(new Context(&rt));
    Module* m = ctx->NewModule("ev");
    JsClass<FakeEvent> k(m, "FakeEvent");
    JSClassDef def = EventClassDef("FakeEvent");
    k.NewClass(&def, 0);
    k.AddGet("value", &FakeEvent::value);
    JsClass<LiveEvent> live(m, "LiveEvent");
    JSClassDef liveDef = EventClassDef("LiveEvent");
    live.NewClass(&liveDef, 0);
  }
  void TearDown() override {
    ctx.reset();
    js_std_free_handlers(rt.get());
  }

  JSContext* js() const { return ctx->context(); }
  // Keeps a new wrapper of `e` as globalThis[name].
  void Keep(const char* name, FakeEvent* e, const void* source = nullptr) {
    JSValue global = JS_GetGlobalObject(js());
    JS_SetPropertyStr(js(), global, name, WrapEvent<FakeEvent>(js(), e, source));
    JS_FreeValue(js(), global);
  }
  const void* HolderOf(const char* name) {
    Value global(js(), JS_GetGlobalObject(js()));
    Value w = global.GetProperty(name);
    return JS_GetOpaque(w.get(), JsClass<FakeEvent>::Id());
  }
  // What reading `value` through globalThis[name] gives: the number, or the error.
  std::string Read(const char* name) {
    std::string src = std::string("(() => { try { return String(globalThis.") + name +
                      ".value); } catch (e) { return e.name + ': ' + e.message; } })()";
    Value r(js(), JS_Eval(js(), src.c_str(), src.size(), "<test>", 0));
    return r.ToString();
  }

  Runtime rt;
  std::unique_ptr<Context> ctx;
};

const std::string kGone = "TypeError: no this pointer exist";

TEST_F(Engine, WrappersLastAsLongAsTheDeliveryTheyBelongTo) {
  FakeEvent outer, inner, loose;
  {
    EventDelivery a(js(), AsEvent(&outer));
    EXPECT_TRUE(EventDelivery::IsLive(js(), &outer));
    Keep("o1", &outer);
    {
      EventDelivery b(js(), AsEvent(&inner));
      EXPECT_TRUE(EventDelivery::IsLive(js(), &outer) && EventDelivery::IsLive(js(), &inner));
      Keep("o2", &outer);                  // its event's own delivery: the outer one
      Keep("i1", &inner);                  // the inner one
      Keep("l1", &loose);                  // an event not being delivered: the innermost delivery
      Keep("s1", &outer, HolderOf("i1"));  // made from a wrapper of the inner delivery
      {
        EventDelivery again(js(), AsEvent(&outer));  // the same event delivered inside its delivery
        Keep("o3", &outer);
      }
      EXPECT_EQ(Read("o3"), "7");
    }
    EXPECT_FALSE(EventDelivery::IsLive(js(), &inner));
    EXPECT_EQ(Read("o1"), "7");
    EXPECT_EQ(Read("o2"), "7");
    EXPECT_EQ(Read("o3"), "7");
    EXPECT_EQ(Read("i1"), kGone);
    EXPECT_EQ(Read("l1"), kGone);
    EXPECT_EQ(Read("s1"), kGone);
  }
  EXPECT_FALSE(EventDelivery::IsLive(js(), &outer));
  for (const char* name : {"o1", "o2", "o3"}) EXPECT_EQ(Read(name), kGone) << name;

  Keep("free", &loose);  // outside any delivery nothing is recorded
  EXPECT_EQ(Read("free"), "7");
}

// What a script sets into a field of an event object, as the field setters keep it.
void SetInto(JSContext* ctx, JSValueConst eventObject, Counter* thing) {
  JSValue v = JS_NewObject(ctx);
  EventDelivery::Keep(ctx, eventObject, v, thing, &kCounterOps);
  JS_FreeValue(ctx, v);
}

// What is set into an event's field lasts until the event ends, across its deliveries (each
// handler has one), and is let go of once; when the context ends first, then. An event the
// framework does not know keeps it for its delivery.
TEST_F(Engine, WhatIsSetIntoAFieldLastsUntilItsEventEnds) {
  Counter thing;
  {
    LiveEvent e;
    for (int handler = 0; handler < 2; handler++) {
      EventDelivery d(js(), &e);
      Value w(js(), WrapEvent<LiveEvent>(js(), &e));
      SetInto(js(), w.get(), &thing);
    }
    EXPECT_EQ(thing.refs, 2);  // both deliveries over, the event alive
    EXPECT_EQ(thing.released, 0);
  }
  EXPECT_EQ(thing.refs, 0);
  EXPECT_EQ(thing.released, 2);

  FakeEvent unknown;
  {
    EventDelivery d(js(), AsEvent(&unknown));
    Value w(js(), WrapEvent<FakeEvent>(js(), &unknown));
    SetInto(js(), w.get(), &thing);
    EXPECT_EQ(thing.refs, 1);
  }
  EXPECT_EQ(thing.refs, 0);

  {
    LiveEvent e;
    {
      EventDelivery d(js(), &e);
      Value w(js(), WrapEvent<LiveEvent>(js(), &e));
      SetInto(js(), w.get(), &thing);
    }
    ctx.reset();  // the context ends before the event: it lets go, and the event's end tells nobody
    EXPECT_EQ(thing.refs, 0);
  }
  EXPECT_EQ(thing.released, 4);
}

// An event set into a field lives at least as long as the event it goes into: that event itself,
// or one raised further out, delivered to script or not. One raised inside it, or ended, does not.
TEST_F(Engine, AnEventInAFieldLivesAsLongAsTheEventItGoesInto) {
  LiveEvent outer;
  const LiveEvent* ended = nullptr;
  {
    LiveEvent target;
    EventDelivery d(js(), &target);
    Value w(js(), WrapEvent<LiveEvent>(js(), &target));
    EXPECT_TRUE(EventDelivery::LastsAsLongAs(js(), &outer, w.get()));
    EXPECT_TRUE(EventDelivery::LastsAsLongAs(js(), &target, w.get()));
    {
      LiveEvent inside;
      EventDelivery d2(js(), &inside);
      EXPECT_FALSE(EventDelivery::LastsAsLongAs(js(), &inside, w.get()));
      ended = &inside;
    }
    EXPECT_FALSE(EventDelivery::LastsAsLongAs(js(), ended, w.get()));
  }
}

TEST_F(Engine, EachContextHasItsOwnDeliveries) {
  FakeEvent e;
  Context other(&rt);
  EventDelivery d(js(), AsEvent(&e));
  EXPECT_TRUE(EventDelivery::IsLive(js(), &e));
  EXPECT_FALSE(EventDelivery::IsLive(other.context(), &e));
  // A wrapper made in the other context belongs to no delivery: it outlives this one.
  Value kept(other.context(), WrapEvent<FakeEvent>(other.context(), &e));
  { EventDelivery inner(js(), AsEvent(&e)); }
  EXPECT_EQ(static_cast<JsProxy<FakeEvent>*>(JS_GetOpaque(kept.get(), JsClass<FakeEvent>::Id()))->ptr, &e);
}

TEST_F(Engine, WrappersCollectedDuringTheDeliveryLeaveIt) {
  FakeEvent e;
  {
    EventDelivery d(js(), AsEvent(&e));
    for (int i = 0; i < 40; i++) {
      JSValue w = WrapEvent<FakeEvent>(js(), &e);
      if (i % 3 == 0) {
        std::string name = "k" + std::to_string(i);
        Keep(name.c_str(), &e);
      }
      JS_FreeValue(js(), w);  // finalized now: its holder must leave the delivery
    }
    JS_RunGC(rt.get());
  }
  EXPECT_EQ(Read("k0"), kGone);
  EXPECT_EQ(Read("k39"), kGone);
}

// The IEvtArgs object a delivery hands out: one per context serves delivery after delivery while
// nothing marks it, and a marked one goes as any wrapper does.
class Spare : public Engine {
 protected:
  void SetUp() override {
    Engine::SetUp();
    JsClass<KUVO::IEvtArgs> k(ctx->NewModule("evtargs"), "IEvtArgs");
    JSClassDef def = EventClassDef("IEvtArgs");
    k.NewClass(&def, 0);
  }
  int64_t Objects() {
    JSMemoryUsage mu;
    JS_ComputeMemoryUsage(rt.get(), &mu);
    return mu.obj_count;
  }
  static JSValue Deliver(JSContext* c, FakeEvent* e) { return PtrToJs<KUVO::IEvtArgs>::make(c, AsEvent(e)); }
  static KUVO::IEvtArgs* EventOf(JSValueConst v) {
    return static_cast<JsProxy<KUVO::IEvtArgs>*>(JS_GetOpaque(v, JsClass<KUVO::IEvtArgs>::Id()))->ptr;
  }
};

TEST_F(Spare, AnUntouchedEventObjectServesTheNextDeliveryAndAMarkedOneGoes) {
  FakeEvent a, b;
  JSValue first;
  {
    EventDelivery d(js(), AsEvent(&a));
    first = Deliver(js(), &a);
    EXPECT_EQ(EventOf(first), AsEvent(&a));
    JSValue again = Deliver(js(), &a);  // a second wrapper of the same delivery is its own
    EXPECT_NE(JS_VALUE_GET_PTR(again), JS_VALUE_GET_PTR(first));
    JS_FreeValue(js(), again);
  }
  // Still held: the delivery that ended cleared it like any wrapper.
  EXPECT_EQ(EventOf(first), nullptr);
  JS_FreeValue(js(), first);  // kept past the delivery, so not taken back: it goes now
  int64_t base = Objects();
  JSValue served;
  {
    EventDelivery d(js(), AsEvent(&b));
    served = Deliver(js(), &b);
    JS_FreeValue(js(), served);
  }
  EXPECT_EQ(Objects(), base + 1);  // the spare stays for the next delivery
  for (FakeEvent* e : {&a, &b, &a}) {
    EventDelivery d(js(), AsEvent(e));
    JSValue v = Deliver(js(), e);
    EXPECT_EQ(JS_VALUE_GET_PTR(v), JS_VALUE_GET_PTR(served));
    EXPECT_EQ(EventOf(v), AsEvent(e));
    JS_FreeValue(js(), v);
  }
  EXPECT_EQ(Objects(), base + 1);
  {
    EventDelivery d(js(), AsEvent(&a));
    JSValue v = Deliver(js(), &a);
    EXPECT_EQ(JS_VALUE_GET_PTR(v), JS_VALUE_GET_PTR(served));
    JS_SetPropertyStr(js(), v, "mark", JS_NewInt32(js(), 1));
    JS_FreeValue(js(), v);
  }
  EXPECT_EQ(Objects(), base);  // marked: it went when the delivery let go of it
  {
    EventDelivery d(js(), AsEvent(&b));
    JSValue v = Deliver(js(), &b);
    EXPECT_EQ(EventOf(v), AsEvent(&b));
    Value mark(js(), JS_GetPropertyStr(js(), v, "mark"));
    EXPECT_TRUE(JS_IsUndefined(mark.get()));
    JS_FreeValue(js(), v);
  }
  EXPECT_EQ(Objects(), base + 1);
}

TEST_F(Spare, NestedDeliveriesLendOnlyFromTheOutermostDeliveryOfAnEvent) {
  FakeEvent a, b;
  EventDelivery outer(js(), AsEvent(&a));
  JSValue o = Deliver(js(), &a);
  JSValue same, other;
  {
    EventDelivery inner(js(), AsEvent(&a));  // the same event again, inside its delivery
    same = Deliver(js(), &a);
    EventDelivery nested(js(), AsEvent(&b));  // another event: lends a second object
    other = Deliver(js(), &b);
  }
  // The inner delivery's wrapper of `a` lasts as long as the outer one; `b`'s ended with its own.
  EXPECT_EQ(EventOf(same), AsEvent(&a));
  EXPECT_EQ(EventOf(other), nullptr);
  EXPECT_EQ(EventOf(o), AsEvent(&a));
  for (JSValue v : {o, same, other}) JS_FreeValue(js(), v);
}

TEST_F(Spare, AContextEndingInsideADeliveryLeavesItNothingToGiveBack) {
  FakeEvent a;
  EventDelivery d(js(), AsEvent(&a));
  JSValue v = Deliver(js(), &a);
  EXPECT_EQ(EventOf(v), AsEvent(&a));
  JS_FreeValue(js(), v);
  ctx.reset();  // the spare goes with its context while the delivery still runs
}  // the delivery ends after it: clean under ASan

// A native with script values and no script object of its own.
class Side : public AnchoredSide {
 public:
  Side(JSContext* ctx, const char* src) {
    held = Value(ctx, JS_Eval(ctx, src, strlen(src), "<side>", 0));
    EXPECT_TRUE(anchor.Attach(ctx, this));
  }
  void MarkAnchored(JS_MarkFunc* mark) const override {
    marks++;
    if (held.context()) JS_MarkValue(JS_GetRuntime(held.context()), held.get(), mark);
  }
  void AnchorGone() override {
    gone++;
    anchor.Forget();
    JSRuntime* rt = JS_GetRuntime(held.context());
    JSValue v = held.release();
    JS_FreeValueRT(rt, v);
  }

  Value held;
  ScriptAnchor anchor;
  mutable int marks = 0;
  int gone = 0;
};

TEST_F(Engine, AnAnchorReportsItsValuesAndGivesThemUpOnce) {
  Side released(js(), "({a: [1, 2, 3]})");
  Side kept(js(), "(function f() { return f; })");
  JS_RunGC(rt.get());
  EXPECT_GT(released.marks, 0);
  {
    Value a(js(), JS_GetPropertyStr(js(), released.held.get(), "a"));
    EXPECT_EQ(a.length(), 3);  // still there after a collection
  }
  released.anchor.Release();
  EXPECT_EQ(released.gone, 1);
  EXPECT_FALSE(released.anchor.attached());
  EXPECT_EQ(released.held.context(), nullptr);
  EXPECT_EQ(kept.gone, 0);

  ctx.reset();  // the end of the context gives up what is still anchored, before the context goes
  EXPECT_EQ(kept.gone, 1);
  EXPECT_EQ(released.gone, 1);
  EXPECT_FALSE(kept.anchor.attached());
}

}  // namespace
