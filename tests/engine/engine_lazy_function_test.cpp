// Functions and accessors defined to be made on first use: a script cannot tell them from ones made at once,
// whatever it does first (list, describe, call, delete, redefine, freeze, inherit).
#include <string>

#include "engine_fixture.h"

using enginetest::Engine;
using enginetest::TakeError;

namespace {

// Returns data[0] + magic + the first argument, so a call shows that data and magic came through.
JSValue AddData(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic, JSValue* data) {
  // Missing arguments count as 0. For example, "fixed" has data 10 and magic 1, so o.fixed(100)
  // answers 10 + 1 + 100 = 111, and o.open() answers 20 + 2 + 0 = 22.
  double base = 0, arg = 0;
  if (JS_ToFloat64(ctx, &base, data[0]) < 0) return JS_EXCEPTION;
  if (argc > 0 && JS_ToFloat64(ctx, &arg, argv[0]) < 0) return JS_EXCEPTION;
  return JS_NewFloat64(ctx, base + magic + arg);
}

// One method of the holder. length becomes the function's length property, magic and data reach
// AddData, and flags are the property attributes used for both the eager and the lazy definition.
struct Method {
  const char* name;
  int length;
  int magic;
  double data;
  int flags;
};

// Methods and plain values interleaved, with every kind of attribute, so order and flags show.
const Method kMethods[] = {
    {"fixed", 2, 1, 10, 0},
    {"open", 0, 2, 20, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE},
    {"listed", 1, 3, 30, JS_PROP_C_W_E},
    {"hidden", 3, 4, 40, JS_PROP_CONFIGURABLE},
};

// A plain object holding `first`, then the methods (made at once or on first use), then `last`.
JSValue MakeHolder(JSContext* ctx, bool lazy) {
  // "first" goes in before the methods and "last" after them, so the listing cases show whether a
  // lazily defined method keeps its place between them.
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj, "first", JS_NewInt32(ctx, 1));
  for (const Method& m : kMethods) {
    // The atom is only needed for the definition call; it is released straight after it, at the
    // end of each iteration.
    JSAtom atom = JS_NewAtom(ctx, m.name);
    // The single data value is passed as a one-element array, so AddData reads it as data[0].
    JSValue data = JS_NewFloat64(ctx, m.data);
    // Both paths are expected to answer 1, so a lazy definition that fails or is refused shows up
    // here and not as a confusing script difference later.
    if (lazy)
      EXPECT_EQ(JS_DefineLazyCFunctionData(ctx, obj, atom, &AddData, m.length, m.magic, 1, &data, m.flags), 1);
    else
      EXPECT_EQ(JS_DefinePropertyValue(ctx, obj, atom, JS_NewCFunctionData(ctx, &AddData, m.length, m.magic, 1, &data),
                                       m.flags),
                1);
    JS_FreeAtom(ctx, atom);
  }
  // Added last, so the cases can check that property order stays first, methods, last.
  JS_SetPropertyStr(ctx, obj, "last", JS_NewInt32(ctx, 2));
  return obj;
}

// Runs `(o) => expr` on a fresh holder from `make` (see ProbeHolder).
std::string ProbeWith(Engine& e, const std::string& body, JSValue (*make)(JSContext*, bool), bool lazy) {
  // The holder from make is handed straight to ProbeHolder, which takes it and frees it on every
  // path.
  return ProbeHolder(e, body, make(e.ctx, lazy));
}

// Probes the method holder; ProbeFields below does the same with the accessor holder.
std::string Probe(Engine& e, const std::string& body, bool lazy) { return ProbeWith(e, body, &MakeHolder, lazy); }

}  // namespace

