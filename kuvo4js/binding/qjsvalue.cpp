/*
 * Implements value handles, a counted allocator for engine runtimes, contexts and native ES
 * modules. A Value owns one reference when its context is set and gives it back on reassignment or
 * destruction, while several WeakValue helpers clear the engine exception they cause and return a
 * default. Runtimes made by the default constructor allocate through RuntimeMalloc and its
 * partners, which keep the engine's byte count and stop freeing once ProcessEnds is called. A
 * Context ties itself to its engine context through the opaque pointer, owns each Module until the
 * engine initializes it through OnInit, and tears its tables down in a fixed order.
 */
#include "qjsvalue.h"

#include <malloc.h>
#include <marplo.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "qjsevents.h"
#include "qjskinds.h"
#include "qjsobjects.h"
#include "qjsproto.h"
#include "quickjs-libc.h"

namespace qjsbind {

namespace {
// A name's atom is its index in the engine's atom table; only names that read as array indexes
// are tagged above this, and those are kept in a list.
constexpr JSAtom kClaimBitsBelow = 1u << 24;
// The engine's limit on class ids.
constexpr unsigned kMaxClassId = 0xFFFF;
}  // namespace

// Constants carry a null context, so copying or destroying them never touches the engine.
const Value undefined_value(nullptr, JS_UNDEFINED);
const Value null_value(nullptr, JS_NULL);
const Value true_value(nullptr, JS_TRUE);
const Value false_value(nullptr, JS_FALSE);
const Value exception_value(nullptr, JS_EXCEPTION);
const Value uninit_value(nullptr, JS_UNINITIALIZED);

// ---- Value ---------------------------------------------------------------------------------------

Value& Value::operator=(const Value& other) {
  // Takes the new reference before freeing the old one, so self-assignment, or two handles on one
  // object, never drops the count to zero in between.
  JSValue nv = other.ctx_ ? JS_DupValue(other.ctx_, other.v_) : other.v_;
  if (ctx_) JS_FreeValue(ctx_, v_);
  ctx_ = other.ctx_;
  v_ = nv;
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  // Without this guard a self-move would free the value and then keep it as if still owned.
  if (this != &other) {
    if (ctx_) JS_FreeValue(ctx_, v_);
    ctx_ = other.ctx_;
    v_ = other.v_;
    other.ctx_ = nullptr;
    other.v_ = JS_UNDEFINED;
  }
  return *this;
}

// ---- WeakValue -------------------------------------------------------------------------------------

Value WeakValue::GetProperty(const char* name) const {
  // A handle without a context (a constant or a moved-from Value) gives undefined; an engine
  // failure comes back as an exception value with the exception left pending.
  if (!ctx_) return Value();
  return Value(ctx_, JS_GetPropertyStr(ctx_, v_, name));
}

Value WeakValue::GetProperty(unsigned index) const {
  if (!ctx_) return Value();
  return Value(ctx_, JS_GetPropertyUint32(ctx_, v_, index));
}

bool WeakValue::SetProperty(const char* name, const WeakValue& value) const {
  if (!ctx_ || !JS_IsObject(v_)) return false;
  // The engine consumes the value it is handed, so a new reference goes in and the caller keeps
  // its own; a negative result leaves the exception pending.
  return JS_SetPropertyStr(ctx_, v_, name, JS_DupValue(ctx_, value.get())) >= 0;
}

int WeakValue::length() const {
  if (!ctx_ || !JS_IsObject(v_)) return 0;
  // Non-objects, strings included, give 0 without asking the engine; objects report their
  // script-visible length.
  Value len = GetProperty("length");
  return len.ToInt32();
}

uint8_t* WeakValue::ToBuffer(size_t* size) const {
  uint8_t* data = nullptr;
  size_t n = 0;
  // On failure `*size` is left as it was.
  if (!BufferBytes(ctx_, v_, &data, &n)) return nullptr;
  *size = n;
  return data;
}

std::map<std::string, Value> WeakValue::GetProperties(int flags) const {
  std::map<std::string, Value> out;
  if (!ctx_ || !JS_IsObject(v_)) return out;
  JSPropertyEnum* tab = nullptr;
  uint32_t count = 0;
  // A failed listing is cleared, so the caller just sees an empty map.
  if (JS_GetOwnPropertyNames(ctx_, &tab, &count, v_, flags) < 0) {
    JS_FreeValue(ctx_, JS_GetException(ctx_));
    return out;
  }
  for (uint32_t i = 0; i < count; i++) {
    const char* name = JS_AtomToCString(ctx_, tab[i].atom);
    JSValue val = JS_GetProperty(ctx_, v_, tab[i].atom);
    // The map owns each value; when a name cannot become text its value is freed here instead.
    if (name) {
      out[name] = Value(ctx_, val);
      JS_FreeCString(ctx_, name);
    } else {
      JS_FreeValue(ctx_, val);
    }
    // A getter that threw leaves an exception value under its name; its pending exception is
    // cleared so the next property starts clean.
    if (JS_IsException(val)) JS_FreeValue(ctx_, JS_GetException(ctx_));
  }
  // The atoms and the table belong to this caller, so both are released once the loop is done.
  for (uint32_t i = 0; i < count; i++) JS_FreeAtom(ctx_, tab[i].atom);
  js_free(ctx_, tab);
  return out;
}

bool WeakValue::SetPrototype(const Value& proto) const {
  if (!ctx_) return false;
  // Only a positive result counts as success; a negative one means the engine threw, and that
  // exception is cleared.
  int r = JS_SetPrototype(ctx_, v_, proto.get());
  if (r < 0) JS_FreeValue(ctx_, JS_GetException(ctx_));
  return r > 0;
}

Value WeakValue::GetPrototype() const {
  if (!ctx_) return Value();
  JSValue p = JS_GetPrototype(ctx_, v_);
  // On failure the exception marker itself is returned, with nothing left pending.
  if (JS_IsException(p)) JS_FreeValue(ctx_, JS_GetException(ctx_));
  return Value(ctx_, p);
}

// ---- Runtime ---------------------------------------------------------------------------------------

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kFreesAtExit = true;
#else
const bool kFreesAtExit = false;
#endif
std::atomic<bool> g_processEnds{false};

// The engine's own accounting (its size limit and the collection pacing read it), with the engine's
// allowance per block.
const size_t kBlockOverhead = 8;

void* RuntimeMalloc(JSMallocState* s, size_t size) {
  // The limit is checked against the requested size, but the count below adds the usable size plus
  // overhead; example: limit 1000, counted 990, request 8 gives 998 and passes, and if the block's
  // usable size is 24 the count ends at 1022.
  if (s->malloc_size + size > s->malloc_limit) return nullptr;
  void* p = malloc(size);
  if (!p) return nullptr;
  s->malloc_count++;
  s->malloc_size += malloc_usable_size(p) + kBlockOverhead;
  return p;
}

void RuntimeFree(JSMallocState* s, void* p) {
  if (!p) return;
  // The block count still drops at process end; only the size and the free are skipped.
  s->malloc_count--;
  // At the end the counted size stays where it was: the teardown allocates next to nothing, so
  // it can only pace a collection as if nothing had been freed.
  if (!kFreesAtExit && g_processEnds.load(std::memory_order_relaxed)) return;
  s->malloc_size -= malloc_usable_size(p) + kBlockOverhead;
  free(p);
}

void* RuntimeRealloc(JSMallocState* s, void* p, size_t size) {
  // A null block means allocate and a zero size means free, each through the counted paths above,
  // so the totals stay balanced.
  if (!p) return size == 0 ? nullptr : RuntimeMalloc(s, size);
  if (size == 0) {
    RuntimeFree(s, p);
    return nullptr;
  }
  // Read before realloc, since `p` is not valid afterwards.
  size_t oldSize = malloc_usable_size(p);
  if (s->malloc_size + size - oldSize > s->malloc_limit) return nullptr;
  void* q = realloc(p, size);
  if (!q) return nullptr;
  // No overhead is added again because the block count is unchanged; example: usable 40 shrinking
  // to 24 wraps the difference in unsigned arithmetic and lowers the count by 16.
  s->malloc_size += malloc_usable_size(q) - oldSize;
  return q;
}

// Handed to runtimes made by the default constructor; a runtime wrapped from an existing JSRuntime
// keeps the allocator it was made with.
const JSMallocFunctions kRuntimeMemory = {&RuntimeMalloc, &RuntimeFree, &RuntimeRealloc,
                                          reinterpret_cast<size_t (*)(const void*)>(&malloc_usable_size)};

}  // namespace

