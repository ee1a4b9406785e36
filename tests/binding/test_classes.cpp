// Class registration and call trampolines.
#include "binding_fixture.h"

using namespace qjsbind;
using bt::Env;

namespace {

// Prefix for every body run through RunJs; it imports the classes and functions registered under
// module 't' so each body can name them directly.
const char* kImports = "import {Base, Child, Multi, Other, Holder, Mul, POINTproto} from 't';\n";

// Runs the imported body through the fixture and returns its result text. It also checks that the
// current CallScope after the run is the one before it, because a scope left open by a native
// entry would change what Current() returns for every later run.
std::string RunJs(Env& env, const std::string& body) {
  CallScope* outer = CallScope::Current();
  std::string r = env.Run(kImports + body);
  EXPECT_EQ(CallScope::Current(), outer) << body;  // every entry's scope ended, thrown or not
  return r;
}

// Script inheritance mirrors the native one: Child's prototype chains to Base's, Child's overrides
// give 2 and 5 here, and instanceof follows that chain.
TEST(Classes, PrototypeChainsAndVirtualCalls) {
  Env env;
  EXPECT_EQ(RunJs(env, "r = Object.getPrototypeOf(Child.prototype) === Base.prototype"), "true");
  EXPECT_EQ(RunJs(env, "const c = new Child(); r = [c.Who(), c.Add(1, 2, 'ab'), c instanceof Base].join()"),
            "2,5,true");
  // A parent's method reaches the override of the object's dynamic type.
  EXPECT_EQ(RunJs(env, "r = Base.prototype.Who.call(new Multi())"), "3");
}

// Plus and extra belong to a secondary base of Multi, so the pointer passed to them must be moved
// to that base's subobject; the expected 1101 and 100 come out only when it is.
TEST(Classes, SecondaryBaseMembersGetTheirThisAdjustment) {
  Env env;
  EXPECT_EQ(RunJs(env, "const m = new Multi(); r = [m.Plus(1), m.extra, m.Add(1, 1, '')].join()"), "1101,100,2");
}

// Bound methods are defined non-writable, non-enumerable and non-configurable. Module code is
// strict, so assigning to one throws TypeError, yet a script subclass may still define its own Add
// on its prototype, which shadows the native one.
TEST(Classes, MethodsAreNonWritableButShadowable) {
  Env env;
  EXPECT_EQ(RunJs(env, "try { Base.prototype.Add = 1; r = 'assigned'; } catch (e) { r = e.name; }"), "TypeError");
  EXPECT_EQ(RunJs(env, "class S extends Base { Add() { return 77; } } r = new S().Add()"), "77");
  EXPECT_EQ(RunJs(env,
                  "const d = Object.getOwnPropertyDescriptor(Base.prototype, 'Add');"
                  "r = [d.writable, d.enumerable, d.configurable].join()"),
            "false,false,false");
}

// ro has only a getter and wo only a setter. Reading wo yields undefined, which join turns into an
// empty field, and writing ro throws because module code is strict.
TEST(Classes, GetOnlyAndSetOnlyProperties) {
  Env env;
  EXPECT_EQ(RunJs(env, "const b = new Base(); r = [b.ro, b.wo, b.value].join()"), "7,,5");
  EXPECT_EQ(RunJs(env, "const b = new Base(); try { b.ro = 1; r = 'wrote'; } catch (e) { r = e.name; }"), "TypeError");
  EXPECT_EQ(RunJs(env, "const b = new Base(); b.wo = 4; b.value = 9; r = [b.Id(b.value), b.wo].join()"), "9,");
}

// The native constructor refuses a call without new, but a script class extending Base reaches it
// through the implicit super call, so new S(40) holds a native object whose value is 40.
TEST(Classes, ConstructorNeedsNewAndSubclassesReachNative) {
  Env env;
  EXPECT_EQ(RunJs(env, "try { Base(); r = 'called'; } catch (e) { r = e.name; }"), "TypeError");
  EXPECT_EQ(RunJs(env,
                  "class S extends Base { extra() { return this.Add(1, 1, 'x'); } }"
                  "const s = new S(40); r = [s.value, s.extra(), s instanceof Base].join()"),
            "40,3,true");
}

// Three Base objects made by the constructor and left unreachable are all deleted at the Gc.
// Shared returns a wrapper the script does not own, so three such wrappers add no deletions.
TEST(Classes, FinalizerDeletesOwnedObjectsOnly) {
  Env env;
  bt::g_destroyed = 0;
  RunJs(env, "for (let i = 0; i < 3; i++) new Base(); r = 1");
  env.Gc();
  EXPECT_EQ(bt::g_destroyed, 3);
  bt::g_destroyed = 0;
  RunJs(env, "const b = new Base(); for (let i = 0; i < 3; i++) b.Shared(); r = 1");
  env.Gc();
  EXPECT_EQ(bt::g_destroyed, 1);  // only the constructed one; the shared object lives on
}

// Holder keeps a script function in cb; the first Gc must leave it alone while h is still a
// global.
TEST(Classes, MarkHookKeepsCallbacksAndCollectsCycles) {
  Env env;
  bt::g_destroyed = 0;
  EXPECT_EQ(RunJs(env,
                  "globalThis.h = new Holder(); h.cb = function() { return this === h ? 11 : 0; };"
                  "r = 1"),
            "1");
  env.Gc();
  EXPECT_EQ(RunJs(env, "r = h.Fire()"), "11");  // magic 1: callbacks run on the object itself
  // A cycle through the native object: collected only because the hook reports `cb`.
  RunJs(env, "h.cb = () => h; globalThis.h = undefined; r = 1");
  env.Gc();
  // The first Gc freed nothing because h was still global, so this single destruction is the
  // Holder caught in the h, cb, h cycle.
  EXPECT_EQ(bt::g_destroyed, 1);
}

// When a script class extends Holder, the object passed as this to cb is the H2 instance, so
// methods that exist only on the script subclass are reachable from the callback.
TEST(Classes, ScriptSubclassOfAThisOwnerGetsTheDerivedObject) {
  Env env;
  EXPECT_EQ(RunJs(env,
                  "class H2 extends Holder { tag() { return 'h2'; } }"
                  "const h = new H2(); h.cb = function() { return this.tag() === 'h2' ? 5 : 0; }; r = h.Fire()"),
            "5");
}

// Mul is exported as a module function, so whatever this it is called with, an Other object or
// undefined, it only multiplies its arguments.
TEST(Classes, ModuleFunctionsIgnoreThis) {
  Env env;
  EXPECT_EQ(RunJs(env, "r = [Mul(6, 7), Mul.call(new Other(), 2, 3), Mul.call(undefined, 1, 1)].join()"), "42,6,1");
}

// Class ids belong to the runtime: a second Context on it reuses Base's id, registers its own
// module 't', and gets its own prototype object for that id.
TEST(Classes, TwoContextsOnOneRuntimeShareIds) {
  Env env;
  JSClassID id = JsClass<bt::Base>::Id();
  ASSERT_NE(id, 0u);
  {
    // Scoped so that the second context is destroyed before the last check on the first one.
    Context second(&env.rt);
    bt::RegisterAll(second.NewModule("t"));
    EXPECT_EQ(JsClass<bt::Base>::Id(), id);
    const char* src = "import {Base} from 't'; globalThis.r = new Base(3).Add(1, 1, 'abc');";
    // Only an exception is checked here; the script's result is read back from the global r.
    JSValue v = JS_Eval(second.context(), src, std::strlen(src), "<2>", JS_EVAL_TYPE_MODULE);
    ASSERT_FALSE(JS_IsException(v));
    JS_FreeValue(second.context(), v);
    Value g(second.context(), JS_GetGlobalObject(second.context()));
    EXPECT_EQ(g.GetProperty("r").ToInt32(), 5);
    Value p1(env.jsctx(), JS_GetClassProto(env.jsctx(), id));
    Value p2(second.context(), JS_GetClassProto(second.context(), id));
    EXPECT_NE(JS_VALUE_GET_PTR(p1.get()), JS_VALUE_GET_PTR(p2.get()));
  }
  // With the second context gone, the first still constructs Base and calls Who, so ending one
  // context left the shared id usable in the other.
  EXPECT_EQ(RunJs(env, "r = new Base().Who()"), "1");
}

struct NoParentYet {
  virtual ~NoParentYet() = default;
};
struct Late {
  virtual ~Late() = default;
  int One() { return 1; }
};

// NewClass links to a parent only when the runtime has registered that parent id. Id 0 is skipped
// silently. An id that was allocated but never registered makes it write an error to the output
// and clear it from the context. In both cases the class itself is still registered.
TEST(Classes, ParentsRegisteredLateOrNeverGiveNoLink) {
  Env env;
  Module* m = env.ctx->NewModule("late");
  {
    JsClass<Late> k(m, "Late");
    k.NewClass(JsClass<NoParentYet>::Id());  // id 0: no link, no message
    k.AddFunc("One", &Late::One).AddCtor<&constructor<Late>>();
  }
  EXPECT_EQ(bt::g_out, "");
  // No parent recorded, so Late's prototype has no native parent.
  EXPECT_EQ(env.ctx->GetParentClassId(JsClass<Late>::Id()), 0u);

  // An allocated id that this runtime never registered: the error is written, not left pending.
  JSClassID orphan = 0;
  // JS_NewClassID hands out a fresh id, and no class is ever created for it in this runtime.
  JS_NewClassID(&orphan);
  struct Orphaned {
    virtual ~Orphaned() = default;
  };
  {
    JsClass<Orphaned> k(m, "Orphaned");
    k.NewClass(orphan);
  }
  EXPECT_NE(bt::g_out.find("invalied parent class id"), std::string::npos) << bt::g_out;
  // Nothing may be left pending, or the next script run would start with this error.
  EXPECT_TRUE(JS_IsNull(Value(env.jsctx(), JS_GetException(env.jsctx())).get()));
  // The skipped parent link did not stop Late from being exported and constructed.
  EXPECT_EQ(env.Run("import {Late} from 'late'; r = new Late().One()"), "1");
}

// Two unrelated classes, used only to show that one builder's rows never reach the other's
// prototype.
struct Left {
  virtual ~Left() = default;
  int L1() { return 1; }
  int L2() { return 2; }
  int L3() { return 3; }
  int field = 4;
};
struct Right {
  virtual ~Right() = default;
  int R1() { return 5; }
  int R2() { return 6; }
};

// Two chains whose rows alternate: each prototype gets its own rows, in its chain's order.
TEST(Classes, InterleavedChainsKeepTheirRowsAndOrder) {
  Env env;
  Module* m = env.ctx->NewModule("mix");
  {
    JsClass<Left> l(m, "Left");
    JsClass<Right> r(m, "Right");
    l.NewClass();
    r.NewClass();
    l.AddFunc("L1", &Left::L1);
    r.AddFunc("R1", &Right::R1);
    l.AddGetSet("field", &Left::field).AddFunc("L2", &Left::L2);
    r.AddFunc("R2", &Right::R2).AddCtor<&constructor<Right>>();
    l.AddCtor<&constructor<Left>>().AddFunc("L3", &Left::L3);
  }
  EXPECT_EQ(env.Run("import {Left, Right} from 'mix';"
                    "const a = new Left(), b = new Right();"
                    "r = Object.getOwnPropertyNames(Left.prototype).join() + '|' +"
                    "    Object.getOwnPropertyNames(Right.prototype).join() + '|' +"
                    "    [a.L1(), a.L2(), a.L3(), a.field, b.R1(), b.R2(), 'L1' in b, 'R1' in a].join()"),
            "L1,field,L2,constructor,L3|R1,R2,constructor|1,2,3,4,5,6,false,false");
}

// A C++ exception thrown by a native method is caught where the call enters native code and
// rethrown in script as an InternalError carrying the exception's text.
TEST(Classes, NativeExceptionsBecomeScriptErrors) {
  Env env;
  EXPECT_EQ(RunJs(env, "try { new Base().Throw(); } catch (e) { r = e.name + ': ' + e.message; }"),
            "InternalError: native exception: boom");
}

// Bad input from script: every row throws the named error or a clear TypeError, never crashes, and
// never reaches the native side for the rows that must be refused.
TEST(Classes, BadInputTable) {
  // Each row runs in a new module with a fresh b. g_calls counts entries into the native side, so
  // nativeCalled tells whether the input was refused before the native function ran.
  Env env;
  struct Row {
    const char* what;
    const char* expr;
    const char* want;  // prefix of `name: message`, or of the result when it does not throw
    bool nativeCalled;
  } rows[] = {
      {"this of another bound class", "Base.prototype.Add.call(new Other(), 1, 2, 'x')",
       "TypeError: no this pointer exist", false},
      {"method taken off its object", "(() => { const f = b.Add; return f(1, 2, 'x'); })()",
       "TypeError: no this pointer exist", false},
      {"plain object as this", "b.Add.call({}, 1, 2, 'x')", "TypeError: no this pointer exist", false},
      {"property read on the prototype", "Base.prototype.value", "TypeError: no this pointer exist", false},
      {"setter on a plain object", "Object.getOwnPropertyDescriptor(Base.prototype, 'value').set.call({}, 1)",
       "TypeError: no this pointer exist", false},
      {"wrong-class argument", "b.TakeBase(new Other())", "TypeError: argument 1 must be Base", false},
      {"number for a structure", "b.PtX(5)", "TypeError: argument 1 must be POINT", false},
      {"plain object for a structure", "b.PtX({x: 1, y: 2})", "TypeError: argument 1 must be POINT", false},
      {"address for a structure pointer", "b.PtPtr(123456789)", "TypeError: argument 1 must be POINT", false},
      {"missing out-parameter", "b.GetPt()", "TypeError: argument 1 must be POINT", false},
      {"number for a structure field", "b.pt = 5", "TypeError: argument 1 must be POINT", false},
      {"unknown callback address", "b.RunCb(0x1234n, 1)", "TypeError: argument 1 must be native function", false},
      {"throwing valueOf", "b.Add({valueOf() { throw new Error('vo'); }}, 1, 'x')", "Error: vo", false},
      {"Symbol for a number", "b.Add(1, Symbol('s'), 'x')", "TypeError", false},
      {"throwing valueOf in a setter", "b.value = {valueOf() { throw new RangeError('sv'); }}", "RangeError: sv",
       false},
      {"throwing valueOf in a hand-written method", "b.SumHand({valueOf() { throw new Error('hw'); }}, 1)", "Error: hw",
       true},
      {"throwing valueOf in a constructor", "new Base({valueOf() { throw new Error('ctor'); }})", "Error: ctor", false},
      {"missing arguments", "b.Add()", "0", true},
      {"more than 16 arguments", "b.CountArgs(...Array(40).fill(1))", "16", false},
      {"huge text", "b.Len('x'.repeat(8 << 20))", "8388608", false},
      {"huge wide text", "b.WLen('\\u00e9'.repeat(3 << 20))", "3145728", false},
      {"null for an optional structure", "b.PtPtr(null)", "-1", false},
      {"plain object for an interface", "b.TakeBase({})", "-1", false},
      {"made-up number for an interface", "b.TakeBase(0x1234)",
       "TypeError: argument 1 must be object or an address handed out by the system", false},
      {"made-up BigInt for an unregistered class", "b.TakeUnreg(0xdead0000n)",
       "TypeError: argument 1 must be object or an address handed out by the system", false},
      {"plain object for an unregistered class", "b.TakeUnreg({})",
       "TypeError: argument 1 must be 0 or an address handed out by the system for it", false},
      {"function for an unregistered class", "b.TakeUnreg(() => 0)",
       "TypeError: argument 1 must be 0 or an address handed out by the system for it", false},
  };
  for (const Row& row : rows) {
    bt::g_calls = 0;
    // The expression is turned into a string inside try, so both a result and a throw end up as
    // text in r, the throw as 'name: message'.
    std::string body = std::string("const b = new Base(); try { r = String(") + row.expr +
                       "); } catch (e) { r = e.name + ': ' + e.message; }";
    std::string got = RunJs(env, body);
    // rfind with position 0 checks that got starts with want, so a row can give only the start of
    // a message, such as just 'TypeError' for the Symbol row.
    EXPECT_EQ(got.rfind(row.want, 0), 0u) << row.what << " gave " << got;
    EXPECT_EQ(bt::g_calls > 0, row.nativeCalled) << row.what;
    // No exception may be left pending after any row, whether it threw or returned.
    EXPECT_TRUE(JS_IsNull(Value(env.jsctx(), JS_GetException(env.jsctx())).get())) << row.what;
  }
}

// GetCb hands script a callback address that RunCb accepts back (21 gives 42); 0 and null both
// reach RunCb as no callback, and it answers -1.
TEST(Classes, KnownCallbackAddressesRoundTrip) {
  Env env;
  EXPECT_EQ(RunJs(env, "const b = new Base(); r = [b.RunCb(b.GetCb(), 21), b.RunCb(0, 1), b.RunCb(null, 1)].join()"),
            "42,-1,-1");
}

// An address that a native call handed to script (a class without a script class) comes back.
TEST(Classes, KnownObjectAddressesRoundTrip) {
  // GetUnregistered gives a BigInt address for an object whose class has no script class.
  // TakeUnreg accepts that same address back and takes 0 and null as a null pointer.
  Env env;
  EXPECT_EQ(
      RunJs(env,
            "const b = new Base(); r = [b.TakeUnreg(b.GetUnregistered()), b.TakeUnreg(0), b.TakeUnreg(null)].join()"),
      "7,-1,-1");
}

// A closure stored in a native Value member stays alive across a Gc together with its captured k.
// Assigning a number replaces it, and the member then reads back as that number.
TEST(Classes, ValueMemberKeepsItsFunctionAlive) {
  Env env;
  RunJs(env, "globalThis.h = new Holder(); h.cb = (function() { const k = 8; return () => k; })(); r = 1");
  env.Gc();
  EXPECT_EQ(RunJs(env, "r = h.Fire() + ':' + (typeof h.cb)"), "8:function");
  RunJs(env, "h.cb = 3; r = 1");
  EXPECT_EQ(RunJs(env, "r = h.Fire() + ':' + h.cb"), "-2:3");  // not a function: no call is made
}

// Hand-written methods convert their own arguments. Wide texts converted inside a native entry are
// kept by that entry's CallScope, so WideHand can hold both of its texts at once.
TEST(Classes, HandWrittenMethodsAndScopedWideTexts) {
  Env env;
  EXPECT_EQ(RunJs(env, "const b = new Base(); r = [b.SumHand(2, 3), b.SelfName('me'), b.WideHand('p', 'q')].join()"),
            "5,me,1");
}

}  // namespace