// Each body runs on an eager holder and then on a lazy one. The eager text is checked against
// want, and the lazy text against the eager text, so a lazy difference shows as a mismatch with
// the eager run.
TEST(EngineLazyFunction, ScriptsSeeTheSameAsWithFunctionsMadeAtOnce) {
  struct Case {
    const char* name;
    const char* body;  // a function body over the holder `o`
    const char* want;
  };
  // In the wanted JSON, functions appear as "fn '<name>'/<length>". JS_NewCFunctionData functions
  // have an empty name, so every method shows as fn ''/length.
  const Case cases[] = {
      {"own names in order", "return Object.getOwnPropertyNames(o)",
       R"(["first","fixed","open","listed","hidden","last"])"},
      {"names kept in order when read out of order",
       "o.hidden; o.fixed; Object.getOwnPropertyDescriptor(o, 'listed'); return Reflect.ownKeys(o)",
       R"(["first","fixed","open","listed","hidden","last"])"},
      {"enumerable keys", "return Object.keys(o)", R"(["first","listed","last"])"},
      {"for-in", "const k = []; for (const n in o) k.push(n); return k", R"(["first","listed","last"])"},
      {"in and own checks before any read",
       "return ['fixed' in o, o.hasOwnProperty('open'), Object.prototype.propertyIsEnumerable.call(o, 'listed'), "
       "'none' in o]",
       "[true,true,true,false]"},
      {"descriptors", "return Object.getOwnPropertyDescriptors(o)",
       R"({"first":{"value":1,"writable":true,"enumerable":true,"configurable":true},)"
       R"("fixed":{"value":"fn ''/2","writable":false,"enumerable":false,"configurable":false},)"
       R"("open":{"value":"fn ''/0","writable":true,"enumerable":false,"configurable":true},)"
       R"("listed":{"value":"fn ''/1","writable":true,"enumerable":true,"configurable":true},)"
       R"("hidden":{"value":"fn ''/3","writable":false,"enumerable":false,"configurable":true},)"
       R"("last":{"value":2,"writable":true,"enumerable":true,"configurable":true}})"},
      {"name and length own properties", "return [Object.getOwnPropertyNames(o.fixed), o.fixed.name, o.fixed.length]",
       R"([["length","name"],"",2])"},
      {"calls with data and magic", "return [o.fixed(100), o.open(), o.listed(1), o.hidden.call(null, 5)]",
       "[111,22,34,49]"},
      {"one function per property", "return [o.fixed === o.fixed, o.fixed === o.open]", "[true,false]"},
      {"delete of a fixed method", "return [delete o.fixed, typeof o.fixed]", R"([false,"function"])"},
      {"strict delete of a fixed method",
       "'use strict'; try { delete o.fixed; return 'deleted'; } catch (e) { return e.name; }", R"("TypeError")"},
      {"delete before any read", "return [delete o.open, 'open' in o, Object.getOwnPropertyNames(o)]",
       R"([true,false,["first","fixed","listed","hidden","last"]])"},
      {"redefining a fixed method",
       "try { Object.defineProperty(o, 'fixed', {value: 1}); return 'redefined'; } catch (e) { return e.name; }",
       R"("TypeError")"},
      {"redefining with the same attributes", "return Reflect.defineProperty(o, 'fixed', {writable: false})", "true"},
      {"redefining an open method before any read",
       "Object.defineProperty(o, 'hidden', {value: 5}); return [o.hidden, Object.getOwnPropertyNames(o)]",
       R"([5,["first","fixed","open","listed","hidden","last"]])"},
      {"redefining as an accessor", "Object.defineProperty(o, 'open', {get() { return 9; }}); return o.open", "9"},
      {"assignment to a fixed method", "'use strict'; try { o.fixed = 1; return 'set'; } catch (e) { return e.name; }",
       R"("TypeError")"},
      {"assignment to a writable method before any read", "o.open = 7; return [o.open, Object.keys(o)]",
       R"([7,["first","listed","last"]])"},
      {"freeze", "Object.freeze(o); return [Object.isFrozen(o), Object.getOwnPropertyDescriptor(o, 'listed')]",
       R"([true,{"value":"fn ''/1","writable":false,"enumerable":true,"configurable":false}])"},
      {"sealed before any read", "Object.seal(o); return [Object.isSealed(o), o.open(1)]", "[true,23]"},
      {"inherited", "const c = Object.create(o); return [c.fixed(1), c.hasOwnProperty('fixed'), 'hidden' in c]",
       "[12,false,true]"},
      {"shadowed by an heir",
       "const c = Object.create(o); c.listed = 4; c.fixed = 4; return [c.listed, typeof o.listed, typeof c.fixed]",
       R"([4,"function","function"])"},
      {"copied", "return Object.assign({}, o)", R"({"first":1,"listed":"fn ''/1","last":2})"},
      {"entries", "return Object.entries(o).map(([k, v]) => k + ':' + typeof v)",
       R"(["first:number","listed:function","last:number"])"},
  };
  // One engine serves every case. Each probe builds a fresh holder, so a delete, freeze or seal in
  // one case cannot reach the next.
  Engine e;
  for (const Case& c : cases) {
    // The eager run comes first so its text can act as the reference for the lazy run.
    std::string eager = Probe(e, c.body, false), lazy = Probe(e, c.body, true);
    EXPECT_EQ(eager, c.want) << c.name;
    EXPECT_EQ(lazy, eager) << c.name;
  }
}