Runtime::Runtime() : rt_(JS_NewRuntime2(&kRuntimeMemory, nullptr)), owned_(true) {}

void Runtime::ProcessEnds() { g_processEnds.store(true, std::memory_order_relaxed); }

Runtime::Runtime(JSRuntime* rt, bool owned) : rt_(rt), owned_(owned) {}
Runtime::~Runtime() {
  if (owned_ && rt_) JS_FreeRuntime(rt_);
}

// Only unhandled rejections are reported; without a printer nothing is written, unlike Print,
// which falls back to standard output.
void Runtime::PromiseRejectionTracker(JSContext* ctx, JSValueConst, JSValueConst reason, int handled, void*) {
  if (handled) return;
  Context* c = Context::From(ctx);
  if (!c || !c->printer()) return;
  std::string text = JsValueToText(ctx, reason);
  c->printer()(text.c_str(), static_cast<int>(text.size()));
}

// ---- Context ---------------------------------------------------------------------------------------

JSContext* InitJsContext(JSRuntime* runtime) {
  // Each context made here gets the std and os modules, the big-float and big-decimal intrinsics
  // and the std helpers; a negative count passes no script arguments.
  JSContext* ctx = JS_NewContext(runtime);
  if (!ctx) return nullptr;
  js_init_module_std(ctx, "std");
  js_init_module_os(ctx, "os");
  JS_AddIntrinsicBigFloat(ctx);
  JS_AddIntrinsicBigDecimal(ctx);
  js_std_add_helpers(ctx, -1, nullptr);
  return ctx;
}

