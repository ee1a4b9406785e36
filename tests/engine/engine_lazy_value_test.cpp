// Property values made on first use: the maker runs once, only when a script first touches the
// property, and a script sees what it would with the value defined at once. They share their
// record kind with lazily made functions and accessors, so all three are mixed on one holder.
#include <string>

#include "engine_fixture.h"

using enginetest::Engine;
using enginetest::TakeError;

namespace {

int g_made = 0;

// A fresh object { made: <count>, name: <property> }, or an error for "broken".
JSValue MakeValue(JSContext* ctx, JSValueConst, JSAtom prop, void* opaque) {
  const char* name = JS_AtomToCString(ctx, prop);
  std::string text = name ? name : "";
  JS_FreeCString(ctx, name);
  if (text == "broken") return JS_ThrowRangeError(ctx, "cannot make %s", text.c_str());
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj, "made", JS_NewInt32(ctx, ++g_made));
  JS_SetPropertyStr(ctx, obj, "name", JS_NewString(ctx, text.c_str()));
  JS_SetPropertyStr(ctx, obj, "tag", JS_NewInt32(ctx, static_cast<int>(reinterpret_cast<intptr_t>(opaque))));
  return obj;
}

JSValue Twice(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue*) {
  int32_t x = 0;
  if (argc > 0 && JS_ToInt32(ctx, &x, argv[0]) < 0) return JS_EXCEPTION;
  return JS_NewInt32(ctx, 2 * x);
}
JSValue GetSeven(JSContext* ctx, JSValueConst, int) { return JS_NewInt32(ctx, 7); }

struct Slot {
  const char* name;
  int flags;
};
const Slot kSlots[] = {
    {"fixed", 0},
    {"open", JS_PROP_C_W_E},
    {"hidden", JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE},
};

// { first, fixed, open, hidden, fn (a lazy function), acc (a lazy accessor), last }, the three
// values made at once or on first use.
JSValue MakeHolder(JSContext* ctx, bool lazy) {
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj, "first", JS_NewInt32(ctx, 1));
  for (const Slot& s : kSlots) {
    JSAtom atom = JS_NewAtom(ctx, s.name);
    void* tag = reinterpret_cast<void*>(static_cast<intptr_t>(s.flags + 40));
    if (lazy)
      EXPECT_EQ(JS_DefineLazyPropertyValue(ctx, obj, atom, &MakeValue, tag, s.flags), 1);
    else
      EXPECT_EQ(JS_DefinePropertyValue(ctx, obj, atom, MakeValue(ctx, obj, atom, tag), s.flags), 1);
    JS_FreeAtom(ctx, atom);
  }
  JSAtom fn = JS_NewAtom(ctx, "fn"), acc = JS_NewAtom(ctx, "acc");
  JSValue data = JS_NewInt32(ctx, 0);
  JSCFunctionType getter;
  getter.getter_magic = &GetSeven;
  JS_DefineLazyCFunctionData(ctx, obj, fn, &Twice, 1, 0, 1, &data, JS_PROP_C_W_E);
  JS_DefineLazyCGetSet(ctx, obj, acc, getter.generic, nullptr, 0, JS_PROP_ENUMERABLE);
  JS_FreeAtom(ctx, fn);
  JS_FreeAtom(ctx, acc);
  JS_SetPropertyStr(ctx, obj, "last", JS_NewInt32(ctx, 2));
  return obj;
}

std::string Probe(Engine& e, const std::string& body, bool lazy) {
  g_made = 0;
  JSValue holder = MakeHolder(e.ctx, lazy);
  if (lazy) EXPECT_EQ(g_made, 0) << "made before any use";
  g_made = 0;  // an eager holder counts from its first use too
  return ProbeHolder(e, body, holder);
}

}  // namespace