TEST(EngineLazyFunction, ObjectsThatCannotDeferGetTheFunctionAtOnce) {
  Engine e;
  // The same data value is given to every definition in this test.
  JSValue data = JS_NewFloat64(e.ctx, 1);
  JSAtom name = JS_NewAtom(e.ctx, "f");

  // An existing property keeps its value, as a second definition of a fixed value would.
  JSValue holder = JS_NewObject(e.ctx);
  // Flags 0 make "f" a non-writable, non-configurable int, so the lazy definition below must leave
  // it alone.
  JS_DefinePropertyValue(e.ctx, holder, name, JS_NewInt32(e.ctx, 5), 0);
  // An answer of 0 means nothing was defined. The following read confirms the int is still there
  // and was not replaced by a function.
  EXPECT_EQ(JS_DefineLazyCFunctionData(e.ctx, holder, name, &AddData, 0, 0, 1, &data, 0), 0);
  JSValue v = JS_GetProperty(e.ctx, holder, name);
  EXPECT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_INT);
  JS_FreeValue(e.ctx, v);
  JS_FreeValue(e.ctx, holder);

  // A closed object takes no new property; with JS_PROP_THROW it says so.
  holder = JS_NewObject(e.ctx);
  // After this the object is not extensible, so it cannot take a new property.
  JS_PreventExtensions(e.ctx, holder);
  // Without JS_PROP_THROW the refusal is a silent 0. With it the call answers -1 and leaves a
  // pending TypeError, which TakeError reads and clears.
  EXPECT_EQ(JS_DefineLazyCFunctionData(e.ctx, holder, name, &AddData, 0, 0, 1, &data, 0), 0);
  EXPECT_EQ(JS_DefineLazyCFunctionData(e.ctx, holder, name, &AddData, 0, 0, 1, &data, JS_PROP_THROW), -1);
  EXPECT_NE(TakeError(e.ctx).find("TypeError"), std::string::npos);
  JS_FreeValue(e.ctx, holder);

  // An array (exotic) gets a real function.
  holder = JS_NewArray(e.ctx);
  // Arrays do not defer, so the function is made at once. Magic 7 is used so the call below shows
  // the data: 1 + 7 + 2 = 10.
  EXPECT_EQ(JS_DefineLazyCFunctionData(e.ctx, holder, name, &AddData, 0, 7, 1, &data, JS_PROP_C_W_E), 1);
  JSValue global = JS_GetGlobalObject(e.ctx);
  // JS_SetPropertyStr takes the array as global "arr", so it is not freed here and can still be
  // reached by the evaluated script.
  JS_SetPropertyStr(e.ctx, global, "arr", holder);
  JS_FreeValue(e.ctx, global);
  EXPECT_EQ(e.EvalString("arr.f(2)"), "10");

  // Not an object.
  EXPECT_EQ(JS_DefineLazyCFunctionData(e.ctx, JS_NewInt32(e.ctx, 3), name, &AddData, 0, 0, 1, &data, 0), -1);
  EXPECT_NE(TakeError(e.ctx).find("TypeError"), std::string::npos);
  JS_FreeAtom(e.ctx, name);
}

