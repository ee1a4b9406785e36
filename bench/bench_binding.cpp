// Cost of a bound method call (a member row with int/double/text arguments and an int result) against a
// hand-written engine C function doing the same work, and the heap allocations per call.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "qjsbind.h"
#include "quickjs-libc.h"

// Counts every call of the global operator new in the process. Time reads it before and after a
// run, and only the difference between those totals is used.
static std::atomic<long> g_news{0};

// Replaces the global allocation function so that each C++ heap allocation is counted, including
// any the binding makes per call. A zero-size request asks malloc for one byte, and a failed
// allocation throws as the standard operator does.
void* operator new(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Every block from the counting new comes from malloc, so both delete forms free with std::free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// The shared work. For example, add(3, 2.5, "x") truncates 2.5 to 2 and adds the text length 1,
// giving 6; a null text adds nothing.
struct Calc {
  int add(int a, double b, const char* s) {
    return a + static_cast<int>(b) + (s ? static_cast<int>(std::strlen(s)) : 0);
  }
};

// The hand-written twin of the bound row. It finds the proxy behind `this` by Calc's class id,
// converts the arguments with the engine's converters and frees the C string before answering. A
// foreign receiver or fewer than three arguments throws a TypeError.
JSValue RawAdd(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  auto* h = static_cast<qjsbind::JsProxy<Calc>*>(JS_GetOpaque(this_val, qjsbind::JsClass<Calc>::Id()));
  if (!h || argc < 3) return JS_ThrowTypeError(ctx, "bad call");
  int32_t a;
  double b;
  if (JS_ToInt32(ctx, &a, argv[0]) < 0 || JS_ToFloat64(ctx, &b, argv[1]) < 0) return JS_EXCEPTION;
  const char* s = JS_ToCString(ctx, argv[2]);
  if (!s) return JS_EXCEPTION;
  int r = h->ptr->add(a, b, s);
  JS_FreeCString(ctx, s);
  return JS_NewInt32(ctx, r);
}

// Construction hook for `new Calc()`; any arguments are ignored.
Calc* MakeCalc(qjsbind::ArgList&) { return new Calc(); }

// Runs `fn(n)` from script and returns seconds; the loop lives in script so both variants pay the
// same interpreter cost around the call.
double Time(JSContext* ctx, const char* fnName, int n, long* news) {
  std::string src = std::string("globalThis.") + fnName + "(" + std::to_string(n) + ")";
  // The count spans the whole eval, so it covers compiling `src` as well as the n calls.
  long before = g_news.load();
  auto t0 = std::chrono::steady_clock::now();
  JSValue r = JS_Eval(ctx, src.c_str(), src.size(), "<bench>", 0);
  auto t1 = std::chrono::steady_clock::now();
  *news = g_news.load() - before;
  // A failed run prints the error and ends the process, so no timing comes from it.
  if (JS_IsException(r)) {
    qjsbind::Context::From(ctx)->DumpError();
    std::exit(1);
  }
  JS_FreeValue(ctx, r);
  return std::chrono::duration<double>(t1 - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 2000000;
  qjsbind::Runtime rt;
  js_std_init_handlers(rt.get());
  {
    qjsbind::Context ctx(&rt);
    qjsbind::Module* m = ctx.NewModule("bench");
    {
      // Both variants sit on the one prototype: "add" through the binding's member row, and
      // "rawAdd" as a plain engine function of length 3.
      qjsbind::JsClass<Calc> k(m, "Calc");
      k.NewClass();
      k.AddFunc("add", &Calc::add);
      JS_DefinePropertyValueStr(ctx.context(), k.prototype().get(), "rawAdd",
                                JS_NewCFunction(ctx.context(), &RawAdd, "rawAdd", 3), 0);
      k.AddCtor<&MakeCalc>();
    }
    // The two loops differ only in the method name, so the gap between their times is the gap
    // between the call paths.
    const char* setup =
        "import {Calc} from 'bench';\n"
        "const c = new Calc();\n"
        "globalThis.bound = (n) => { let s = 0; for (let i = 0; i < n; i++) s += c.add(i, 2.5, 'x'); return s; };\n"
        "globalThis.raw = (n) => { let s = 0; for (let i = 0; i < n; i++) s += c.rawAdd(i, 2.5, 'x'); return s; };\n";
    JSValue r = JS_Eval(ctx.context(), setup, std::strlen(setup), "<setup>", JS_EVAL_TYPE_MODULE);
    if (JS_IsException(r)) {
      ctx.DumpError();
      return 1;
    }
    JS_FreeValue(ctx.context(), r);

    long news = 0;
    // Warm-up at a tenth of n; its times and counts are discarded.
    Time(ctx.context(), "bound", n / 10, &news);  // warm up both paths
    Time(ctx.context(), "raw", n / 10, &news);
    double best[2] = {1e9, 1e9};
    long boundNews = 0;
    // Five alternating rounds keep each variant's shortest time, plus the allocation count of the
    // last bound run. For example, n = 2,000,000 with a best of 0.5 s prints 4,000,000 calls/s.
    for (int round = 0; round < 5; round++) {
      double t = Time(ctx.context(), "bound", n, &news);
      if (t < best[0]) best[0] = t;
      boundNews = news;
      t = Time(ctx.context(), "raw", n, &news);
      if (t < best[1]) best[1] = t;
    }
    std::printf("calls per run           %d\n", n);
    std::printf("bound (member row)      %.0f calls/s\n", n / best[0]);
    std::printf("raw engine C function   %.0f calls/s\n", n / best[1]);
    std::printf("ratio bound/raw time    %.3f (target <= 1.25)\n", best[0] / best[1]);
    std::printf("operator new per call   %.6f (%ld in the last bound run)\n", double(boundNews) / n, boundNews);
  }
  js_std_free_handlers(rt.get());
  return 0;
}