TEST(EngineLazyValue, ScriptsSeeTheSameAsWithValuesDefinedAtOnce) {
  struct Case {
    const char* name;
    const char* body;
  };
  // The eager holder made all three values before the count was reset, so `made` differs: the
  // probes compare shapes, and the counts are checked below.
  const Case cases[] = {
      {"own keys in order", "return Reflect.ownKeys(o)"},
      {"enumerable keys", "return Object.keys(o)"},
      {"in checks", "return ['fixed' in o, o.hasOwnProperty('hidden'), 'none' in o]"},
      {"descriptors",
       "const d = Object.getOwnPropertyDescriptors(o); for (const k in d) if (d[k].value && d[k].value.made) "
       "d[k].value = d[k].value.name + '/' + d[k].value.tag; return d"},
      {"the same object on every read", "return [o.fixed === o.fixed, o.open === o.open]"},
      {"names and makers' data", "return [o.fixed.name, o.open.tag, o.hidden.tag]"},
      {"write to a fixed value, strict",
       "'use strict'; try { o.fixed = 1; return 'set'; } catch (e) { return e.name; }"},
      {"write to an open value before a read", "o.open = 5; return o.open"},
      {"delete of a fixed value", "return [delete o.fixed, 'fixed' in o]"},
      {"delete of an open value before a read", "return [delete o.hidden, Reflect.ownKeys(o)]"},
      {"redefining a fixed value",
       "try { Object.defineProperty(o, 'fixed', {value: 1}); return 'redefined'; } catch (e) { return e.name; }"},
      {"freeze, then read", "Object.freeze(o); return [Object.isFrozen(o), o.fixed.name]"},
      {"inherited", "const c = Object.create(o); return [c.open.name, c.hasOwnProperty('open')]"},
      {"neighbours still work", "return [o.fn(4), o.acc, o.fn.name, o.fn.length]"},
  };
  Engine e;
  for (const Case& c : cases) EXPECT_EQ(Probe(e, c.body, true), Probe(e, c.body, false)) << c.name;
}

TEST(EngineLazyValue, TheMakerRunsOnceAtFirstUse) {
  Engine e;
  EXPECT_EQ(Probe(e, "return [o.fn(1), o.acc, Reflect.ownKeys(o).length]", true), "[2,7,7]");
  EXPECT_EQ(g_made, 0);
  EXPECT_EQ(Probe(e, "o.fixed; o.fixed; Object.getOwnPropertyDescriptor(o, 'fixed'); return o.fixed.made", true), "1");
  EXPECT_EQ(g_made, 1);
  EXPECT_EQ(Probe(e, "return [o.hidden.made, o.open.made, o.hidden.made]", true), "[1,2,1]");
}

TEST(EngineLazyValue, AFailedMakerThrowsAndLeavesTheValueUndefined) {
  Engine e;
  JSValue obj = JS_NewObject(e.ctx);
  JSAtom broken = JS_NewAtom(e.ctx, "broken");
  ASSERT_EQ(JS_DefineLazyPropertyValue(e.ctx, obj, broken, &MakeValue, nullptr, JS_PROP_C_W_E), 1);
  JSValue v = JS_GetProperty(e.ctx, obj, broken);
  ASSERT_TRUE(JS_IsException(v));
  EXPECT_EQ(TakeError(e.ctx), "RangeError: cannot make broken");
  v = JS_GetProperty(e.ctx, obj, broken);
  EXPECT_TRUE(JS_IsUndefined(v));
  JS_FreeAtom(e.ctx, broken);
  JS_FreeValue(e.ctx, obj);
}

TEST(EngineLazyValue, ObjectsThatCannotDeferGetTheValueAtOnce) {
  Engine e;
  JSAtom name = JS_NewAtom(e.ctx, "v");
  g_made = 0;
  JSValue arr = JS_NewArray(e.ctx);
  EXPECT_EQ(JS_DefineLazyPropertyValue(e.ctx, arr, name, &MakeValue, nullptr, JS_PROP_C_W_E), 1);
  EXPECT_EQ(g_made, 1);
  JSValue closed = JS_NewObject(e.ctx);
  JS_PreventExtensions(e.ctx, closed);
  EXPECT_EQ(JS_DefineLazyPropertyValue(e.ctx, closed, name, &MakeValue, nullptr, JS_PROP_C_W_E), 0);
  EXPECT_EQ(JS_DefineLazyPropertyValue(e.ctx, JS_NewInt32(e.ctx, 1), name, &MakeValue, nullptr, 0), -1);
  EXPECT_EQ(TakeError(e.ctx).rfind("TypeError", 0), 0u);
  JS_FreeValue(e.ctx, closed);
  JS_FreeValue(e.ctx, arr);
  JS_FreeAtom(e.ctx, name);
}

TEST(EngineLazyValue, AnUnmadeValueSurvivesCollectionsAndItsHolderGoing) {
  Engine e;
  g_made = 0;
  JSValue holder = MakeHolder(e.ctx, true);
  JS_RunGC(e.rt);  // marks the pending records of all three kinds
  JSValue fixed = JS_GetPropertyStr(e.ctx, holder, "fixed");
  JSValue made = JS_GetPropertyStr(e.ctx, fixed, "made");
  EXPECT_EQ(JS_VALUE_GET_INT(made), 1);
  JS_FreeValue(e.ctx, fixed);
  JS_FreeValue(e.ctx, holder);  // frees the records of what was never made
  JS_RunGC(e.rt);
  EXPECT_EQ(g_made, 1);
}