namespace {

// JS_NewClassID assigns an id only while it is 0, so a repeated run of the test keeps the same id.
JSClassID g_tracerClass = 0;
// The number of Tracer objects finalized; it is reset in the test and then grows across both
// passes.
int g_tracersFreed = 0;

// The finalizer only counts, so the test can tell when the collector freed a tracer.
void TracerFinalizer(JSRuntime*, JSValue) { g_tracersFreed++; }

}  // namespace

TEST(EngineLazyFunction, DataOfAnUnreadFunctionLivesAndDiesWithItsHolder) {
  Engine e;
  if (g_tracerClass == 0) JS_NewClassID(&g_tracerClass);
  JSClassDef def{};
  def.class_name = "Tracer";
  def.finalizer = &TracerFinalizer;
  // The class is registered on this engine's runtime, so JS_NewObjectClass can make Tracer objects
  // below.
  JS_NewClass(e.rt, g_tracerClass, &def);
  // Reset after registration, so the expected counts start from zero.
  g_tracersFreed = 0;

  // holder -> record -> tracer -> holder: only the record's marking lets the collector free it.
  for (bool read : {false, true}) {
    JSValue holder = JS_NewObject(e.ctx);
    JSValue tracer = JS_NewObjectClass(e.ctx, static_cast<int>(g_tracerClass));
    // The tracer refers to the holder. The holder's pending method refers to the tracer through
    // its data, which closes the cycle.
    JS_SetPropertyStr(e.ctx, tracer, "holder", JS_DupValue(e.ctx, holder));
    JSAtom name = JS_NewAtom(e.ctx, "f");
    // The tracer is passed as the only data value, so the lazily made function's data is what
    // keeps it reachable.
    EXPECT_EQ(JS_DefineLazyCFunctionData(e.ctx, holder, name, &AddData, 0, 0, 1, &tracer, 0), 1);
    // After this, the data held by the pending definition is the only other reference to the
    // tracer.
    JS_FreeValue(e.ctx, tracer);
    JS_RunGC(e.rt);
    // Counts are cumulative. In the second pass the 1 comes from the first pass, so no tracer may
    // be freed while its holder is alive.
    EXPECT_EQ(g_tracersFreed, read ? 1 : 0) << "kept while its holder lives";
    if (read) {
      // Reading makes the real function. Releasing fn right after leaves the holder's property as
      // the function's only owner.
      JSValue fn = JS_GetProperty(e.ctx, holder, name);  // the function now holds the tracer
      EXPECT_TRUE(JS_IsFunction(e.ctx, fn));
      JS_FreeValue(e.ctx, fn);
    }
    JS_FreeAtom(e.ctx, name);
    // Dropping the holder leaves only the cycle. The collector must free it, making the count 1
    // after the first pass and 2 after the second.
    JS_FreeValue(e.ctx, holder);
    JS_RunGC(e.rt);
    EXPECT_EQ(g_tracersFreed, read ? 2 : 1) << (read ? "read" : "unread");
  }
}

// ---- accessors made on first use ----------------------------------------------------------------

