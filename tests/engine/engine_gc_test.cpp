// The collector and closures over the locals of suspended generator and async frames: a closure
// kept elsewhere keeps its frame alive, whatever cycle the frame is part of.
#include <string>

#include "engine_fixture.h"

using enginetest::Engine;
using enginetest::TakeError;

namespace {

// Runs the pending jobs; false with the error text on the first one that throws.
::testing::AssertionResult DrainJobs(JSRuntime* rt) {
  JSContext* jobCtx = nullptr;
  int rc;
  while ((rc = JS_ExecutePendingJob(rt, &jobCtx)) > 0) {
  }
  if (rc < 0) return ::testing::AssertionFailure() << TakeError(jobCtx);
  return ::testing::AssertionSuccess();
}

}  // namespace

// Each setup leaves closures in `held` over a frame that only a cycle (frame -> local -> ... ->
// frame) and those closures reach; after a collection the closures must still read their locals,
// and the frames still resume. The engine is torn down afterwards with everything still held.
TEST(EngineGc, ClosuresKeepTheSuspendedFrameOfTheirFunctionAlive) {
  struct Case {
    const char* name;
    const char* setup;  // sloppy global script
    const char* check;  // expression read after the collection
    const char* want;
  };
  const Case cases[] = {
      {"async function awaiting a promise only its frame reaches",
       "var held = []; var log = [];"
       "(async () => { const box = { tag: 'async' };"
       "  box.wait = new Promise((r) => { box.resolve = r; });"
       "  held.push(() => box.tag, () => box.resolve('resumed'));"
       "  log.push(await box.wait); })();",
       "held[0]() + ',' + (held[1](), 'called')", "async,called"},
      {"async function left suspended for good, with a direct eval closure",
       "var held = [];"
       "(async function () { const s = { tag: 'eval' }; s.p = new Promise(() => {});"
       "  eval('held.push(() => s.tag)'); await s.p; })();",
       "held[0]()", "eval"},
      {"generator suspended at a yield",
       "var held = [];"
       "function* g(box) { const x = box; held.push(() => x.tag); yield 1; yield 2; }"
       "(() => { const box = { tag: 'generator' }; const it = g(box); box.it = it; it.next(); })();",
       "held[0]()", "generator"},
      {"async generator suspended at a yield",
       "var held = [];"
       "async function* g(box) { const x = box; held.push(() => x.tag); yield 1; yield 2; }"
       "(() => { const box = { tag: 'async generator' }; const it = g(box); box.it = it; it.next(); })();",
       "held[0]()", "async generator"},
      {"mapped arguments made before the first yield",
       "var held = [];"
       "function* g(a) { var args = arguments; held.push(() => args[0].tag); a = a.next; yield; }"
       "(() => { const box = { tag: 'arguments', next: { tag: 'assigned' } }; const it = g(box);"
       "  box.it = it; it.next(); })();",
       "held[0]()", "assigned"},
      {"per-iteration bindings of an async loop, closed while it runs",
       "var held = [];"
       "(async () => { const p = new Promise(() => {}); p.self = p;"
       "  for (let i = 0; i < 3; i++) { const b = { i }; held.push(() => b.i * 10 + i); await null; }"
       "  await p; })();",
       "held.map((f) => f()).join()", "0,11,22"},
      {"generator closed by return() while a closure is held",
       "var held = [];"
       "function* g() { const o = { k: 'returned' }; held.push(() => o.k); yield; yield; }"
       "(() => { const it = g(); it.next(); it.return(0); })();",
       "held[0]()", "returned"},
      {"async function that finished while a closure is held",
       "var held = [];"
       "(async () => { let v = { k: 'first' }; held.push(() => v.k); await null; v = { k: 'last' }; })();",
       "held[0]()", "last"},
      {"nothing held: frame, closure and locals are all garbage",
       "var held = [];"
       "(async () => { const o = {}; o.f = () => o; o.p = new Promise(() => {}); await o.p; })();"
       "function* g() { const o = {}; o.f = () => o; yield o; }"
       "(() => { const it = g(); it.next().value.it = it; })();",
       "held.length", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    JSValue v = e.Eval(c.setup);
    ASSERT_FALSE(JS_IsException(v)) << TakeError(e.ctx);
    JS_FreeValue(e.ctx, v);
    ASSERT_TRUE(DrainJobs(e.rt));
    JS_RunGC(e.rt);
    EXPECT_EQ(e.EvalString(c.check), c.want);
    EXPECT_TRUE(DrainJobs(e.rt));
    JS_RunGC(e.rt);
  }
}

// The frame resumes normally after the collection and finishes with the values its closures set.
TEST(EngineGc, ResumedFrameSeesWhatItsClosuresWrote) {
  Engine e;
  JSValue v = e.Eval(
      "var held = []; var out = [];"
      "(async () => { for (let i = 0; i < 3; i++) {"
      "  const box = { items: [] }; box.wait = new Promise((r) => { box.resolve = r; });"
      "  held.push((x) => { box.items.push(x + i); box.resolve(box.items.join()); });"
      "  out.push(await box.wait); } out.push('end'); })();");
  ASSERT_FALSE(JS_IsException(v)) << TakeError(e.ctx);
  JS_FreeValue(e.ctx, v);
  for (int step = 0; step < 3; step++) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(DrainJobs(e.rt));
    JS_RunGC(e.rt);
    v = e.Eval("held[held.length - 1]('v')");
    ASSERT_FALSE(JS_IsException(v)) << TakeError(e.ctx);
    JS_FreeValue(e.ctx, v);
  }
  ASSERT_TRUE(DrainJobs(e.rt));
  EXPECT_EQ(e.EvalString("out.join(';')"), "v0;v1;v2;end");
}