// With no runtime the engine context stays null, and the methods that check it do nothing.
Context::Context(Runtime* runtime)
    : thread_(pthread_self()),
      ctx_(runtime && runtime->get() ? InitJsContext(runtime->get()) : nullptr),
      foreign_(false),
      objects_(new ObjectTable()) {
  // The opaque pointer is how From finds this object inside engine callbacks.
  if (ctx_) JS_SetContextOpaque(ctx_, this);
  // Set process-wide on every construction, so worker contexts made by the std module get the same
  // setup as this one.
  js_std_set_worker_new_context_func(InitJsContext);
}

// A foreign context is never freed here; the destructor only clears its opaque pointer.
Context::Context(JSContext* ctx)
    : thread_(pthread_self()), ctx_(ctx), foreign_(true), objects_(new ObjectTable()) {
  if (ctx_) JS_SetContextOpaque(ctx_, this);
}

Context::~Context() {
  EventDelivery::ContextEnds(this);
  // Wrappers still alive go dead and the binding's references go back while the framework
  // objects are all still there. What their ending sets off (windows destroyed with their
  // messages) calls no script: the context is going, and a handler could not end (a message loop
  // run from it would never be told to quit).
  {
    FinalizingScope ending;
    objects_->Clear();
  }
  {
    // Releasing a kept object may run its finalizer, which must find the table in a sound state.
    std::unordered_map<void*, Value> kept;
    kept.swap(kept_);
  }
  protoPlans_.reset();  // their constructors go back while the context is there
  // Modules whose OnInit never ran still hold their export values, released here while the engine
  // context still exists.
  modules_.clear();
  if (!foreign_) {
    if (ctx_) {
      // Cleared before freeing, so any callback during JS_FreeContext finds no Context.
      JS_SetContextOpaque(ctx_, nullptr);
      JS_FreeContext(ctx_);
    }
  } else if (ctx_ && JS_GetContextOpaque(ctx_) == this) {
    JS_SetContextOpaque(ctx_, nullptr);
  }
}

detail::ProtoPlans& Context::protoPlans() {
  if (!protoPlans_) protoPlans_.reset(new detail::ProtoPlans);
  return *protoPlans_;
}