namespace {

// A native field per magic: the getter answers 100 * magic + the stored value, the setter stores.
int g_fields[4];

// For example, "ro" has magic 1 and is never written, so it reads 100. After o.open = 7, "open"
// (magic 3) reads 307.
JSValue GetField(JSContext* ctx, JSValueConst, int magic) { return JS_NewInt32(ctx, 100 * magic + g_fields[magic]); }

// Stores into the slot given by magic. A value that cannot be converted to int32 makes the
// assignment throw.
JSValue SetField(JSContext* ctx, JSValueConst, JSValueConst val, int magic) {
  if (JS_ToInt32(ctx, &g_fields[magic], val) < 0) return JS_EXCEPTION;
  return JS_UNDEFINED;
}

// get and set choose which sides the accessor has, and flags are its attributes. A field's index
// in kFields becomes its magic.
struct Field {
  const char* name;
  bool get, set;
  int flags;
};

// Read-write, read-only and write-only fields, fixed (as the binding defines them) and open.
const Field kFields[] = {
    {"rw", true, true, 0},
    {"ro", true, false, 0},
    {"wo", false, true, 0},
    {"open", true, true, JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE},
};

// The loop index is the magic, so rw, ro, wo and open use slots 0 to 3 of g_fields.
JSValue MakeFieldHolder(JSContext* ctx, bool lazy) {
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj, "first", JS_NewInt32(ctx, 1));
  for (int i = 0; i < 4; i++) {
    const Field& f = kFields[i];
    // JSCFunctionType lets the magic getter and setter be passed through the generic member that
    // both definition APIs take.
    JSCFunctionType getter, setter;
    getter.getter_magic = &GetField;
    setter.setter_magic = &SetField;
    JSAtom atom = JS_NewAtom(ctx, f.name);
    // A side the field lacks is passed as null, so ro has no setter and wo has no getter.
    if (lazy) {
      EXPECT_EQ(JS_DefineLazyCGetSet(ctx, obj, atom, f.get ? getter.generic : nullptr, f.set ? setter.generic : nullptr,
                                     i, f.flags),
                1);
    } else {
      // The eager getter has length 0 and the eager setter length 1, both named after the field,
      // which gives the "fn 'rw'/0" and "fn 'rw'/1" shown in the descriptors.
      JSValue g = f.get ? JS_NewCFunction2(ctx, getter.generic, f.name, 0, JS_CFUNC_getter_magic, i) : JS_UNDEFINED;
      JSValue s = f.set ? JS_NewCFunction2(ctx, setter.generic, f.name, 1, JS_CFUNC_setter_magic, i) : JS_UNDEFINED;
      // Flags 0 make rw, ro and wo non-configurable and non-enumerable, the "fixed" case the
      // deletes and redefinitions test.
      EXPECT_EQ(JS_DefinePropertyGetSet(ctx, obj, atom, g, s, f.flags), 1);
    }
    JS_FreeAtom(ctx, atom);
  }
  JS_SetPropertyStr(ctx, obj, "last", JS_NewInt32(ctx, 2));
  return obj;
}

std::string ProbeFields(Engine& e, const std::string& body, bool lazy) {
  // Clearing the fields before each probe keeps writes made by the eager run out of the lazy run
  // that follows.
  for (int& f : g_fields) f = 0;
  return ProbeWith(e, body, &MakeFieldHolder, lazy);
}

}  // namespace

TEST(EngineLazyFunction, AccessorsMadeOnFirstUseLookTheSameToScripts) {
  struct Case {
    const char* name;
    const char* body;
    const char* want;
  };
  const Case cases[] = {
      {"own names in order", "return Reflect.ownKeys(o)", R"(["first","rw","ro","wo","open","last"])"},
      {"enumerable keys", "return Object.keys(o)", R"(["first","open","last"])"},
      {"in checks before any read", "return ['rw' in o, o.hasOwnProperty('wo'), 'none' in o]", "[true,true,false]"},
      {"descriptors", "return Object.getOwnPropertyDescriptors(o)",
       R"({"first":{"value":1,"writable":true,"enumerable":true,"configurable":true},)"
       R"("rw":{"get":"fn 'rw'/0","set":"fn 'rw'/1","enumerable":false,"configurable":false},)"
       R"("ro":{"get":"fn 'ro'/0","set":"undefined","enumerable":false,"configurable":false},)"
       R"("wo":{"get":"undefined","set":"fn 'wo'/1","enumerable":false,"configurable":false},)"
       R"("open":{"get":"fn 'open'/0","set":"fn 'open'/1","enumerable":true,"configurable":true},)"
       R"("last":{"value":2,"writable":true,"enumerable":true,"configurable":true}})"},
      {"reads call the getter with its magic", "return [o.rw, o.ro, o.wo, o.open]", R"([0,100,"undefined",300])"},
      {"writes call the setter", "o.rw = 5; o.wo = 6; o.open = 7; return [o.rw, o.open, o.ro]", "[5,307,100]"},
      {"a write before any read", "o.wo = 3; return Object.getOwnPropertyDescriptor(o, 'wo').set.length", "1"},
      {"writing a read-only field, sloppy", "o.ro = 9; return o.ro", "100"},
      {"writing a read-only field, strict",
       "'use strict'; try { o.ro = 9; return 'set'; } catch (e) { return e.name; }", R"("TypeError")"},
      {"one getter per field",
       "const d = () => Object.getOwnPropertyDescriptor(o, 'rw'); return [d().get === d().get, d().get === d().set]",
       "[true,false]"},
      {"delete of a fixed field", "return [delete o.rw, 'rw' in o]", "[false,true]"},
      {"delete of an open field before any read", "return [delete o.open, 'open' in o, Object.keys(o)]",
       R"([true,false,["first","last"]])"},
      {"redefining a fixed field as a value",
       "try { Object.defineProperty(o, 'rw', {value: 1}); return 'redefined'; } catch (e) { return e.name; }",
       R"("TypeError")"},
      {"redefining a fixed field's getter",
       "try { Object.defineProperty(o, 'ro', {get() { return 1; }}); return 'redefined'; } catch (e) { return e.name; "
       "}",
       R"("TypeError")"},
      {"redefining an open field before any read", "Object.defineProperty(o, 'open', {value: 4}); return o.open", "4"},
      {"freeze before any read", "Object.freeze(o); o.rw = 8; return [Object.isFrozen(o), o.rw]", "[true,8]"},
      {"inherited read and write",
       "const c = Object.create(o); c.rw = 2; return [c.rw, c.ro, c.hasOwnProperty('rw'), o.rw]", "[2,100,false,2]"},
      {"copied", "return Object.assign({}, o)", R"({"first":1,"open":300,"last":2})"},
  };
  // One engine for every case; each probe gets a fresh holder with cleared fields.
  Engine e;
  for (const Case& c : cases) {
    // Both calls reset g_fields, so each holder starts with every getter answering 100 * magic.
    std::string eager = ProbeFields(e, c.body, false), lazy = ProbeFields(e, c.body, true);
    EXPECT_EQ(eager, c.want) << c.name;
    EXPECT_EQ(lazy, eager) << c.name;
  }
}

