// qjsbind core: value handles, argument lists, contexts, runtimes and native ES modules.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "quickjs.h"

#if __has_include(<nollia4/sstring.h>)
#include <nollia4/sstring.h>
#define QJSBIND_HAVE_SSTRING 1
#endif

#define QJSBIND_API __attribute__((visibility("default")))

namespace qjsbind {

class Value;
class Context;
class Module;
class ObjectTable;

// A script value seen from native code; owns nothing.
class QJSBIND_API WeakValue {
 public:
  WeakValue() : ctx_(nullptr), v_(JS_UNDEFINED) {}
  WeakValue(JSContext* ctx, JSValueConst v) : ctx_(ctx), v_(v) {}

  JSContext* context() const { return ctx_; }
  JSValue get() const { return v_; }
  int tag() const { return JS_VALUE_GET_TAG(v_); }

  bool IsUndefined() const { return JS_IsUndefined(v_); }
  bool IsNull() const { return JS_IsNull(v_); }
  bool IsObject() const { return JS_IsObject(v_); }
  bool IsString() const { return JS_IsString(v_); }
  bool IsNumber() const { return JS_IsNumber(v_); }
  bool IsBigInt() const { return tag() == JS_TAG_BIG_INT; }
  bool IsException() const { return JS_IsException(v_); }
  bool IsFunction() const { return ctx_ && JS_IsFunction(ctx_, v_); }

  Value GetProperty(const char* name) const;
  Value GetProperty(unsigned index) const;
  // Sets a property, taking a new reference to `value`; false when the engine refused.
  bool SetProperty(const char* name, const WeakValue& value) const;
  int length() const;
  uint8_t* ToBuffer(size_t* size) const;
  std::map<std::string, Value> GetProperties(int flags) const;
  bool SetPrototype(const Value& proto) const;
  Value GetPrototype() const;

  // Conversions (never throw; a value that does not fit gives the type's default). A failing engine
  // conversion (throwing valueOf, Symbol) leaves its exception pending and marks the current native
  // entry as failed, so the entry hands the exception to the script instead of a result.
  int32_t ToInt32() const;
  uint32_t ToUint32() const;
  int64_t ToInt64() const;
  double ToDouble() const;
  bool ToBool() const;
  std::string ToString() const;  // UTF-8 text of a string; empty for anything else
  std::wstring ToWString() const;

  operator char() const;
  operator unsigned char() const;
  operator wchar_t() const;
  operator unsigned int() const;
  operator int() const { return ToInt32(); }
  // The wide text of a string, in storage of its own that the innermost native entry running on
  // this thread (its CallScope) keeps until it returns. Null for anything but a string, and outside
  // any native entry, where nothing would keep the text: use ToWString() there.
  operator const wchar_t*() const;
#ifdef QJSBIND_HAVE_SSTRING
  operator KUVO::SStringA() const;
#endif
  template <class E, class = typename std::enable_if<std::is_enum<E>::value>::type>
  operator E() const {
    return static_cast<E>(ToInt32());
  }

 protected:
  JSContext* ctx_;
  JSValue v_;
};

// A script value with its context; owns one reference when the context is not null.
class QJSBIND_API Value : public WeakValue {
 public:
  Value() = default;
  // Takes over the caller's reference to `v`.
  Value(JSContext* ctx, JSValue v) : WeakValue(ctx, v) {}
  Value(const Value& other) : WeakValue(other.ctx_, other.ctx_ ? JS_DupValue(other.ctx_, other.v_) : other.v_) {}
  Value(Value&& other) noexcept : WeakValue(other.ctx_, other.v_) {
    other.ctx_ = nullptr;
    other.v_ = JS_UNDEFINED;
  }
  ~Value() {
    if (ctx_) JS_FreeValue(ctx_, v_);
  }
  Value& operator=(const Value& other);
  Value& operator=(Value&& other) noexcept;

