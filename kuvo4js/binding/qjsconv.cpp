#include <marplo.h>

#include <atomic>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "qjsbind.h"

namespace qjsbind {

// ---- registries --------------------------------------------------------------------------------------

namespace {
constexpr JSClassID kFastIds = 4096;
std::atomic<bool> g_bound[kFastIds];

typedef std::vector<std::pair<std::type_index, void* (*)(void*)>> CastList;

// A class by id. Most classes serve only as their own pointer type.
struct BoundClass {
  const char* name = nullptr;              // a literal: the libraries that register classes stay loaded
  const std::type_info* native = nullptr;  // null: the id is not bound
  std::unique_ptr<CastList> casts;         // the declared casts, if any
};

struct TextBuffer {
  std::type_index type;
  void* owner;
  size_t (*capacity)(void* owner, const void* p);
};

struct Registry {
  std::mutex lock;
  detail::ClassIdTable<BoundClass> classes;
  std::unordered_map<const void*, std::type_index> funcs;
  std::unordered_map<const void*, TextBuffer> texts;
  std::unordered_map<void*, const void*> textOf;  // a string's registered buffer
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: finalizers may run during static teardown
  return *r;
}

void* Same(void* p) { return p; }

// The cast of a class's native object to `want`; false when the class does not serve as it.
bool ServesAs(JSClassID id, std::type_index want, void* (**cast)(void*)) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass* c = r.classes.Find(id);
  if (!c) return false;
  if (c->native && std::type_index(*c->native) == want) {
    *cast = &Same;
    return true;
  }
  if (c->casts) {
    for (auto& s : *c->casts) {
      if (s.first == want) {
        *cast = s.second;
        return true;
      }
    }
  }
  return false;
}
}  // namespace

void MarkBoundClass(JSClassID id, const char* name, const std::type_info& native) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass& c = r.classes.At(id);
  if (!c.native) {
    c.name = name ? name : "";
    c.native = &native;
  }
  if (id < kFastIds) g_bound[id].store(true, std::memory_order_release);
}

bool IsBoundClass(JSClassID id) {
  if (id == 0) return false;
  if (id < kFastIds) return g_bound[id].load(std::memory_order_acquire);
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass* c = r.classes.Find(id);
  return c && c->native;
}

std::string BoundClassName(JSClassID id) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass* c = r.classes.Find(id);
  return c && c->native ? std::string(c->name) : std::string("object of its class");
}

void AddBoundClassCast(JSClassID id, std::type_index as, void* (*cast)(void*)) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  BoundClass& c = r.classes.At(id);
  if (c.native && std::type_index(*c.native) == as) return;
  if (!c.casts) c.casts.reset(new CastList);
  for (auto& s : *c.casts)
    if (s.first == as) return;
  c.casts->emplace_back(as, cast);
}

void* CastBoundObject(JSContext* ctx, JSClassID id, void* native, std::type_index want) {
  Context* c = Context::From(ctx);
  // The class itself, then its parents: a subclass object serves as what its parents serve as.
  for (int depth = 0; id != 0 && depth < 64; depth++) {
    void* (*cast)(void*) = nullptr;
    if (ServesAs(id, want, &cast)) return native ? cast(native) : nullptr;
    id = c ? c->GetParentClassId(id) : 0;
  }
  return nullptr;
}

void RegisterFuncAddress(const void* fn, std::type_index type) {
  if (!fn) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.funcs.insert_or_assign(fn, type);
}

bool IsKnownFuncAddress(const void* fn, std::type_index type) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.funcs.find(fn);
  return it != r.funcs.end() && it->second == type;
}

void RegisterTextBuffer(const void* p, std::type_index type, void* owner,
                        size_t (*capacity)(void* owner, const void* p)) {
  if (!p || !owner) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto old = r.textOf.find(owner);
  if (old != r.textOf.end()) r.texts.erase(old->second);
  auto same = r.texts.find(p);  // a buffer that another string had before
  if (same != r.texts.end()) r.textOf.erase(same->second.owner);
  r.texts.insert_or_assign(p, TextBuffer{type, owner, capacity});
  r.textOf[owner] = p;
}

void ForgetTextBufferOf(void* owner) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.textOf.find(owner);
  if (it == r.textOf.end()) return;
  r.texts.erase(it->second);
  r.textOf.erase(it);
}