void Context::KeepAlive(const Value& obj) {
  // Keyed by object address, so keeping one object twice keeps a single entry (emplace leaves the
  // first), and one LetGo releases it.
  if (JS_IsObject(obj.get())) kept_.emplace(JS_VALUE_GET_PTR(obj.get()), obj);
}

void Context::LetGo(const Value& obj) {
  if (!JS_IsObject(obj.get())) return;
  auto it = kept_.find(JS_VALUE_GET_PTR(obj.get()));
  if (it == kept_.end()) return;
  Value last = std::move(it->second);  // released after the entry is gone: a finalizer may re-enter
  kept_.erase(it);
}

Module* Context::NewModule(const char* name) {
  // Null without an engine context or when the engine would not make the module; otherwise the
  // context owns it until GetModule hands it out.
  if (!ctx_) return nullptr;
  std::unique_ptr<Module> m(new Module(ctx_, name));
  if (!m->def()) return nullptr;
  Module* raw = m.get();
  modules_[m->def()] = std::move(m);
  return raw;
}

// Ownership leaves the map, so each definition is handed out once and a second lookup gives null.
std::unique_ptr<Module> Context::GetModule(JSModuleDef* def) {
  auto it = modules_.find(def);
  if (it == modules_.end()) return nullptr;
  std::unique_ptr<Module> m = std::move(it->second);
  modules_.erase(it);
  return m;
}

namespace {
// Finalizers run on the thread that collects, whatever context their objects came from.
thread_local int t_finalizing = 0;
}  // namespace

FinalizingScope::FinalizingScope() { ++t_finalizing; }
FinalizingScope::~FinalizingScope() { --t_finalizing; }
bool FinalizingScope::Active() { return t_finalizing > 0; }

Value Context::Call(const WeakValue& thisObj, const Value& func, int argc, Value* argv) const {
  // Refused while a finalizer runs on this thread, or when `func` has no context or is not a
  // function; those cases return the exception marker with nothing pending.
  if (FinalizingScope::Active() || !func.context() || !JS_IsFunction(ctx_, func.get()))
    return Value(ctx_, JS_EXCEPTION);
  // Up to kMaxArgs arguments sit on the stack, more in a heap vector; they are only borrowed,
  // since JS_Call takes JSValueConst.
  JSValueConst stackArgs[ArgList::kMaxArgs];
  std::vector<JSValueConst> heapArgs;
  JSValueConst* args = stackArgs;
  if (argc > ArgList::kMaxArgs) {
    heapArgs.resize(argc);
    args = heapArgs.data();
  }
  for (int i = 0; i < argc; i++) args[i] = argv[i].get();
  // A negative count passes no arguments, as the copying loop above copied none.
  JSValue r = JS_Call(ctx_, func.get(), thisObj.get(), argc < 0 ? 0 : argc, args);
  if (JS_IsException(r)) {
    // An exception from the function is printed and cleared, so callers only see the exception
    // marker.
    DumpError();
    return Value(ctx_, JS_EXCEPTION);
  }
  return Value(ctx_, r);
}

void Context::Print(const char* text, int length) const {
  if (printer_) {
    printer_(text, length);
  } else {
    fwrite(text, 1, static_cast<size_t>(length), stdout);
    fflush(stdout);
  }
}

void Context::DumpError() const {
  if (!ctx_) return;
  // Taking the exception out of the engine leaves nothing pending afterwards.
  JSValue e = JS_GetException(ctx_);
  std::string text = JsValueToText(ctx_, e);
  JS_FreeValue(ctx_, e);
  Print(text.c_str(), static_cast<int>(text.size()));
}

void Context::ExecuteJobs() {
  if (!ctx_) return;
  JSRuntime* rt = JS_GetRuntime(ctx_);
  for (;;) {
    JSContext* jobCtx = nullptr;
    // Runs queued jobs until none remain; a job that throws stops the loop, so the rest wait for
    // the next call.
    int r = JS_ExecutePendingJob(rt, &jobCtx);
    if (r == 0) break;
    if (r < 0) {
      Context* c = Context::From(jobCtx);
      // The error goes through the job's own Context, or is just cleared when that engine context
      // has none.
      if (c)
        c->DumpError();
      else if (jobCtx)
        JS_FreeValue(jobCtx, JS_GetException(jobCtx));
      break;
    }
  }
}

