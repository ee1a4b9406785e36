/*
 * Builds the native side of the binding tests. Shared counters are bumped by the classes' methods
 * and by the printer, framework-owned singletons are handed out as non-owning objects, and
 * hand-written natives read their arguments straight from an ArgList. RegisterAll binds POINT,
 * Base, Child, Multi, Other and Holder into module "t" with their methods, properties and
 * constructors. Env creates the context, registers that module, defines a global `r` and resets
 * the counters. Run then evaluates a script as a module and reads back what it left in `r`.
 */
#include "binding_fixture.h"

#include "quickjs-libc.h"

namespace bt {

using namespace qjsbind;

int g_destroyed = 0;
int g_calls = 0;
std::string g_out;

namespace {
Base g_shared;  // a framework-owned object: scripts only get non-owning wrappers of it
Unregistered g_unreg;
int Twice(int x) { return 2 * x; }

// Appends exactly `length` bytes rather than reading up to a terminator.
void CapturePrinter(const char* text, int length) { g_out.append(text, static_cast<size_t>(length)); }

// Bound like a method: Base* is the receiver, and the result is the number of script arguments, so
// p.CountArgs(1, 2, 3) gives 3.
int CountArgs(Base*, ArgList& args) { return static_cast<int>(args.size()); }
Value SelfName(Base*, Context* c, ArgList& args) {
  return Value(c->context(), JS_NewString(c->context(), args[0].ToString().c_str()));
}
// Hand-written: converts through WeakValue, so a throwing valueOf must still reach the script.
int SumHand(Base*, ArgList& args) {
  g_calls++;
  return args[0].ToInt32() + args[1].ToInt32();
}
// The two conversions must give separate buffers, so a != b fails if the second wide string reused
// the first one's storage; only the arguments "p" and "q" give 1.
int WideHand(Base*, ArgList& args) {
  const wchar_t* a = args[0];
  const wchar_t* b = args[1];
  return a && b && a != b && std::wcscmp(a, L"p") == 0 && std::wcscmp(b, L"q") == 0;
}
int Mul(int a, int b) { return a * b; }
// args[0] is converted first, so a failed conversion (recorded as failed in the current CallScope)
// makes construction return nullptr. Otherwise new Base(8) gets value 8, and new Base() gets 5.
Base* MakeBase(ArgList& args) {
  CallScope* sc = CallScope::Current();
  int v = args[0].ToInt32();
  if (sc && sc->failed) return nullptr;
  return new Base(args.size() > 0 ? v : 5);
}
}  // namespace

Base* Base::Shared() { return &g_shared; }
Unregistered* Base::GetUnregistered() { return &g_unreg; }
Base::Callback Base::GetCb() { return &Twice; }

// Gives -1 while cb carries no context, as when it was never set. Otherwise it calls cb with the
// holder's own script object as `this` and no arguments, giving -2 if the call threw and the
// result as an int32 if it did not.
int Holder::Fire() {
  Context* c = Context::From(cb.context());
  if (!c) return -1;
  Value r = c->Call(*GetJsThis(), cb, 0, nullptr);
  return r.IsException() ? -2 : r.ToInt32();
}

void RegisterAll(Module* m) {
  {
    JsClass<POINT> k(m, "POINT");
    k.NewClass();
    k.AddGetSet("x", &POINT::x).AddGetSet("y", &POINT::y);
    m->Export("POINTproto", k.prototype());  // structures have no constructor; tests compare prototypes
  }
  {
    JsClass<Base> k(m, "Base");
    // Base has no parent class; Child and Multi pass Base's id, so Base's methods and properties
    // reach them through the prototype chain.
    k.NewClass(0);
    k.AddFunc("Who", &Base::Who)
        .AddFunc("Add", &Base::Add)
        .AddFunc("Id", &Base::Id)
        .AddFunc("D", &Base::D)
        .AddFunc("U", &Base::U)
        .AddFunc("C", &Base::C)
        .AddFunc("W", &Base::W)
        .AddFunc("Flag", &Base::Flag)
        .AddFunc("Len", &Base::Len)
        .AddFunc("WLen", &Base::WLen)
        .AddFunc("Echo", &Base::Echo)
        .AddFunc("NullW", &Base::NullW)
        .AddFunc("NullA", &Base::NullA)
        .AddFunc("Distinct", &Base::Distinct)
        .AddFunc("Big", &Base::Big)
        .AddFunc("Handle", &Base::Handle)
        .AddFunc("CheckHandle", &Base::CheckHandle)
        .AddFunc("Null", &Base::Null)
        .AddFunc("Shared", &Base::Shared)
        .AddFunc("GetUnregistered", &Base::GetUnregistered)
        .AddFunc("NullVoid", &Base::NullVoid)
        .AddFunc("TakeBase", &Base::TakeBase)
        .AddFunc("TakeUnreg", &Base::TakeUnreg)
        .AddFunc("GetPoint", &Base::GetPoint)
        .AddFunc("PtX", &Base::PtX)
        .AddFunc("PtPtr", &Base::PtPtr)
        .AddFunc("GetPt", &Base::GetPt)
        .AddFunc("Throw", &Base::Throw)
        .AddFunc("GetCb", &Base::GetCb)
        .AddFunc("RunCb", &Base::RunCb)
        .AddFunc("CountArgs", &CountArgs)
        .AddFunc("SelfName", &SelfName)
        .AddFunc("SumHand", &SumHand)
        .AddFunc("WideHand", &WideHand)
        .AddGetSet("value", &Base::value)
        .AddGet("ro", &Base::ro)
        .AddSet("wo", &Base::wo)
        .AddGetSet("pt", &Base::pt)
        .AddCtor<&MakeBase>();
  }
  {
    JsClass<Child> k(m, "Child");
    k.NewClass(JsClass<Base>::Id());
    k.AddCtor<&constructor<Child>>();
  }
  {
    JsClass<Multi> k(m, "Multi");
    k.NewClass(JsClass<Base>::Id());
    // Members of Second are bound on Multi, whose Second part is not at the object's start.
    k.AddFunc("Plus", &Second::Plus).AddGet("extra", &Second::extra).AddCtor<&constructor<Multi>>();
  }
  {
    JsClass<Other> k(m, "Other");
    k.NewClass();
    k.AddFunc("Ping", &Other::Ping).AddCtor<&constructor<Other>>();
  }
  {
    JsClass<Holder> k(m, "Holder");
    // The mark hook reports cb to the collector, so a holder reachable only through its own
    // callback can still be collected.
    k.NewClass<&Holder::Mark>();
    k.AddGetSet("cb", &Holder::cb).AddFunc("Fire", &Holder::Fire).AddCtor<&constructor<Holder>>(1);
  }
  ExportFunc(m, "Mul", &Mul);
}

Env::Env() {
  js_std_init_handlers(rt.get());
  // Promise rejections are tracked from the start, before the context exists.
  JS_SetHostPromiseRejectionTracker(rt.get(), &Runtime::PromiseRejectionTracker, nullptr);
  ctx.reset(new Context(&rt));
  ctx->SetPrinter(&CapturePrinter);
  RegisterAll(ctx->NewModule("t"));
  // Scripts are strict modules: give them an `r` to assign their result to.
  JSValue global = JS_GetGlobalObject(jsctx());
  JS_SetPropertyStr(jsctx(), global, "r", JS_UNDEFINED);
  JS_FreeValue(jsctx(), global);
  g_out.clear();
  g_calls = 0;
}

Env::~Env() {
  // The context is destroyed before the std handlers of its runtime are freed.
  ctx.reset();
  js_std_free_handlers(rt.get());
}

std::string Env::Run(const std::string& src) {
  JSContext* c = jsctx();
  JSValue r = JS_Eval(c, src.c_str(), src.size(), "<test>", JS_EVAL_TYPE_MODULE);
  if (JS_IsException(r)) {
    JSValue e = JS_GetException(c);
    std::string text = "EXC:" + JsValueToText(c, e);
    JS_FreeValue(c, e);
    return text;
  }
  // Pending jobs run before `r` is read, so promise continuations can still set it. Resetting `r`
  // afterwards keeps one Run's result from showing up in the next.
  JS_FreeValue(c, r);
  ctx->ExecuteJobs();
  Value global(c, JS_GetGlobalObject(c));
  Value v = global.GetProperty("r");
  std::string out;
  AppendJsText(out, c, v.get());
  JS_SetPropertyStr(c, global.get(), "r", JS_UNDEFINED);
  return out;
}

}  // namespace bt