size_t TextBufferChars(const void* p, std::type_index type) {
  Registry& r = registry();
  std::lock_guard<std::mutex> g(r.lock);
  auto it = r.texts.find(p);
  if (it == r.texts.end() || it->second.type != type) return 0;
  return it->second.capacity(it->second.owner, p);
}

void RegisterObjectAddress(JSContext* ctx, const void* p, std::type_index type, const CountOps* ops) {
  if (ObjectTable* t = ObjectTable::Of(ctx)) t->RememberAddress(p, type, ops);
}

bool IsKnownObjectAddress(JSContext* ctx, const void* p, std::type_index type) {
  ObjectTable* t = ObjectTable::Of(ctx);
  return t && t->KnownAddress(p, type);
}

// ---- call scopes -------------------------------------------------------------------------------------

namespace {
thread_local CallScope* t_scope = nullptr;
// Wide texts converted outside any native entry: a small ring, so a few conversions in a row keep
// distinct storage.
constexpr int kRing = 8;
thread_local std::wstring t_ring[kRing];
thread_local int t_ringPos = 0;
}  // namespace

struct CallScope::Text {
  std::wstring text;
  Text* next;
};

CallScope::CallScope(JSContext* ctx) : CallState(ctx), prev_(t_scope) { t_scope = this; }

CallScope::~CallScope() {
  t_scope = prev_;
  while (texts_) {
    Text* n = texts_->next;
    delete texts_;
    texts_ = n;
  }
}

CallScope* CallScope::Current() { return t_scope; }

const wchar_t* CallScope::Keep(std::wstring&& text) {
  texts_ = new Text{std::move(text), texts_};
  return texts_->text.c_str();
}

void NoteConversionFailure() {
  if (t_scope) t_scope->failed = true;
}

// ---- primitive conversions -----------------------------------------------------------------------------

bool ConvInt32Slow(JSContext* ctx, JSValueConst v, int32_t* out) {
  if (JS_VALUE_GET_TAG(v) == JS_TAG_BIG_INT) {
    int64_t x = 0;
    if (JS_ToBigInt64(ctx, &x, v) < 0) {
      *out = 0;
      return false;
    }
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
    return true;
  }
  if (JS_ToInt32(ctx, out, v) < 0) {
    *out = 0;
    return false;
  }
  return true;
}

bool ConvInt64(JSContext* ctx, JSValueConst v, int64_t* out) {
  int tag = JS_VALUE_GET_TAG(v);
  if (tag == JS_TAG_INT) {
    *out = JS_VALUE_GET_INT(v);
    return true;
  }
  int r = tag == JS_TAG_BIG_INT ? JS_ToBigInt64(ctx, out, v) : JS_ToInt64(ctx, out, v);
  if (r < 0) {
    *out = 0;
    return false;
  }
  return true;
}

char ConvChar(JSContext* ctx, JSValueConst v) {
  int tag = JS_VALUE_GET_TAG(v);
  if (tag == JS_TAG_INT || tag == JS_TAG_FLOAT64) {
    int32_t x = 0;
    JS_ToInt32(ctx, &x, v);  // numbers never throw
    return static_cast<char>(x);
  }
  if (tag == JS_TAG_STRING) {
    size_t len = 0;
    const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
    if (!s) {
      NoteConversionFailure();
      return 0;
    }
    char c = len == 1 ? s[0] : 0;
    JS_FreeCString(ctx, s);
    return c;
  }
  return 0;
}

wchar_t ConvWChar(JSContext* ctx, JSValueConst v) {
  int tag = JS_VALUE_GET_TAG(v);
  if (tag == JS_TAG_INT || tag == JS_TAG_FLOAT64) {
    int32_t x = 0;
    JS_ToInt32(ctx, &x, v);
    return static_cast<wchar_t>(x);
  }
  if (tag == JS_TAG_STRING) {
    size_t len = 0;
    const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
    if (!s) {
      NoteConversionFailure();
      return 0;
    }
    wchar_t c = 0;
    if (len >= 1 && len <= 3) {
      std::wstring w = Utf8ToWide(s, len);
      if (!w.empty()) c = w[0];
    }
    JS_FreeCString(ctx, s);
    return c;
  }
  return 0;
}

bool ConvUtf8(JSContext* ctx, JSValueConst v, std::string& out) {
  out.clear();
  if (!JS_IsString(v)) return false;
  size_t len = 0;
  const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
  if (!s) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  out.assign(s, len);
  JS_FreeCString(ctx, s);
  return true;
}