bool Context::LoadByteCode(const unsigned char* data, size_t length) {
  if (!ctx_ || !data) return false;
  JSValue obj = JS_ReadObject(ctx_, data, length, JS_READ_OBJ_BYTECODE);
  if (JS_IsException(obj)) {
    // A read or resolve failure is dropped silently; only an error while evaluating is printed.
    JS_FreeValue(ctx_, JS_GetException(ctx_));
    return false;
  }
  if (JS_VALUE_GET_TAG(obj) == JS_TAG_MODULE) {
    if (JS_ResolveModule(ctx_, obj) < 0) {
      JS_FreeValue(ctx_, JS_GetException(ctx_));
      JS_FreeValue(ctx_, obj);
      return false;
    }
    // Marked as the main module, with no real-path lookup of its name.
    js_module_set_import_meta(ctx_, obj, 0, 1);
  }
  // JS_EvalFunction takes over `obj`, so it is not freed here on either path.
  JSValue r = JS_EvalFunction(ctx_, obj);
  if (JS_IsException(r)) {
    DumpError();
    return false;
  }
  JS_FreeValue(ctx_, r);
  return true;
}

Value Context::NewUint8ArrayBuffer(const unsigned char* data, size_t length) {
  // The bytes are copied; the view comes from the global Uint8Array, so a script that replaced
  // that global gets its own constructor called.
  JSValue ab = JS_NewArrayBufferCopy(ctx_, data, length);
  if (JS_IsException(ab)) return Value(ctx_, ab);
  Value global(ctx_, JS_GetGlobalObject(ctx_));
  Value ctor = global.GetProperty("Uint8Array");
  if (!JS_IsFunction(ctx_, ctor.get())) {
    // The buffer is freed and any exception from reading the global cleared, leaving the marker
    // with nothing pending.
    JS_FreeValue(ctx_, ab);
    if (JS_IsException(ctor.get())) JS_FreeValue(ctx_, JS_GetException(ctx_));
    return Value(ctx_, JS_EXCEPTION);
  }
  JSValue r = JS_CallConstructor(ctx_, ctor.get(), 1, &ab);
  // The constructor only borrowed `ab`, so this reference is released whatever the result.
  JS_FreeValue(ctx_, ab);
  if (JS_IsException(r)) {
    DumpError();
    return Value(ctx_, JS_EXCEPTION);
  }
  return Value(ctx_, r);
}

Value Context::ThrowOutOfMemory() { return Value(ctx_, JS_ThrowOutOfMemory(ctx_)); }

void Context::AddClassId(unsigned id, unsigned parentId) {
  // A zero parent already means no parent in the table, so storing it would change nothing.
  if (parentId == 0 || id > kMaxClassId) return;
  unsigned& parent = parents_.At(id);
  if (parent == 0) parent = parentId;  // the first entry stays
}

unsigned Context::GetParentClassId(unsigned id) const {
  const unsigned* parent = parents_.Find(id);
  return parent ? *parent : 0;
}

bool Context::IsClassOrDescendant(unsigned id, unsigned base) const {
  // Bounded walk: a table with a cycle must not hang a call.
  for (size_t steps = 0; id != 0 && steps <= parents_.size(); steps++) {
    if (id == base) return true;
    id = GetParentClassId(id);
  }
  return false;
}

// ---- Module ----------------------------------------------------------------------------------------

Module::Module(JSContext* ctx, const char* name) : ctx_(ctx), def_(JS_NewCModule(ctx, name, &Module::OnInit)) {
  // A failed definition leaves def_ null with its exception cleared; NewModule then drops the
  // module.
  if (!def_) JS_FreeValue(ctx_, JS_GetException(ctx_));
}

Module::~Module() {
  // Only values not yet handed over remain; OnInit empties the list by swapping it out.
  for (JSValue v : values_) JS_FreeValue(ctx_, v);
}

void Module::Reserve(size_t count) {
  // Counts that do not fit an int are ignored and nothing is reserved.
  if (!def_ || count > static_cast<size_t>(INT32_MAX)) return;
  values_.reserve(count);
  JS_ReserveModuleExports(ctx_, def_, static_cast<int>(count));
}

