// Value helpers, module unloading and the print sink of the patched engine.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "printer.h"

using enginetest::Engine;

namespace {

// Names reported by engine_test_note_uninit in call order; global so it can be read after the
// engine that caused the calls is gone.
std::vector<std::string> g_uninitNames;

// Turns the module's name atom into a std::string, freeing both the C string and the atom; a name
// that cannot be converted gives an empty string.
std::string ModuleName(JSContext* ctx, JSModuleDef* m) {
  JSAtom atom = JS_GetModuleName(ctx, m);
  const char* s = JS_AtomToCString(ctx, atom);
  std::string name = s ? s : "";
  JS_FreeCString(ctx, s);
  JS_FreeAtom(ctx, atom);
  return name;
}

}  // namespace

// Called by the test module's js_uninit_module; the module and its context must still be intact.
extern "C" void engine_test_note_uninit(JSContext* ctx, JSModuleDef* m) { g_uninitNames.push_back(ModuleName(ctx, m)); }

TEST(EngineValues, ToInt64ConvertsBigIntModulo2Pow64AndNumbers) {
  Engine e;
  // BigInts wrap modulo 2^64 (2^64 + 5 gives 5, 2^63 gives INT64_MIN), a boxed BigInt is
  // unwrapped, Numbers truncate toward zero (-3.9 gives -3), strings are parsed, a double of 2^64
  // + 4096 wraps to 4096 and NaN gives 0.
  struct Case {
    const char* expr;
    int64_t want;
  } cases[] = {
      {"2n ** 64n + 5n", 5},
      {"-1n", -1},
      {"2n ** 63n", INT64_MIN},
      {"-(2n ** 64n) - 3n", -3},
      {"Object(7n)", 7},
      {"42", 42},
      {"-3.9", -3},
      {"'12'", 12},
      {"2 ** 64 + 4096", 4096},
      {"NaN", 0},
      {"-(2 ** 63)", INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    JSValue v = e.Eval(c.expr);
    ASSERT_FALSE(JS_IsException(v));
    // Preset to a value no case expects, so a call that leaves the output unwritten fails.
    int64_t got = 12345;
    EXPECT_EQ(JS_ToInt64(e.ctx, &got, v), 0);
    EXPECT_EQ(got, c.want);
    JS_FreeValue(e.ctx, v);
  }
  JSValue sym = e.Eval("Symbol('x')");
  int64_t got = 1;
  // A Symbol cannot convert: the call returns -1, still writes 0 and leaves a TypeError pending,
  // which TakeError collects.
  EXPECT_EQ(JS_ToInt64(e.ctx, &got, sym), -1);
  EXPECT_EQ(got, 0);
  EXPECT_NE(enginetest::TakeError(e.ctx).find("TypeError"), std::string::npos);
  JS_FreeValue(e.ctx, sym);
}

// The most negative values arrive intact (the sign step must not overflow).
TEST(EngineValues, ToInt32TakesTheMostNegativeDoubles) {
  Engine e;
  // Doubles wrap modulo 2^32 into the signed range: -2^32 - 2^31 and 2^31 both land on INT32_MIN,
  // and -2^31 - 1 on INT32_MAX.
  struct Case {
    const char* expr;
    int32_t want;
  } cases[] = {
      {"-2147483648", INT32_MIN},
      {"-(2 ** 32) - 2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},
      {"-2147483649", INT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    JSValue v = e.Eval(c.expr);
    ASSERT_FALSE(JS_IsException(v));
    int32_t got = 12345;
    EXPECT_EQ(JS_ToInt32(e.ctx, &got, v), 0);
    EXPECT_EQ(got, c.want);
    JS_FreeValue(e.ctx, v);
  }
}

// Products that leave the 32-bit range wrap (no signed overflow, which the sanitizer build stops on).
TEST(EngineValues, MathImulWrapsModulo2Pow32) {
  Engine e;
  // 0x7fffffff * 3 is 6442450941, less 2^32 is 2147483645; 0xffffffff counts as -1, so times 5 is
  // -5; 65536 * 65536 is exactly 2^32, which wraps to 0.
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"Math.imul(0x7fffffff, 3)", "2147483645"},
      {"Math.imul(-2147483648, -1)", "-2147483648"},
      {"Math.imul(0xffffffff, 5)", "-5"},
      {"Math.imul(65536, 65536)", "0"},
      {"Math.imul(3, 4)", "12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(e.EvalString(c.expr), c.want);
  }
}

// Map and Set keys: an int of any size is found again (its hash must not overflow, which the
// sanitizer build stops on), and a number made in floating point is the same key as the int of
// that value (0.5 + 2.5 is the key 3) however many entries the table holds.
TEST(EngineValues, MapAndSetKeysAreIntsOfAnySizeAndTheSameNumberMadeAsAFloat) {
  Engine e;
  // spread(n, step) maps each key i * step to i for i from -n to n - 1, 2n entries; float(i) gives
  // a double equal to i, made through arithmetic on 0.5.
  ASSERT_TRUE(e.Run(
      "globalThis.spread = (n, step) => { const m = new Map();"
      "  for (let i = -n; i < n; i++) m.set(i * step, i); return m; };"
      "globalThis.float = (i) => (i + 0.5) - 0.5;"));  // a float64 of the int's value
  // A 1000003 step puts keys of about 64 million into the table; writing float keys into an
  // int-keyed map only replaces values (size stays 128), deleting the int 40 removes the float 40,
  // -0 finds 0 and NaN finds NaN.
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"new Map([[10000000, 1]]).get(10000000)", "1"},
      {"(s => [s.has(2147483647), s.has(-2147483648), s.has(2147483646), s.size].join())"
       "(new Set([2147483647, -2147483648]))",
       "true,true,false,2"},
      {"(m => [...m.keys()].every((k, i) => m.get(k) === i - 64) && m.size)(spread(64, 1000003))", "128"},
      {"(m => [m.get(0.5 + 2.5), m.has(float(63)), m.get(float(-64)), m.has(float(64))].join())(spread(64, 1))",
       "3,true,-64,false"},
      {"(m => { for (let i = -64; i < 64; i++) m.set(float(i), 'f'); return [m.size, m.get(5)].join(); })(spread(64, 1))",
       "128,f"},
      {"(s => { for (let i = 0; i < 64; i++) s.add(i); return [s.size, s.delete(40), s.has(float(40)), s.size].join(); })"
       "(new Set(Array.from({length: 64}, (_, i) => float(i))))",
       "64,true,false,63"},
      {"new Map([[-0, 'zero']]).get(0)", "zero"},
      {"new Map([[0 / 0, 'nan']]).get(NaN)", "nan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(e.EvalString(c.expr), c.want);
  }
}

TEST(EngineValues, IsTypedArrayBufferOnlyForTypedArraysAndNeverThrows) {
  Engine e;
  // True for every typed array kind, BigInt ones and a view at an offset included; false for a
  // bare ArrayBuffer, a DataView, array-likes, primitives and a Proxy around a typed array.
  struct Case {
    const char* expr;
    bool want;
  } cases[] = {
      {"new Uint8Array(4)", true},
      {"new Uint8ClampedArray(1)", true},
      {"new Int16Array(2)", true},
      {"new Uint32Array(0)", true},
      {"new BigInt64Array(1)", true},
      {"new BigUint64Array(1)", true},
      {"new Float32Array(1)", true},
      {"new Float64Array(1)", true},
      {"new Uint8Array(new ArrayBuffer(16), 8, 4)", true},
      {"new ArrayBuffer(8)", false},
      {"new DataView(new ArrayBuffer(8))", false},
      {"[1, 2, 3]", false},
      {"({length: 3})", false},
      {"'abc'", false},
      {"5", false},
      {"5n", false},
      {"null", false},
      {"undefined", false},
      {"new Proxy(new Uint8Array(2), {})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    JSValue v = e.Eval(c.expr);
    ASSERT_FALSE(JS_IsException(v));
    EXPECT_EQ(JS_IsTypedArrayBuffer(e.ctx, v) != 0, c.want);
    // JS_GetException takes the pending exception; null here means the check raised none.
    JSValue pending = JS_GetException(e.ctx);
    EXPECT_TRUE(JS_IsNull(pending));
    JS_FreeValue(e.ctx, pending);
    JS_FreeValue(e.ctx, v);
  }
}

TEST(EngineValues, GetObjectClassIdIsTheObjectsClassAndZeroForOtherValues) {
  Engine e;
  for (const char* expr : {"1", "'s'", "null", "undefined", "1n", "true", "Symbol()"}) {
    JSValue v = e.Eval(expr);
    EXPECT_EQ(JS_GetObjectClassID(v), 0u) << expr;
    JS_FreeValue(e.ctx, v);
  }

  JSClassID own = 0;
  JS_NewClassID(&own);
  JSClassDef def{};
  def.class_name = "EngineTestClass";
  ASSERT_EQ(JS_NewClass(e.rt, own, &def), 0);
  JSValue obj = JS_NewObjectClass(e.ctx, own);
  EXPECT_EQ(JS_GetObjectClassID(obj), own);
  JS_FreeValue(e.ctx, obj);

  JSValue u8a = e.Eval("new Uint8Array(1)"), u8b = e.Eval("new Uint8Array(2)");
  JSValue i8 = e.Eval("new Int8Array(1)"), plain = e.Eval("({})");
  // Typed arrays of one kind share a class id whatever their length; another kind and a plain
  // object have different ones.
  EXPECT_NE(JS_GetObjectClassID(u8a), 0u);
  EXPECT_EQ(JS_GetObjectClassID(u8a), JS_GetObjectClassID(u8b));
  EXPECT_NE(JS_GetObjectClassID(u8a), JS_GetObjectClassID(i8));
  EXPECT_NE(JS_GetObjectClassID(u8a), JS_GetObjectClassID(plain));
  for (JSValue v : {u8a, u8b, i8, plain}) JS_FreeValue(e.ctx, v);
}

namespace {

// Filled by RecordingUnloader, one entry in each vector per call, at the same index.
struct UnloadRecord {
  std::vector<std::string> names;
  std::vector<void*> userData;
  bool sawOpaque = true;
};

// Nothing to set, so the init returns 0.
int CModuleInit(JSContext*, JSModuleDef*) { return 0; }

// opaque is the pointer given to JS_SetModuleUnloaderFunc; name and user data are read during the
// call, while the module is still there.
void RecordingUnloader(JSContext* ctx, JSModuleDef* m, void* opaque) {
  auto* rec = static_cast<UnloadRecord*>(opaque);
  rec->names.push_back(ModuleName(ctx, m));
  rec->userData.push_back(JS_GetModuleUserData(m));
}

}  // namespace

TEST(EngineModules, UnloaderRunsOnceForEachCModuleWithItsUserDataButNotForScriptModules) {
  UnloadRecord rec;
  {
    Engine e;
    JS_SetModuleUnloaderFunc(e.rt, RecordingUnloader, &rec);
    JSModuleDef* m = JS_NewCModule(e.ctx, "native-one", CModuleInit);
    ASSERT_NE(m, nullptr);
    int tag = 0;
    EXPECT_EQ(JS_GetModuleUserData(m), nullptr);
    JS_SetModuleUserData(m, &tag);
    EXPECT_EQ(JS_GetModuleUserData(m), &tag);
    ASSERT_TRUE(e.Run("globalThis.x = 1;", "/script-module.js"));
    // Running a script module calls no unloader; the calls come when the engine closes.
    EXPECT_TRUE(rec.names.empty());
    e.Close();
    // std and os are C modules too
    ASSERT_EQ(rec.names.size(), 3u);
    for (size_t i = 0; i < rec.names.size(); ++i) {
      EXPECT_NE(rec.names[i], "/script-module.js");
      // Only native-one had user data set; std and os give null, and the script module never
      // appears.
      EXPECT_EQ(rec.userData[i], rec.names[i] == "native-one" ? &tag : nullptr) << rec.names[i];
    }
  }
}

TEST(EngineModules, LibraryUnloaderCallsJsUninitModuleOfEachLoadedLibraryPerContext) {
  // The list is global, so it is cleared before this test's engines add to it.
  g_uninitNames.clear();
  {
    Engine e;
    const std::string src = std::string("import { answer as a } from '") + ENGINE_TESTMOD_UNINIT +
                            "';\nimport { answer as b } from '" + ENGINE_TESTMOD_PLAIN + "';\nglobalThis.sum = a + b;";
    ASSERT_TRUE(e.Run(src));
    EXPECT_EQ(e.EvalString("sum"), "84");

    // a second context of the same runtime gets its own module definition
    JSContext* other = enginetest::NewContext(e.rt);
    const std::string src2 = std::string("import { answer } from '") + ENGINE_TESTMOD_UNINIT + "';";
    JSValue v = JS_Eval(other, src2.c_str(), src2.size(), "/other.js", JS_EVAL_TYPE_MODULE);
    ASSERT_FALSE(JS_IsException(v)) << enginetest::TakeError(other);
    JS_FreeValue(other, v);
    JS_FreeContext(other);
    // the context lives on while its functions refer to it: the collector ends it
    JS_RunGC(e.rt);
    // Freeing the second context alone does not end it; only after the collection has the uninit
    // entry run for it, once.
    ASSERT_EQ(g_uninitNames.size(), 1u);
    EXPECT_EQ(g_uninitNames[0], ENGINE_TESTMOD_UNINIT);

    e.Close();
  }
  // once per context, and never for the library without the entry
  ASSERT_EQ(g_uninitNames.size(), 2u);
  // The second call comes from closing the first context; the plain library, with no uninit entry,
  // adds nothing.
  EXPECT_EQ(g_uninitNames[1], ENGINE_TESTMOD_UNINIT);

  // the libraries stay loaded: finalizers in them may run after the unloader
  void* h = dlopen(ENGINE_TESTMOD_UNINIT, RTLD_NOW | RTLD_NOLOAD);
  // RTLD_NOLOAD returns a handle only for a library already loaded, and dlclose then drops just
  // the reference taken here.
  EXPECT_NE(h, nullptr);
  if (h) dlclose(h);
}

namespace {

// Sets export i to i * 10, then reports what an index outside the exports, or past them, answers.
int g_badIndexResults[2];
// Runs on import, so g_badIndexResults is filled during e.Run; a refused in-range set fails the
// import.
int IndexedInit(JSContext* ctx, JSModuleDef* m) {
  for (int i = 0; i < 3; i++)
    if (JS_SetModuleExportAt(ctx, m, i, JS_NewInt32(ctx, i * 10)) != 0) return -1;
  // Index -1 and index 3, one past the three exports, must both be refused with -1.
  g_badIndexResults[0] = JS_SetModuleExportAt(ctx, m, -1, JS_NewInt32(ctx, 1));
  g_badIndexResults[1] = JS_SetModuleExportAt(ctx, m, 3, JS_NewInt32(ctx, 1));
  return 0;
}

// Adds the names as exports of `m` by atom; the module holds its own reference to each.
void AddExportsByAtom(JSContext* ctx, JSModuleDef* m, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    JSAtom atom = JS_NewAtom(ctx, name.c_str());
    EXPECT_EQ(JS_AddModuleExportAtom(ctx, m, atom), 0);
    JS_FreeAtom(ctx, atom);
  }
}

}  // namespace

TEST(EngineModules, ExportsAddedByAtomAreSetByIndexInTheirOrder) {
  Engine e;
  JSModuleDef* m = JS_NewCModule(e.ctx, "indexed", IndexedInit);
  ASSERT_NE(m, nullptr);
  AddExportsByAtom(e.ctx, m, {"zero", "ten", "twenty"});
  ASSERT_TRUE(e.Run(
      "import * as n from 'indexed'; globalThis.seen = JSON.stringify([n.zero, n.ten, n.twenty, Object.keys(n)]);"));
  // Export values follow the order the names were added (zero, ten, twenty get 0, 10, 20), while
  // Object.keys lists the namespace sorted by name.
  EXPECT_EQ(e.EvalString("seen"), R"([0,10,20,["ten","twenty","zero"]])");
  EXPECT_EQ(g_badIndexResults[0], -1);
  EXPECT_EQ(g_badIndexResults[1], -1);
}

namespace {

constexpr int kManyExports = 40;
int ManyInit(JSContext* ctx, JSModuleDef* m) {
  for (int i = 0; i < kManyExports; i++)
    if (JS_SetModuleExportAt(ctx, m, i, JS_NewInt32(ctx, i)) != 0) return -1;
  return 0;
}

}  // namespace

// Room made at once, then filled past it: exports and classes behave as when grown step by step.
TEST(EngineModules, RoomMadeAtOnceHoldsWhatIsAddedAfterIt) {
  Engine e;
  JSModuleDef* m = JS_NewCModule(e.ctx, "many", ManyInit);
  ASSERT_NE(m, nullptr);
  // Room for 20 is made first and 40 names are then added, so the exports must still grow past
  // what was reserved.
  EXPECT_EQ(JS_ReserveModuleExports(e.ctx, m, kManyExports / 2), 0);
  EXPECT_EQ(JS_ReserveModuleExports(e.ctx, m, 1), 0);  // less than there is: nothing changes
  std::vector<std::string> names;
  for (int i = 0; i < kManyExports; i++) names.push_back("e" + std::to_string(i));
  AddExportsByAtom(e.ctx, m, names);
  ASSERT_TRUE(
      e.Run("import * as n from 'many'; const k = Object.keys(n);"
            "globalThis.seen = [n.e0, n.e19, n.e20, n.e39, k.length, k[0], k[1], k[39], n[Symbol.toStringTag],"
            "                   Object.isExtensible(n)].join();"));
  // Keys sort as strings, so e9 comes last at index 39; the namespace is tagged "Module" and
  // cannot be extended.
  EXPECT_EQ(e.EvalString("seen"), "0,19,20,39,40,e0,e1,e9,Module,false");

  // A context made before the room keeps its prototypes; the new classes have none until set.
  JSContext* other = enginetest::NewContext(e.rt);
  ASSERT_NE(other, nullptr);
  // Six classes are made after room for 4 is asked, so the class table must also grow past it.
  EXPECT_EQ(JS_ReserveClasses(e.rt, 4), 0);
  EXPECT_EQ(JS_ReserveClasses(e.rt, 0), 0);
  JSClassID ids[6] = {};
  for (JSClassID& id : ids) {
    JS_NewClassID(&id);
    JSClassDef def{};
    def.class_name = "Reserved";
    ASSERT_EQ(JS_NewClass(e.rt, id, &def), 0);
    // The context made before these classes sees no prototype for them yet.
    EXPECT_TRUE(JS_IsNull(JS_GetClassProto(other, id)));
  }
  // Each context sets its own prototype for the last class, and objects of that class made in it
  // get that prototype.
  for (JSContext* ctx : {e.ctx, other}) {
    JSValue proto = JS_NewObject(ctx);
    JS_SetClassProto(ctx, ids[5], proto);
    JSValue obj = JS_NewObjectClass(ctx, static_cast<int>(ids[5]));
    ASSERT_FALSE(JS_IsException(obj));
    JSValue got = JS_GetPrototype(ctx, obj);
    EXPECT_EQ(JS_VALUE_GET_PTR(got), JS_VALUE_GET_PTR(proto));
    JS_FreeValue(ctx, got);
    JS_FreeValue(ctx, obj);
  }
  JSValue array = JS_NewArray(other);  // a built-in class's prototype is still there
  EXPECT_TRUE(JS_IsArray(other, array));
  JS_FreeValue(other, array);
  JS_FreeContext(other);
}

// A namespace over star exports: names from two modules collide and drop out, its own stay, all
// sorted.
TEST(EngineModules, NamespaceOfStarExportsDropsAmbiguousNames) {
  Engine e;
  // Each module is compiled only, without running, so the later imports find it by name.
  for (auto [name, src] : {std::pair<const char*, const char*>{"one", "export const x = 1, dup = 2, z = 5;"},
                           {"two", "export const dup = 3, y = 4, z = 6;"},
                           {"star", "export * from 'one'; export * from 'two'; export const own = 0, z = 7;"}}) {
    JSValue m = JS_Eval(e.ctx, src, std::strlen(src), name, JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_FALSE(JS_IsException(m)) << enginetest::TakeError(e.ctx);
    JS_FreeValue(e.ctx, m);
  }
  ASSERT_TRUE(
      e.Run("import * as s from 'star';"
            "globalThis.seen = Object.keys(s).map((k) => k + '=' + s[k]).join();"));
  // dup comes from both star sources and drops out, x and y come one from each, and z is the
  // module's own, so its 7 wins over 5 and 6 without a clash.
  EXPECT_EQ(e.EvalString("seen"), "own=0,x=1,y=4,z=7");
}

// A plain object made with room for its properties looks like any other.
TEST(EngineValues, ObjectMadeWithRoomBehavesAsAnyObject) {
  Engine e;
  for (int room : {-1, 0, 3, 100}) {
    // Room of -1, 0, 3 and 100 is asked, and 120 properties go past every one of them.
    JSValue obj = JS_NewObjectSized(e.ctx, room);
    ASSERT_FALSE(JS_IsException(obj));
    for (int i = 0; i < 120; i++)
      JS_SetPropertyStr(e.ctx, obj, ("p" + std::to_string(i)).c_str(), JS_NewInt32(e.ctx, i));
    JSValue global = JS_GetGlobalObject(e.ctx);
    // JS_SetPropertyStr takes over obj's reference, so obj is not freed here; each pass replaces
    // the global o.
    JS_SetPropertyStr(e.ctx, global, "o", obj);
    JS_FreeValue(e.ctx, global);
    EXPECT_EQ(e.EvalString("[Object.keys(o).length, o.p0, o.p119, Object.getPrototypeOf(o) === Object.prototype,"
                           " delete o.p5, 'p5' in o, ({}).constructor === o.constructor].join()"),
              "120,0,119,true,true,false,true")
        << room;
  }
}

TEST(EngineModules, FailedLibraryImportIsAScriptError) {
  Engine e;
  auto r = e.Run("import { x } from '/nonexistent/engine-test-lib.so';");
  ASSERT_FALSE(r);
  // A library that cannot be loaded makes the run fail with "could not load module filename" in
  // its message.
  EXPECT_NE(std::string(r.message()).find("could not load module filename"), std::string::npos);
}

namespace {

std::mutex g_printMutex;
std::vector<std::string> g_printed;

// Copies exactly length bytes, under g_printMutex, so the text need not end in a NUL.
void CapturePrinter(const char* text, int length) {
  std::lock_guard<std::mutex> lock(g_printMutex);
  g_printed.emplace_back(text, static_cast<size_t>(length));
}

}  // namespace

TEST(EnginePrinter, OneCallPerPrintWithArgumentsJoinedAndNoNewline) {
  Engine e;
  g_printed.clear();
  qjsloop::SetPrinter(CapturePrinter);
  // Arguments are joined by single spaces and an array by its toString; console.log() gives an
  // empty string, an embedded newline stays inside one call, and é arrives as its two UTF-8 bytes.
  ASSERT_TRUE(e.Run("print(1, 'a b', [2, 3], null); console.log(); console.log('x\\ny'); print('\\u00e9');"));
  qjsloop::SetPrinter(nullptr);
  const std::vector<std::string> want = {"1 a b 2,3 null", "", "x\ny", "\xc3\xa9"};
  EXPECT_EQ(g_printed, want);
}

TEST(EnginePrinter, ThrowingArgumentPrintsNothingAndRaises) {
  Engine e;
  g_printed.clear();
  qjsloop::SetPrinter(CapturePrinter);
  auto r = e.Run("print('a', { toString() { throw new Error('boom'); } });");
  qjsloop::SetPrinter(nullptr);
  ASSERT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("boom"), std::string::npos);
  // Every argument is converted before anything is printed, so the throw in the second one leaves
  // even 'a' unprinted.
  EXPECT_TRUE(g_printed.empty());
}

TEST(EnginePrinter, WithoutPrinterTheLineGoesToStdout) {
  Engine e;
  qjsloop::SetPrinter(nullptr);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(e.Run("print('x', 2); console.log('y');"));
  // Flushed so buffered output reaches the captured stream before it is read back; without a
  // printer each print ends in a newline.
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "x 2\ny\n");
}