bool ConvWide(JSContext* ctx, JSValueConst v, std::wstring& out) {
  out.clear();
  if (!JS_IsString(v)) return false;
  size_t len = 0;
  const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
  if (!s) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return false;
  }
  out = Utf8ToWide(s, len);
  JS_FreeCString(ctx, s);
  return true;
}

std::wstring Utf8ToWide(const char* s, size_t len) {
  std::wstring out;
  if (!s || len == 0 || len > 0x7fffffff) return out;
  int n = MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(len), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  n = MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(len), &out[0], n);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string WideToUtf8(const wchar_t* s, size_t len) {
  std::string out;
  if (!s || len == 0 || len > 0x7fffffff) return out;
  int n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  n = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(len), &out[0], n, nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

#ifdef QJSBIND_HAVE_SSTRING
bool ConvSStringA(JSContext* ctx, JSValueConst v, KUVO::SStringA& out) {
  if (JS_IsString(v)) {
    size_t len = 0;
    const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
    if (!s) return false;
    out = KUVO::SStringA(s, static_cast<int>(len));
    JS_FreeCString(ctx, s);
    return true;
  }
  JSValue str = JS_ToString(ctx, v);
  if (JS_IsException(str)) {
    out = KUVO::SStringA();
    return false;
  }
  size_t len = 0;
  const char* s = JS_ToCStringLen2(ctx, &len, str, 0);
  JS_FreeValue(ctx, str);
  if (!s) return false;
  out = KUVO::SStringA(s, static_cast<int>(len));
  JS_FreeCString(ctx, s);
  return true;
}
#endif

// ---- classes, holders and errors -----------------------------------------------------------------------

void* HolderOf(JSContext* ctx, JSValueConst v, JSClassID expected, bool* bound) {
  if (bound) *bound = false;
  if (!JS_IsObject(v)) return nullptr;
  JSClassID id = JS_GetObjectClassID(v);
  if (!IsBoundClass(id)) return nullptr;
  if (bound) *bound = true;
  if (expected != 0 && id != expected) {
    Context* c = Context::From(ctx);
    if (!c || !c->IsClassOrDescendant(id, expected)) return nullptr;
  }
  return JS_GetOpaque(v, id);
}

void* ObjectFor(JSContext* ctx, JSValueConst x, JSClassID id, std::type_index want, Holder** holder, bool* bound) {
  if (bound) *bound = false;
  if (!JS_IsObject(x)) return nullptr;
  JSClassID cls = JS_GetObjectClassID(x);
  if (!IsBoundClass(cls)) return nullptr;
  if (bound) *bound = true;
  JSRuntime* rt = JS_GetRuntime(ctx);
  if (id != 0 && JS_IsRegisteredClass(rt, id)) {
    auto* h = static_cast<Holder*>(HolderOf(ctx, x, id, nullptr));
    if (holder) *holder = h;
    return h ? h->ptr : nullptr;
  }
  // No script class of its own: never an object of just any class.
  auto* h = static_cast<Holder*>(JS_GetOpaque(x, cls));
  void* p = h ? CastBoundObject(ctx, cls, h->ptr, want) : nullptr;
  if (holder && p) *holder = h;
  return p;
}

bool HasScriptClass(JSContext* ctx, JSClassID id) { return id != 0 && JS_IsRegisteredClass(JS_GetRuntime(ctx), id); }

std::string ClassOrAddress(JSContext* ctx, JSClassID id) {
  if (HasScriptClass(ctx, id)) return BoundClassName(id);
  return "0 or an address handed out by the system for it";
}

void* KnownAddressArg(CallState& st, JSValueConst x, int i, std::type_index type) {
  int64_t addr = 0;
  if (!ConvInt64(st.ctx, x, &addr)) {
    st.failed = true;
    return nullptr;
  }
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(addr));
  if (p && !IsKnownObjectAddress(st.ctx, p, type)) {
    ThrowArgType(st.ctx, i, "object or an address handed out by the system");
    st.failed = true;
    return nullptr;
  }
  return p;
}

JSValue ThrowArgType(JSContext* ctx, int index, const char* what) {
  return JS_ThrowTypeError(ctx, "argument %d must be %s", index + 1, what);
}

JSValue ThrowNoThis(JSContext* ctx) { return JS_ThrowTypeError(ctx, "no this pointer exist"); }