bool Module::Claimed(JSAtom name) const {
  if (name < kClaimBitsBelow) {
    size_t word = name / 64;
    // Example: atom 130 is bit 2 of word 2.
    return word < claimed_.size() && (claimed_[word] >> (name % 64)) & 1;
  }
  return std::find(claimedNumbers_.begin(), claimedNumbers_.end(), name) != claimedNumbers_.end();
}

void Module::Claim(JSAtom name) {
  if (name < kClaimBitsBelow) {
    size_t word = name / 64;
    // Grows by half again beyond the needed word; example: 4 words and atom 300 (word 4) grows to
    // 4 + 1 + 2 = 7 words.
    if (word >= claimed_.size()) claimed_.resize(word + 1 + claimed_.size() / 2, 0);
    claimed_[word] |= uint64_t(1) << (name % 64);
  } else {
    // Tagged atoms are rare, so a linear list serves.
    claimedNumbers_.push_back(name);
  }
}

// Exports a new reference; the caller's Value keeps its own.
bool Module::Export(const char* name, const Value& value) { return Export(name, value.dup()); }

bool Module::Export(const char* name, JSValue value) {
  if (!def_) {
    JS_FreeValue(ctx_, value);
    return false;
  }
  JSAtom atom = JS_NewAtom(ctx_, name);
  if (atom == JS_ATOM_NULL) {
    JS_FreeValue(ctx_, value);
    JS_FreeValue(ctx_, JS_GetException(ctx_));
    return false;
  }
  // The module's export entry holds the name from here on; the first value wins.
  bool added = false;
  if (!Claimed(atom)) {
    added = JS_AddModuleExportAtom(ctx_, def_, atom) == 0;
    if (added)
      Claim(atom);
    else
      JS_FreeValue(ctx_, JS_GetException(ctx_));
  }
  JS_FreeAtom(ctx_, atom);
  if (!added) {
    JS_FreeValue(ctx_, value);
    return false;
  }
  // Values are appended in the order of successful adds, the index OnInit gives each one.
  values_.push_back(value);
  return true;
}

// Called by the engine when the module initializes; the Module is taken back from the Context and
// destroyed on return, so it runs once per definition, and -1 fails the import.
int Module::OnInit(JSContext* ctx, JSModuleDef* def) {
  Context* c = Context::From(ctx);
  if (!c) return -1;
  std::unique_ptr<Module> m = c->GetModule(def);
  if (!m) return -1;
  std::vector<JSValue> values;
  // Swapped out first, so the Module's destructor, run on return, frees none of the exported
  // values.
  values.swap(m->values_);
  for (size_t i = 0; i < values.size(); i++) JS_SetModuleExportAt(ctx, def, static_cast<int>(i), values[i]);
  return 0;
}

Value Module::GetImportMeta() {
  if (!def_) return Value();
  return Value(ctx_, JS_GetImportMeta(ctx_, def_));
}

// ---- error text --------------------------------------------------------------------------------------

void AppendJsText(std::string& out, JSContext* ctx, JSValueConst v) {
  size_t len = 0;
  // Converts through the script's own string conversion; one that throws is cleared and replaced
  // by a marker text.
  const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
  if (s) {
    out.append(s, len);
    JS_FreeCString(ctx, s);
  } else {
    JS_FreeValue(ctx, JS_GetException(ctx));
    out += "[exception]";
  }
}

std::string JsValueToText(JSContext* ctx, JSValueConst v) {
  std::string out;
  // Checked before converting, since the conversion may run script.
  bool isError = JS_IsError(ctx, v);
  AppendJsText(out, ctx, v);
  if (isError) {
    JSValue stack = JS_GetPropertyStr(ctx, v, "stack");
    if (JS_IsException(stack)) {
      JS_FreeValue(ctx, JS_GetException(ctx));
    } else if (!JS_IsUndefined(stack)) {
      AppendJsText(out, ctx, stack);
    }
    JS_FreeValue(ctx, stack);
  }
  return out;
}

}  // namespace qjsbind