  // A new reference to `v`.
  static Value Dup(JSContext* ctx, JSValueConst v) { return Value(ctx, JS_DupValue(ctx, v)); }
  // Gives up ownership: the caller receives the reference.
  JSValue release() {
    JSValue v = v_;
    ctx_ = nullptr;
    v_ = JS_UNDEFINED;
    return v;
  }
  // A new reference for handing to the engine (constants give themselves).
  JSValue dup() const { return ctx_ ? JS_DupValue(ctx_, v_) : v_; }
  // Overwrites the pair without releasing what it held; for handles that never own their value
  // (JsThisOwner::jsThis), which must be detached with release() before destruction.
  void Attach(JSContext* ctx, JSValue v) {
    ctx_ = ctx;
    v_ = v;
  }
};

QJSBIND_API extern const Value undefined_value;
QJSBIND_API extern const Value null_value;
QJSBIND_API extern const Value true_value;
QJSBIND_API extern const Value false_value;
QJSBIND_API extern const Value exception_value;
QJSBIND_API extern const Value uninit_value;

// The arguments of one native call: a count and 16 fixed slots in the caller's frame, nothing on
// the heap. Only the first `count` slots are live (each with a reference of its own); reading past
// them gives undefined. Arguments beyond the 16th are dropped.
class QJSBIND_API ArgList {
 public:
  static constexpr int kMaxArgs = 16;
  ArgList(JSContext* ctx, int argc, JSValueConst* argv)
      : count_(argc < 0 ? 0 : (argc > kMaxArgs ? kMaxArgs : argc)), ctx_(ctx) {
    for (int64_t i = 0; i < count_; i++) new (&slot(i)) Value(ctx, JS_DupValue(ctx, argv[i]));
  }
  ~ArgList() {
    for (int64_t i = 0; i < count_; i++) slot(i).~Value();
  }
  ArgList(const ArgList&) = delete;
  ArgList& operator=(const ArgList&) = delete;

  int64_t size() const { return count_; }
  JSContext* context() const { return ctx_; }
  const Value& operator[](size_t i) const;

 private:
  Value& slot(int64_t i) { return reinterpret_cast<Value*>(slots_)[i]; }
  const Value& slot(int64_t i) const { return reinterpret_cast<const Value*>(slots_)[i]; }

  int64_t count_;
  alignas(Value) unsigned char slots_[kMaxArgs * sizeof(Value)];
  JSContext* ctx_;
};

inline const Value& ArgList::operator[](size_t i) const {
  return i < static_cast<size_t>(count_) ? slot(static_cast<int64_t>(i)) : undefined_value;
}

class QJSBIND_API Runtime {
 public:
  Runtime();  // creates an engine runtime and owns it
  explicit Runtime(JSRuntime* rt, bool owned = false);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  JSRuntime* get() const { return rt_; }

  // For the process's last teardown only: memory that runtimes made here free from now on is left
  // to the exit, which gives it all back at once. Collections and finalizers still run, so files
  // are flushed and native objects released. Sanitizer builds keep freeing for the leak checker.
  static void ProcessEnds();

  static void PromiseRejectionTracker(JSContext* ctx, JSValueConst promise, JSValueConst reason, int handled,
                                      void* opaque);

 private:
  JSRuntime* rt_;
  bool owned_;
};

typedef void (*Printer)(const char* text, int length);

class EventSpare;
class EventDelivery;
class EventKeep;

namespace detail {
class ProtoPlans;
class LentSpares;

// A table by engine class id. Ids are small and dense (a process has a few hundred), so a vector
// grown to the largest id in use serves instead of a hash map; room for the usual ids is made at
// the first entry, and room never written costs no memory pages.
template <class T>
class ClassIdTable {
 public:
  // One past the largest id that has an entry.
  size_t size() const { return slots_.size(); }
  T* Find(JSClassID id) { return id < slots_.size() ? &slots_[id] : nullptr; }
  const T* Find(JSClassID id) const { return id < slots_.size() ? &slots_[id] : nullptr; }
  // The entry of `id`, made (value-initialized) when new.
  T& At(JSClassID id) {
    if (id >= slots_.size()) {
      if (slots_.capacity() == 0) slots_.reserve(kRoom);
      slots_.resize(size_t(id) + 1);
    }
    return slots_[id];
  }

 private:
  static constexpr size_t kRoom = 512;
  std::vector<T> slots_;
};
}  // namespace detail

// Marks the thread as finalizing script objects while it lives. The engine frees the object being
// finalized, and may collect others, around its finalizer, so no script may run meanwhile: what
// the end of a native object sets off there (a window's children ending, with their events) makes
// no script calls.
class QJSBIND_API FinalizingScope {
 public:
  FinalizingScope();
  ~FinalizingScope();
  FinalizingScope(const FinalizingScope&) = delete;
  FinalizingScope& operator=(const FinalizingScope&) = delete;
  static bool Active();
};

class QJSBIND_API Context {
 public:
  explicit Context(Runtime* runtime);  // creates its own engine context
  explicit Context(JSContext* ctx);    // wraps a foreign one
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The Context of an engine context (its opaque pointer), or null.
  static Context* From(JSContext* ctx) { return ctx ? static_cast<Context*>(JS_GetContextOpaque(ctx)) : nullptr; }

