// Values, contexts and native modules.
#include "binding_fixture.h"

using namespace qjsbind;
using bt::Env;

namespace {

// The Value owns the returned reference; a script that throws comes back as an exception Value.
Value Eval(JSContext* c, const char* src) {
  return Value(c, JS_Eval(c, src, std::strlen(src), "<expr>", JS_EVAL_TYPE_GLOBAL));
}

// The runtime's allocator keeps the engine's accounting: what a script allocates and frees is
// counted, and a memory limit refuses what would pass it without harming the runtime.
TEST(Runtimes, MemoryIsCountedAndTheLimitHolds) {
  Runtime rt;
  JSContext* c = JS_NewContext(rt.get());
  ASSERT_NE(c, nullptr);
  auto used = [&] {
    JSMemoryUsage mu;
    JS_ComputeMemoryUsage(rt.get(), &mu);
    return mu.malloc_size;
  };
  // Collecting first keeps garbage from context setup out of the baseline.
  JS_RunGC(rt.get());
  const int64_t start = used();
  // 23 and 27 are the byte lengths of the literal sources, since JS_Eval is given the length
  // rather than measuring it.
  JSValue big = JS_Eval(c, "new Uint8Array(1 << 20)", 23, "<expr>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(big));
  // The array needs at least 1 << 20 = 1048576 bytes counted above the baseline.
  EXPECT_GE(used() - start, 1 << 20);
  JS_FreeValue(c, big);
  JS_RunGC(rt.get());
  // After freeing and collecting, less than 64 << 10 = 65536 bytes may remain, so the array's
  // storage went back to the counter.
  EXPECT_LT(used() - start, 64 << 10);

  // The limit sits 256 KiB above current use: a 1 MiB array would pass it, while a 1024-byte one
  // fits.
  JS_SetMemoryLimit(rt.get(), static_cast<size_t>(used()) + (256 << 10));
  JSValue refused = JS_Eval(c, "new Uint8Array(1 << 20)", 23, "<expr>", JS_EVAL_TYPE_GLOBAL);
  EXPECT_TRUE(JS_IsException(refused));
  // Clearing the pending exception lets the next evaluation show that the runtime still works
  // after a refusal.
  JS_FreeValue(c, JS_GetException(c));
  JSValue small = JS_Eval(c, "new Uint8Array(1024).length", 27, "<expr>", JS_EVAL_TYPE_GLOBAL);
  int32_t length = 0;
  EXPECT_EQ(JS_ToInt32(c, &length, small), 0);
  EXPECT_EQ(length, 1024);
  JS_FreeValue(c, small);
  JS_SetMemoryLimit(rt.get(), static_cast<size_t>(-1));  // none
  JS_FreeContext(c);
}

// No runtime exists in this test: the shared constants are copied and destroyed with a null
// context.
TEST(Values, ConstantsNeverTouchTheEngine) {
  Value copy = undefined_value;
  {
    Value e = exception_value;
    EXPECT_EQ(e.context(), nullptr);
    EXPECT_TRUE(e.IsException());
  }
  EXPECT_TRUE(copy.IsUndefined());
  EXPECT_TRUE(JS_IsNull(null_value.get()));
  EXPECT_EQ(JS_VALUE_GET_TAG(uninit_value.get()), JS_TAG_UNINITIALIZED);
  EXPECT_TRUE(JS_VALUE_GET_BOOL(true_value.get()));
  EXPECT_FALSE(JS_VALUE_GET_BOOL(false_value.get()));
}

TEST(Values, AssigningAConstantReleasesTheHeldObject) {
  Env env;
  bt::g_destroyed = 0;
  ASSERT_EQ(env.Run("import {Base} from 't'; globalThis.keep = new Base(); r = 1"), "1");
  Value global(env.jsctx(), JS_GetGlobalObject(env.jsctx()));
  Value held = global.GetProperty("keep");
  // Clearing the global leaves held as the object's only reference.
  JS_SetPropertyStr(env.jsctx(), global.get(), "keep", JS_UNDEFINED);
  env.Gc();
  EXPECT_EQ(bt::g_destroyed, 0);  // `held` still owns it
  // Assigning a constant drops held's reference, so the next collection frees the object, and held
  // then has no context.
  held = undefined_value;
  env.Gc();
  EXPECT_EQ(bt::g_destroyed, 1);
  EXPECT_EQ(held.context(), nullptr);
}

TEST(Values, LengthOfValues) {
  Env env;
  struct {
    const char* src;
    int want;
  } cases[] = {
      {"'abc'", 0}, {"[1, 2, 3]", 3}, {"({length: 2n ** 32n + 5n})", 5}, {"({length: 3.9})", 3}, {"42", 0}, {"({})", 0},
  };
  // length() gives 0 for a string and for non-objects, wraps the BigInt 2^32 + 5 to 5 and
  // truncates 3.9 to 3.
  for (auto& c : cases) EXPECT_EQ(Eval(env.jsctx(), c.src).length(), c.want) << c.src;
  EXPECT_EQ(WeakValue().length(), 0);
}

TEST(Values, LengthWithThrowingGetterLeavesNoPendingException) {
  Env env;
  // The scope is the running entry that the failed read is recorded against.
  CallScope scope(env.jsctx());
  Value v = Eval(env.jsctx(), "({get length() { throw new Error('len'); }})");
  EXPECT_EQ(v.length(), 0);
  // The failed read is recorded against the running entry, which hands it to the script.
  EXPECT_TRUE(scope.failed);
  JS_FreeValue(env.jsctx(), JS_GetException(env.jsctx()));
}

TEST(Values, ToBufferOfTypedArraysAndBuffers) {
  Env env;
  Value whole = Eval(env.jsctx(), "globalThis.ab = new ArrayBuffer(16); ab");
  // size starts at a value that no answer gives, so each check shows it was written; the refused
  // inputs below start at 99 and must leave it untouched.
  size_t size = 123;
  uint8_t* base = whole.ToBuffer(&size);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(size, 16u);

  Value view = Eval(env.jsctx(), "new Uint8Array(ab, 8, 4)");
  uint8_t* p = view.ToBuffer(&size);
  // A view resolves to its buffer plus its byte offset: offset 8 gives base + 8, and four Uint8
  // elements give 4 bytes; one Float64 element gives 8, so sizes are counted in bytes.
  EXPECT_EQ(p, base + 8);
  EXPECT_EQ(size, 4u);

  Value f64 = Eval(env.jsctx(), "new Float64Array(ab, 8, 1)");
  EXPECT_EQ(f64.ToBuffer(&size), base + 8);
  EXPECT_EQ(size, 8u);

  for (const char* other : {"7", "'text'", "({})", "[1,2]"}) {
    size = 99;
    EXPECT_EQ(Eval(env.jsctx(), other).ToBuffer(&size), nullptr) << other;
    EXPECT_EQ(size, 99u) << other;
  }
  EXPECT_TRUE(JS_IsNull(Value(env.jsctx(), JS_GetException(env.jsctx())).get()));
}

TEST(Values, GetPropertiesAndPrototype) {
  Env env;
  Value o = Eval(env.jsctx(), "({a: 1, b: 'x'})");
  // With string keys and enumerable ones only, the map holds exactly a and b, keyed by name.
  auto props = o.GetProperties(JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY);
  ASSERT_EQ(props.size(), 2u);
  EXPECT_EQ(props["a"].ToInt32(), 1);
  EXPECT_EQ(props["b"].ToString(), "x");
  EXPECT_TRUE(Eval(env.jsctx(), "5").GetProperties(0).empty());

  Value proto = Eval(env.jsctx(), "({tag: 'p'})");
  EXPECT_TRUE(o.SetPrototype(proto));
  // tag is found only through the new prototype, which shows that SetPrototype took effect.
  EXPECT_EQ(o.GetPrototype().GetProperty("tag").ToString(), "p");
}

TEST(Values, ArgListKeepsSixteenSlots) {
  Env env;
  JSValue argv[20];
  for (int i = 0; i < 20; i++) argv[i] = JS_NewInt32(env.jsctx(), i);
  ArgList args(env.jsctx(), 20, argv);
  // Of 20 arguments only the first 16 are kept; reading past the end, even of an empty list, gives
  // undefined with no context.
  EXPECT_EQ(args.size(), 16);
  EXPECT_EQ(args[15].ToInt32(), 15);
  EXPECT_TRUE(args[16].IsUndefined());
  ArgList none(env.jsctx(), 0, nullptr);
  EXPECT_TRUE(none[0].IsUndefined());
  EXPECT_EQ(none[0].context(), nullptr);
}

TEST(Modules, ExportFirstValueWins) {
  Env env;
  Module* m = env.ctx->NewModule("dup");
  ASSERT_NE(m, nullptr);
  // def is taken now because, after the first import, GetModule no longer finds the module.
  JSModuleDef* def = m->def();
  EXPECT_TRUE(m->Export("a", JS_NewInt32(env.jsctx(), 1)));
  // A second export under the same name returns false and keeps the first value, so the import
  // sees 1.
  EXPECT_FALSE(m->Export("a", Value(env.jsctx(), JS_NewInt32(env.jsctx(), 2))));
  EXPECT_EQ(env.Run("import {a} from 'dup'; r = a"), "1");
  // The module was handed to the engine at its first import.
  EXPECT_EQ(env.ctx->GetModule(def), nullptr);
}

TEST(Modules, UnimportedModuleIsReleasedWithItsContext) {
  Env env;
  ASSERT_EQ(env.Run("import {Base} from 't'; globalThis.b = new Base(); r = 1"), "1");
  Module* m = env.ctx->NewModule("never");
  Value global(env.jsctx(), JS_GetGlobalObject(env.jsctx()));
  // The export becomes the object's last reference once the global property and the global handle
  // are dropped.
  m->Export("obj", global.GetProperty("b"));
  JS_SetPropertyStr(env.jsctx(), global.get(), "b", JS_UNDEFINED);
  global = undefined_value;
  bt::g_destroyed = 0;
  env.Gc();
  EXPECT_EQ(bt::g_destroyed, 0);  // the module still records it
  // Only destroying the context frees the never-imported module, and the object with it.
  env.ctx.reset();
  EXPECT_EQ(bt::g_destroyed, 1);
}

TEST(Modules, ImportMetaOfANativeModule) {
  Env env;
  Module* m = env.ctx->NewModule("meta");
  Value meta = m->GetImportMeta();
  EXPECT_TRUE(meta.IsObject());
}

TEST(Contexts, CallOnNonFunctionWritesNothing) {
  Env env;
  Value notFn = Eval(env.jsctx(), "({})");
  // Neither a plain object nor undefined can be called; both give an exception and write nothing,
  // unlike the throwing function below.
  Value r = env.ctx->Call(undefined_value, notFn, 0, nullptr);
  EXPECT_TRUE(r.IsException());
  EXPECT_EQ(bt::g_out, "");
  Value r2 = env.ctx->Call(undefined_value, undefined_value, 0, nullptr);
  EXPECT_TRUE(r2.IsException());
}

TEST(Contexts, CallPassesThisAndArguments) {
  Env env;
  Value fn = Eval(env.jsctx(), "(function(a, b) { return this.k + a + b; })");
  Value self = Eval(env.jsctx(), "({k: 100})");
  Value args[2] = {Value(env.jsctx(), JS_NewInt32(env.jsctx(), 2)), Value(env.jsctx(), JS_NewInt32(env.jsctx(), 3))};
  // this.k + a + b = 100 + 2 + 3 = 105.
  EXPECT_EQ(env.ctx->Call(self, fn, 2, args).ToInt32(), 105);

  Value thrower = Eval(env.jsctx(), "(function() { throw 'bad'; })");
  EXPECT_TRUE(env.ctx->Call(self, thrower, 0, nullptr).IsException());
  // A throw inside the callee is written out as its text.
  EXPECT_EQ(bt::g_out, "bad");
}

TEST(Contexts, DumpErrorTexts) {
  Env env;
  struct {
    const char* src;
    std::string want;
    bool prefixOnly;
  } cases[] = {
      {"throw 42", "42", false},
      {"throw 'plain'", "plain", false},
      {"{ const e = new TypeError('m'); e.stack = undefined; throw e; }", "TypeError: m", false},
      {"throw new RangeError('deep')", "RangeError: deep    at ", true},
  };
  // prefixOnly compares only the start, since a stack trace follows the message; with stack
  // cleared, the message line stands alone.
  for (auto& c : cases) {
    bt::g_out.clear();
    Value r = Eval(env.jsctx(), c.src);
    ASSERT_TRUE(r.IsException()) << c.src;
    env.ctx->DumpError();
    if (c.prefixOnly)
      EXPECT_EQ(bt::g_out.substr(0, c.want.size()), c.want) << c.src;
    else
      EXPECT_EQ(bt::g_out, c.want) << c.src;
  }
}

TEST(Contexts, RejectionTrackerWritesOnlyUnhandledOnce) {
  Env env;
  env.Run("Promise.reject(new Error('lost')); r = 1");
  EXPECT_EQ(bt::g_out.substr(0, 11), "Error: lost");
  // Searching again from position 1 finds no second copy, so the unhandled rejection is written
  // once.
  EXPECT_EQ(bt::g_out.find("Error: lost", 1), std::string::npos);

  bt::g_out.clear();
  env.Run("let rej; const p = new Promise((_, j) => { rej = j; }); p.catch(() => {}); rej(1); r = 1");
  EXPECT_EQ(bt::g_out, "");
}

TEST(Contexts, ExecuteJobsRunsPendingReactions) {
  Env env;
  env.Run("globalThis.n = 0; Promise.resolve().then(() => n++).then(() => n++); r = 1");
  // Both chained reactions have run by the time the next Run returns, giving 2.
  EXPECT_EQ(env.Run("r = n"), "2");
}

TEST(Contexts, ClassParentTableKeepsTheFirstEntry) {
  Env env;
  env.ctx->AddClassId(500, 400);
  // The second entry for 500 is ignored, so 400 stays its parent.
  env.ctx->AddClassId(500, 401);
  env.ctx->AddClassId(501, 0);
  EXPECT_EQ(env.ctx->GetParentClassId(500), 400u);
  EXPECT_EQ(env.ctx->GetParentClassId(501), 0u);
  EXPECT_TRUE(env.ctx->IsClassOrDescendant(500, 400));
  EXPECT_FALSE(env.ctx->IsClassOrDescendant(400, 500));
  env.ctx->AddClassId(400, 500);  // a cycle must not hang the walk
  // With 400 and 500 each the other's parent, the walk for an absent 999 still ends, with false.
  EXPECT_FALSE(env.ctx->IsClassOrDescendant(500, 999));
}

TEST(Contexts, ForeignContextLeavesTheEngineContextAlive) {
  Env env;
  {
    Context foreign(env.jsctx());
    EXPECT_TRUE(foreign.foreign());
    EXPECT_EQ(Context::From(env.jsctx()), &foreign);
  }
  // The wrapper cleared its opaque pointer only because it still referred to it.
  EXPECT_EQ(Context::From(env.jsctx()), nullptr);
  // Restores the fixture's Context as the opaque pointer so that Env can run scripts again.
  JS_SetContextOpaque(env.jsctx(), env.ctx.get());
  EXPECT_EQ(env.Run("r = 1 + 1"), "2");
}

TEST(Contexts, LoadByteCode) {
  Env env;
  const char* src = "globalThis.loaded = 'yes';";
  JSValue fn = JS_Eval(env.jsctx(), src, std::strlen(src), "bc", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_FALSE(JS_IsException(fn));
  size_t len = 0;
  // The compile-only module is serialized to byte code in an engine-allocated buffer, which is
  // freed below with js_free.
  uint8_t* buf = JS_WriteObject(env.jsctx(), &len, fn, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(env.jsctx(), fn);
  ASSERT_NE(buf, nullptr);
  // Loading also runs the module, so the global it sets is visible to the next script.
  EXPECT_TRUE(env.ctx->LoadByteCode(buf, len));
  EXPECT_EQ(env.Run("r = globalThis.loaded"), "yes");

  // Truncated or garbage byte code is refused without ending anything.
  EXPECT_FALSE(env.ctx->LoadByteCode(buf, len / 2));
  const unsigned char junk[] = {0xff, 0x01, 0x02, 0x03};
  EXPECT_FALSE(env.ctx->LoadByteCode(junk, sizeof junk));
  js_free(env.jsctx(), buf);

  const char* bad = "throw new Error('at load');";
  fn = JS_Eval(env.jsctx(), bad, std::strlen(bad), "bc2", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  buf = JS_WriteObject(env.jsctx(), &len, fn, JS_WRITE_OBJ_BYTECODE);
  JS_FreeValue(env.jsctx(), fn);
  bt::g_out.clear();
  // Byte code that reads fine but throws while running is refused too, and its error text opens
  // the output, as rfind from 0 requires.
  EXPECT_FALSE(env.ctx->LoadByteCode(buf, len));
  EXPECT_EQ(bt::g_out.rfind("Error: at load", 0), 0u) << bt::g_out;
  js_free(env.jsctx(), buf);
}

TEST(Contexts, NewUint8ArrayBufferCopiesBytes) {
  Env env;
  const unsigned char bytes[] = {1, 2, 250};
  Value a = env.ctx->NewUint8ArrayBuffer(bytes, sizeof bytes);
  ASSERT_TRUE(a.IsObject());
  Value global(env.jsctx(), JS_GetGlobalObject(env.jsctx()));
  global.SetProperty("u8", a);
  EXPECT_EQ(env.Run("r = (u8 instanceof Uint8Array) + ':' + Array.from(u8).join(',')"), "true:1,2,250");
}

TEST(Contexts, ThrowOutOfMemoryRaises) {
  Env env;
  Value r = env.ctx->ThrowOutOfMemory();
  EXPECT_TRUE(r.IsException());
  Value e(env.jsctx(), JS_GetException(env.jsctx()));
  // The exception left pending is an error whose text mentions out of memory.
  EXPECT_NE(JsValueToText(env.jsctx(), e.get()).find("out of memory"), std::string::npos);
}

}  // namespace
