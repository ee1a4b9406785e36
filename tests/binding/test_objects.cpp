// The object table: what a script holds of counted objects, wrappers that go dead with their
// object, objects kept while a call runs, lent callback arguments and typed addresses.
#include "binding_fixture.h"
#include "qjslent.h"

using namespace qjsbind;
using bt::Env;

namespace {

int g_gone = 0;  // Thing objects destroyed

// A framework object as the binding meets one: counted, destroyed by its last Release.
class Thing {
 public:
  virtual ~Thing() { g_gone++; }
  virtual long AddRef() { return ++refs; }
  virtual long Release() {
    long n = --refs;
    if (n == 0) delete this;
    return n;
  }
  virtual int Ping() { return 7; }
  virtual int Take(Thing* other, int n) { return other ? other->Ping() + n : -1; }
  long refs = 1;
};

// An interface without a script class, implemented by nothing the script can make.
class Foreign {
 public:
  virtual ~Foreign() = default;
  virtual long AddRef() { return 2; }
  virtual long Release() { return 1; }
};

Thing* g_kept = nullptr;  // held by "the framework"
Foreign g_foreign;

Thing* Kept() { return g_kept; }
Thing* Make() { return new Thing(); }  // one reference for the caller
long NativeRefs(Thing* c) { return c ? c->refs : -1; }
Foreign* ForeignAddr() { return &g_foreign; }
int TakeForeign(Foreign* f) { return f ? 1 : 0; }

long Counted_AddRef(JsProxy<Thing>& self, Context* c) {
  return c->objects().ScriptAddRef(*AsHolder(&self), qjsbind::Counted<Thing>::ops());
}
long Counted_Release(JsProxy<Thing>& self, Context* c) {
  return c->objects().ScriptRelease(*AsHolder(&self), qjsbind::Counted<Thing>::ops());
}

// Calls the script function `fn` with the kept object as its argument, like a native that
// reports an event.
class Reporter : public ScriptCallbacks<Reporter> {
 public:
  explicit Reporter(JSContext* ctx) : ScriptCallbacks(ctx, CallbackThis::kHandler, {&onEvent}) {}
  void AddRef() { refs++; }
  void Release() {
    if (--refs == 0) delete this;
  }
  Value onEvent;
  int refs = 1;
};
Reporter* NewReporter(Context* c) { return new Reporter(c->context()); }
int Report(Reporter* r) { return r->Invoke(r->onEvent, g_kept).Truthy(); }
// The same through reused wrappers, with a number before and a null object after.
int ReportLent(Reporter* r) { return InvokeLent(*r, r->onEvent, 1, g_kept, static_cast<Thing*>(nullptr)).Truthy(); }

class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    g_gone = 0;
    g_kept = new Thing();
    Module* m = env.ctx->NewModule("o");
    {
      JsClass<Thing> k(m, "Thing");
      k.NewClass();
      k.AddFunc("AddRef", &Counted_AddRef)
          .AddFunc("Release", &Counted_Release)
          .AddFunc("Ping", &Thing::Ping)
          .AddFunc("Take", &Thing::Take);
    }
    {
      JsClass<Reporter> k(m, "Reporter");
      k.NewClass();
      k.AddGetSet("onEvent", &Reporter::onEvent).AddFunc("Report", &Report).AddFunc("ReportLent", &ReportLent);
      k.AddCtor<&NewReporter>(0);
    }
    ExportFunc(m, "kept", &Kept);
    ExportFunc(m, "make", &Make, GivesRef());
    ExportFunc(m, "refs", &NativeRefs);
    ExportFunc(m, "foreign", &ForeignAddr);
    ExportFunc(m, "takeForeign", &TakeForeign);
  }
  void TearDown() override {
    if (g_kept) g_kept->Release();
  }
  std::string Run(const std::string& body) {
    return env.Run(
        "import * as o from 'o'; import * as std from 'std';\n"
        "const show = (f) => { try { return String(f()); } catch (e) { return e.name + ': ' + e.message; } };\n" +
        body);
  }

  Env env;
};

TEST_F(Objects, CountsLeaveTheBindingsReferenceOut) {
  // A wrapper holds its object; scripts never see that reference, nor give it back.
  EXPECT_EQ(Run("{ const a = o.kept(), b = o.kept();"
                "  r = [o.refs(a), a.AddRef(), b.Release(), b.Release(), a.Release(), a.Ping()].join(); }"),
            "2,2,1,1,1,7");
  env.Gc();
  EXPECT_EQ(g_kept->refs, 1) << "the binding's reference goes with the last wrapper";
  EXPECT_EQ(g_gone, 0);
}