  JSContext* context() const { return ctx_; }
  // The thread that made the context: its script values are touched there only.
  pthread_t thread() const { return thread_; }
  bool foreign() const { return foreign_; }
  Printer printer() const { return printer_; }
  void SetPrinter(Printer p) { printer_ = p; }

  Module* NewModule(const char* name);
  std::unique_ptr<Module> GetModule(JSModuleDef* def);

  Value Call(const WeakValue& thisObj, const Value& func, int argc, Value* argv) const;
  void DumpError() const;
  void ExecuteJobs();
  bool LoadByteCode(const unsigned char* data, size_t length);
  Value NewUint8ArrayBuffer(const unsigned char* data, size_t length);
  Value ThrowOutOfMemory();

  void AddClassId(unsigned id, unsigned parentId);
  unsigned GetParentClassId(unsigned id) const;
  // True when `id` is `base` or descends from it through the class-parent table.
  bool IsClassOrDescendant(unsigned id, unsigned base) const;

  // Writes `text` to the printer, or to standard output when there is none.
  void Print(const char* text, int length) const;

  // Keeps an object alive (a root the collector cannot see through) until LetGo or the end of
  // the context: for native work that must still reach its script object later.
  void KeepAlive(const Value& obj);
  void LetGo(const Value& obj);

  // The native objects and addresses that this context's scripts reach (qjsobjects.h).
  ObjectTable& objects() { return *objects_; }

  // The class prototypes registered but not made yet (qjsproto.h).
  detail::ProtoPlans& protoPlans();

  // The wrappers that calls into script reuse, made on first use and freed by their anchors when
  // the context ends (qjslent.cpp, qjsevents.cpp).
  detail::LentSpares*& lentSpares() { return lentSpares_; }
  EventSpare*& eventSpare() { return eventSpare_; }
  // The innermost of the deliveries of events to the context's scripts (qjsevents.h).
  EventDelivery*& innermostDelivery() { return innermostDelivery_; }
  // The first of what the context's scripts set into the fields of events still alive (qjsevents.h).
  EventKeep*& eventKeeps() { return eventKeeps_; }

 private:
  pthread_t thread_;
  JSContext* ctx_;
  std::map<JSModuleDef*, std::unique_ptr<Module>> modules_;
  Printer printer_ = nullptr;
  bool foreign_;
  detail::ClassIdTable<unsigned> parents_;  // by class id: its parent's id, or 0
  std::unordered_map<void*, Value> kept_;
  std::unique_ptr<ObjectTable> objects_;
  std::unique_ptr<detail::ProtoPlans> protoPlans_;
  detail::LentSpares* lentSpares_ = nullptr;
  EventSpare* eventSpare_ = nullptr;
  EventDelivery* innermostDelivery_ = nullptr;
  EventKeep* eventKeeps_ = nullptr;
};

class QJSBIND_API Module {
 public:
  Module(JSContext* ctx, const char* name);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool Export(const char* name, const Value& value);
  bool Export(const char* name, JSValue value);  // takes over `value`
  // Makes room for `count` exports at once (more may still follow).
  void Reserve(size_t count);
  static int OnInit(JSContext* ctx, JSModuleDef* def);
  Value GetImportMeta();

  JSContext* context() const { return ctx_; }
  JSModuleDef* def() const { return def_; }

 private:
  JSContext* ctx_;
  JSModuleDef* def_;
  // Whether `name` is exported already, and noting that it is.
  bool Claimed(JSAtom name) const;
  void Claim(JSAtom name);

  // The exported values in the engine's export order, and a bit for each exported name's atom: a
  // module exports hundreds of names, so neither side searches the others by name.
  std::vector<JSValue> values_;
  std::vector<uint64_t> claimed_;
  std::vector<JSAtom> claimedNumbers_;  // names that are array indexes
};

QJSBIND_API JSContext* InitJsContext(JSRuntime* runtime);
// Error text of a script value: a string form, for an Error followed directly by its stack.
QJSBIND_API std::string JsValueToText(JSContext* ctx, JSValueConst v);
QJSBIND_API void AppendJsText(std::string& out, JSContext* ctx, JSValueConst v);

}  // namespace qjsbind
