// Shape tokens and the unobserved-object query: an object handed to a script function may be used
// again only if nothing the script did to it can be seen afterwards.
#include <string>

#include "engine_fixture.h"

using enginetest::Engine;
using enginetest::TakeError;

namespace {

// A fresh empty object (held only by the caller) and the token of its shape.
struct Fresh {
  Fresh(JSContext* c) : ctx(c), obj(JS_NewObject(c)), token(JS_GetShapeToken(c, obj)) {}
  ~Fresh() {
    JS_FreeValue(ctx, obj);
    JS_FreeShapeToken(JS_GetRuntime(ctx), token);
  }
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;

  JSContext* ctx;
  JSValue obj;
  JSShapeToken* token;
};

// Calls the global script function `source` with `arg`; false with the error text if it throws.
::testing::AssertionResult CallWith(Engine& e, const std::string& source, JSValueConst arg) {
  JSValue fn = e.Eval("(" + source + ")");
  if (JS_IsException(fn)) return ::testing::AssertionFailure() << TakeError(e.ctx);
  JSValue argv[1] = {arg};
  JSValue r = JS_Call(e.ctx, fn, JS_UNDEFINED, 1, argv);
  JS_FreeValue(e.ctx, fn);
  if (JS_IsException(r)) return ::testing::AssertionFailure() << TakeError(e.ctx);
  JS_FreeValue(e.ctx, r);
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(EngineUnobserved, AnObjectIsUnobservedOnlyIfTheScriptLeftNoTraceOnIt) {
  struct Case {
    const char* name;
    const char* fn;  // called with the fresh object
    bool want;
  };
  const Case cases[] = {
      {"untouched", "(o) => {}", true},
      {"read, listed, printed and compared",
       "(o) => [o.toString(), Object.keys(o).length, JSON.stringify(o), Object.isFrozen(o), o.x, o === o]", true},
      {"returned and dropped", "(o) => o", true},
      {"captured by a closure that is dropped", "(o) => { const f = () => o; f(); }", true},
      {"its prototype set to the one it has", "(o) => { Object.setPrototypeOf(o, Object.prototype); }", true},
      {"kept in a global", "(o) => { globalThis.kept = o; }", false},
      {"kept by a closure", "(o) => { globalThis.keeper = () => o; }", false},
      {"kept by a pending promise job", "(o) => { Promise.resolve().then(() => o); }", false},
      {"kept in a Map", "(o) => { globalThis.m = new Map([[1, o]]); }", false},
      {"the prototype of a kept object", "(o) => { globalThis.child = Object.create(o); }", false},
      {"a property added", "(o) => { o.x = 1; }", false},
      {"a property added, then deleted", "(o) => { o.x = 1; delete o.x; }", false},
      {"an index property added", "(o) => { o[0] = 1; }", false},
      {"a symbol property added", "(o) => { o[Symbol.iterator] = null; }", false},
      {"a non-enumerable property defined", "(o) => { Object.defineProperty(o, 'x', { value: 1 }); }", false},
      {"an accessor defined", "(o) => { Object.defineProperty(o, 'x', { get() { return 1; } }); }", false},
      {"a private field stamped on it",
       "(o) => { class B { constructor(x) { return x; } } class S extends B { #p = 1; } new S(o); }", false},
      {"its prototype changed", "(o) => { Object.setPrototypeOf(o, Array.prototype); }", false},
      {"its prototype set to null", "(o) => { o.__proto__ = null; }", false},
      {"its prototype changed and set back",
       "(o) => { const p = Object.getPrototypeOf(o); Object.setPrototypeOf(o, {}); Object.setPrototypeOf(o, p); }",
       false},
      {"made non-extensible", "(o) => { Object.preventExtensions(o); }", false},
      {"sealed", "(o) => { Object.seal(o); }", false},
      {"frozen", "(o) => { Object.freeze(o); }", false},
      {"a key of a live WeakMap", "(o) => { globalThis.wm = new WeakMap(); wm.set(o, 1); }", false},
      {"a member of a live WeakSet", "(o) => { globalThis.ws = new WeakSet(); ws.add(o); }", false},
      {"a key of a WeakMap that is gone", "(o) => { new WeakMap().set(o, 1); }", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    {
      Fresh f(e.ctx);
      ASSERT_NE(f.token, nullptr);
      ASSERT_TRUE(JS_IsObjectUnobserved(e.ctx, f.obj, f.token));
      ASSERT_TRUE(CallWith(e, c.fn, f.obj));
      EXPECT_EQ(JS_IsObjectUnobserved(e.ctx, f.obj, f.token) != 0, c.want);
    }
    // Engine teardown with whatever the script kept: jobs, globals, weak maps.
  }
}

// A reference that only garbage holds counts until the collector frees the garbage.
TEST(EngineUnobserved, AGarbageCycleHoldingTheObjectCountsUntilCollected) {
  Engine e;
  Fresh f(e.ctx);
  ASSERT_TRUE(CallWith(e, "(o) => { const a = { o }; a.self = a; }", f.obj));
  EXPECT_FALSE(JS_IsObjectUnobserved(e.ctx, f.obj, f.token));
  JS_RunGC(e.rt);
  EXPECT_TRUE(JS_IsObjectUnobserved(e.ctx, f.obj, f.token));
}

// The query rests on this: every change of an object's own properties, flags or prototype gives it
// another shape, also for objects that already have properties (a token of the shape is taken
// before and after). A value written to a writable property keeps the shape, so the query answers
// true only for objects without own properties.
TEST(EngineUnobserved, EveryChangeOfLayoutFlagsOrPrototypeGivesAnotherShape) {
  struct Case {
    const char* name;
    const char* fn;  // called with { a: 1 }
    bool sameShape;
  };
  const Case cases[] = {
      {"a value written", "(o) => { o.a = 2; }", true},
      {"a property added", "(o) => { o.b = 1; }", false},
      {"a property deleted", "(o) => { delete o.a; }", false},
      {"an existing property made read-only", "(o) => { Object.defineProperty(o, 'a', { writable: false }); }", false},
      {"an existing property made non-enumerable", "(o) => { Object.defineProperty(o, 'a', { enumerable: false }); }",
       false},
      {"an existing property made an accessor", "(o) => { Object.defineProperty(o, 'a', { get() { return 3; } }); }",
       false},
      {"an existing property redefined as it is",
       "(o) => { Object.defineProperty(o, 'a', { value: 1, writable: true, enumerable: true, configurable: true }); }",
       true},
      {"its prototype changed", "(o) => { Object.setPrototypeOf(o, null); }", false},
      {"sealed", "(o) => { Object.seal(o); }", false},
      {"frozen", "(o) => { Object.freeze(o); }", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    JSValue obj = e.Eval("({ a: 1 })");
    ASSERT_FALSE(JS_IsException(obj));
    JSShapeToken* before = JS_GetShapeToken(e.ctx, obj);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(CallWith(e, c.fn, obj));
    JSShapeToken* after = JS_GetShapeToken(e.ctx, obj);  // none for a shape now its own
    EXPECT_EQ(after == before, c.sameShape);
    // An object with own properties is never reported unobserved (values may have changed).
    EXPECT_FALSE(JS_IsObjectUnobserved(e.ctx, obj, before));
    JS_FreeShapeToken(e.rt, after);
    JS_FreeShapeToken(e.rt, before);
    JS_FreeValue(e.ctx, obj);
  }
}

TEST(EngineUnobserved, NoTokenForNonObjectsOrOwnShapesAndNoAnswerWithoutOne) {
  Engine e;
  EXPECT_EQ(JS_GetShapeToken(e.ctx, JS_NewInt32(e.ctx, 7)), nullptr);
  EXPECT_EQ(JS_GetShapeToken(e.ctx, JS_UNDEFINED), nullptr);
  // A deletion leaves the object a shape of its own, which later changes update in place.
  JSValue own = e.Eval("const o = { a: 1, b: 2 }; delete o.a; o");
  ASSERT_FALSE(JS_IsException(own));
  EXPECT_EQ(JS_GetShapeToken(e.ctx, own), nullptr);
  JS_FreeValue(e.ctx, own);

  Fresh f(e.ctx);
  EXPECT_FALSE(JS_IsObjectUnobserved(e.ctx, f.obj, nullptr));
  EXPECT_FALSE(JS_IsObjectUnobserved(e.ctx, JS_NewInt32(e.ctx, 1), f.token));
  // Two fresh empty objects share their shape: one token serves both.
  JSValue other = JS_NewObject(e.ctx);
  EXPECT_TRUE(JS_IsObjectUnobserved(e.ctx, other, f.token));
  JS_FreeValue(e.ctx, other);
}

// The query knows the weak holders of this engine (WeakMap, WeakSet); another kind of weak
// reference would need its own check there.
TEST(EngineUnobserved, TheEngineHasNoOtherWeakHolders) {
  Engine e;
  EXPECT_EQ(e.EvalString("typeof WeakRef + ',' + typeof FinalizationRegistry"), "undefined,undefined");
}