TEST(EngineLazyFunction, AccessorsThatCannotDeferAreMadeAtOnce) {
  Engine e;
  JSCFunctionType getter;
  getter.getter_magic = &GetField;
  JSAtom name = JS_NewAtom(e.ctx, "f");
  // The accessor below uses magic 1, so its getter answers 100 + 5 = 105.
  g_fields[1] = 5;

  // An array (exotic) and a closed object take the accessor at once, or refuse it as a definition would.
  JSValue arr = JS_NewArray(e.ctx);
  // An array takes the accessor at once and the call answers 1; the script read confirms the
  // getter was wired.
  EXPECT_EQ(JS_DefineLazyCGetSet(e.ctx, arr, name, getter.generic, nullptr, 1, 0), 1);
  JSValue global = JS_GetGlobalObject(e.ctx);
  // The global takes the array, so it is not freed here.
  JS_SetPropertyStr(e.ctx, global, "arr", arr);
  JS_FreeValue(e.ctx, global);
  EXPECT_EQ(e.EvalString("arr.f"), "105");
  JSValue closed = JS_NewObject(e.ctx);
  JS_PreventExtensions(e.ctx, closed);
  // A non-extensible object refuses the accessor with 0 and, with flags 0, raises no exception.
  EXPECT_EQ(JS_DefineLazyCGetSet(e.ctx, closed, name, getter.generic, nullptr, 1, 0), 0);
  JS_FreeValue(e.ctx, closed);

  // Neither function, and not an object.
  JSValue holder = JS_NewObject(e.ctx);
  // With neither getter nor setter the property is still defined, and reading it gives undefined.
  EXPECT_EQ(JS_DefineLazyCGetSet(e.ctx, holder, name, nullptr, nullptr, 1, JS_PROP_CONFIGURABLE), 1);
  JSValue v = JS_GetProperty(e.ctx, holder, name);
  EXPECT_TRUE(JS_IsUndefined(v));
  JS_FreeValue(e.ctx, holder);
  // A non-object is refused with -1 and leaves a TypeError.
  EXPECT_EQ(JS_DefineLazyCGetSet(e.ctx, JS_NewInt32(e.ctx, 3), name, getter.generic, nullptr, 1, 0), -1);
  EXPECT_NE(TakeError(e.ctx).find("TypeError"), std::string::npos);
  JS_FreeAtom(e.ctx, name);
}