namespace detail {

void LinkParent(JSContext* ctx, JSClassID id, JSClassID parentId, JSValueConst proto) {
  Context* c = Context::From(ctx);
  if (c) c->AddClassId(id, parentId);
  JSValue pp = JS_UNDEFINED;
  EnsureClassProto(ctx, parentId);
  if (JS_IsRegisteredClass(JS_GetRuntime(ctx), parentId)) pp = JS_GetClassProto(ctx, parentId);
  if (JS_IsObject(pp)) {
    JS_SetPrototype(ctx, proto, pp);
  } else {
    JS_ThrowInternalError(ctx, "invalied parent class id %u", parentId);
    // Registration reports nothing to its caller: write the error out rather than leave it pending.
    if (c)
      c->DumpError();
    else
      JS_FreeValue(ctx, JS_GetException(ctx));
  }
  JS_FreeValue(ctx, pp);
}

JSValue FinishScoped(CallScope& scope, JSValue result) {
  if (scope.failed && !JS_IsException(result)) {
    JS_FreeValue(scope.ctx, result);
    return JS_EXCEPTION;
  }
  return result;
}

}  // namespace detail

// ---- WeakValue conversions -----------------------------------------------------------------------------

int32_t WeakValue::ToInt32() const {
  int32_t x = 0;
  if (!ctx_) return 0;
  if (!ConvInt32(ctx_, v_, &x)) NoteConversionFailure();
  return x;
}

uint32_t WeakValue::ToUint32() const { return static_cast<uint32_t>(ToInt32()); }

int64_t WeakValue::ToInt64() const {
  int64_t x = 0;
  if (!ctx_) return 0;
  if (!ConvInt64(ctx_, v_, &x)) NoteConversionFailure();
  return x;
}

double WeakValue::ToDouble() const {
  double d = 0;
  if (!ctx_) {
    // Constants and empty argument slots: ToNumber without an engine.
    switch (JS_VALUE_GET_TAG(v_)) {
      case JS_TAG_INT:
        return JS_VALUE_GET_INT(v_);
      case JS_TAG_BOOL:
        return JS_VALUE_GET_BOOL(v_) ? 1 : 0;
      case JS_TAG_FLOAT64:
        return JS_VALUE_GET_FLOAT64(v_);
      case JS_TAG_NULL:
        return 0;
      default:
        return std::numeric_limits<double>::quiet_NaN();
    }
  }
  if (!ConvDouble(ctx_, v_, &d)) NoteConversionFailure();
  return d;
}

bool WeakValue::ToBool() const {
  return ctx_ ? JS_ToBool(ctx_, v_) > 0 : JS_VALUE_GET_TAG(v_) == JS_TAG_BOOL && JS_VALUE_GET_BOOL(v_);
}

std::string WeakValue::ToString() const {
  std::string s;
  if (ctx_) ConvUtf8(ctx_, v_, s);
  return s;
}

std::wstring WeakValue::ToWString() const {
  std::wstring s;
  if (ctx_) ConvWide(ctx_, v_, s);
  return s;
}

WeakValue::operator char() const { return ctx_ ? ConvChar(ctx_, v_) : 0; }
WeakValue::operator unsigned char() const { return static_cast<unsigned char>(ToInt32()); }
WeakValue::operator wchar_t() const { return ctx_ ? ConvWChar(ctx_, v_) : 0; }
WeakValue::operator unsigned int() const { return ToUint32(); }

WeakValue::operator const wchar_t*() const {
  std::wstring w;
  if (!ctx_ || !ConvWide(ctx_, v_, w)) return nullptr;
  if (CallScope* sc = CallScope::Current()) return sc->Keep(std::move(w));
  std::wstring& slot = t_ring[t_ringPos];
  t_ringPos = (t_ringPos + 1) % kRing;
  slot = std::move(w);
  return slot.c_str();
}

template <>
void SetValue<std::string>(std::string& target, const Value& value) {
  if (!value.context() || !ConvUtf8(value.context(), value.get(), target)) target.clear();
}

#ifdef QJSBIND_HAVE_SSTRING
WeakValue::operator KUVO::SStringA() const {
  KUVO::SStringA s;
  if (ctx_ && !ConvSStringA(ctx_, v_, s)) {
    NoteConversionFailure();
    s = KUVO::SStringA();
  }
  return s;
}

template <>
void SetValue<KUVO::SStringA>(KUVO::SStringA& target, const Value& value) {
  std::string s;
  if (value.context() && ConvUtf8(value.context(), value.get(), s))
    target = KUVO::SStringA(s.data(), static_cast<int>(s.size()));
  else
    target = KUVO::SStringA();
}
#endif

}  // namespace qjsbind