TEST_F(Objects, TheLastReferenceOfTheScriptEndsTheObjectAndEveryWrapper) {
  EXPECT_EQ(Run("const a = o.make(), b = o.kept(), c = o.make();"
                "const copy = globalThis.copy = c;"
                "r = [a.AddRef(), a.Release(), a.Release(), show(() => a.Ping()), show(() => a.Release()),"
                "     show(() => b.Take(a, 1)), c.Release(), show(() => copy.Ping())].join()"),
            "2,1,0,TypeError: no this pointer exist,TypeError: no this pointer exist,-1,0,"
            "TypeError: no this pointer exist");
  EXPECT_EQ(g_gone, 2);
}

TEST_F(Objects, AnObjectReleasedWhileArgumentsConvertIsNeverUsed) {
  EXPECT_EQ(Run("const a = o.make(), b = o.make();"
                "r = [show(() => a.Take(b, { valueOf() { b.Release(); return 1; } })),"
                "     show(() => a.Take(a, { valueOf() { a.Release(); return 1; } }))].join('|')"),
            "TypeError: argument 1 was released while the arguments were converted|"
            "TypeError: no this pointer exist");
  EXPECT_EQ(g_gone, 2);
}

TEST_F(Objects, CallbackArgumentsAreLentForTheCall) {
  EXPECT_EQ(Run("const rep = new o.Reporter(); let seen, kept;"
                "rep.onEvent = (x) => { seen = x; return x.Ping() === 7; };"
                "const during = rep.Report();"
                "rep.onEvent = (x) => { kept = x; x.AddRef(); return true; };"
                "rep.Report();"
                "r = [during, show(() => seen.Ping()), kept.Ping(), kept.Release(), show(() => kept.Ping())].join()"),
            "1,TypeError: no this pointer exist,7,1,TypeError: no this pointer exist");
  env.Gc();
  EXPECT_EQ(g_kept->refs, 1);
}

// Reused wrappers: each call sees a clean one whatever the script did to an earlier call's; a
// kept one answers as any lent wrapper after its call.
TEST_F(Objects, ReusedLentWrappersStayInvisible) {
  EXPECT_EQ(Run("const rep = new o.Reporter(); const seen = [], results = [], weak = new WeakMap();"
                "let kept, ref, proto;"
                "const clean = (x) => Object.getOwnPropertyNames(x).length === 0 && Object.isExtensible(x) &&"
                "  !weak.has(x) && Object.getPrototypeOf(x) === proto && x !== kept && x !== ref && x.Ping() === 7;"
                "const steps = ["
                "  (x) => {},"
                "  (x) => { kept = x; },"
                "  (x) => { x.tag = 1; },"
                "  (x) => { Object.freeze(x); },"
                "  (x) => { weak.set(x, 1); },"
                "  (x) => { Object.setPrototypeOf(x, {}); },"
                "  (x) => { ref = x; x.AddRef(); },"
                "  (x) => { seen.push(ref.Ping()); },"
                "];"
                "for (const step of steps) {"
                "  rep.onEvent = (n, x, none) => { seen.push(n + ':' + none);"
                "    proto = proto || Object.getPrototypeOf(x); const was = clean(x); step(x); return was; };"
                "  results.push(rep.ReportLent());"
                "}"
                "r = [seen.slice(0, 2).join(), seen[seen.length - 1], results.join(''), show(() => kept.Ping()),"
                "     ref.Ping(), ref.Release(), show(() => ref.Ping())].join('|')"),
            "1:0,1:0|7|11111111|TypeError: no this pointer exist|7|1|TypeError: no this pointer exist");
  env.Gc();
  EXPECT_EQ(g_kept->refs, 1);
  EXPECT_EQ(g_gone, 0);
}

TEST_F(Objects, AddressesGoBackOnlyWhereTheyWereHandedOutFor) {
  EXPECT_EQ(Run("const f = o.foreign();"
                "r = [typeof f, o.takeForeign(f), show(() => o.takeForeign(f + 8n)), show(() => o.refs(f)),"
                "     show(() => o.takeForeign(o.kept()))].join('|')"),
            "bigint|1|TypeError: argument 1 must be object or an address handed out by the system|"
            "TypeError: argument 1 must be object or an address handed out by the system|"
            "TypeError: argument 1 must be 0 or an address handed out by the system for it");
}

TEST_F(Objects, AContextThatGoesGivesBackItsReferences) {
  // Its wrappers go dead; the binding's reference and the one the script took go back.
  EXPECT_EQ(Run("globalThis.keep = [o.kept(), o.kept()]; keep[1].AddRef(); r = o.refs(keep[0])"), "3");
  env.ctx.reset();
  EXPECT_EQ(g_kept->refs, 1);
}

}  // namespace
