/*
 * Implements the argument kinds and their helpers. Each kind's constructor reads one argument and,
 * on refusal, leaves a pending exception and sets CallState::failed; the constructors here first
 * check that flag, so once one kind fails the kinds after it do no work. RefuseArg, RefuseRange
 * and FailOutOfMemory do the same for the call found through CallScope::Current. BufferBytes is
 * the one buffer reader that ByteView builds on, LinkOwner copies an owner reference onto a
 * result, and StdFile turns a std FILE into a stream of its own.
 */
#include "qjskinds.h"

#include <unistd.h>

#include <cstdint>
#include <limits>

#include "qjsbind.h"

namespace qjsbind {

namespace {

// Class id of a plain ArrayBuffer, 0 until IsArrayBufferClass first learns it from a probe object.
JSClassID g_abufClass = 0;

// The engine numbers the shared form of ArrayBuffer right after the plain one.
bool IsArrayBufferClass(JSContext* ctx, JSClassID id) {
  if (!g_abufClass) {
    // An empty buffer is made only to read its class id, then freed at once.
    JSValue ab = JS_NewArrayBufferCopy(ctx, nullptr, 0);
    g_abufClass = JS_GetObjectClassID(ab);
    JS_FreeValue(ctx, ab);
  }
  // If the probe failed, g_abufClass stays 0 and is tried again next time; the id != 0 test keeps
  // a non-object (class id 0) from matching in that case.
  return id != 0 && (id == g_abufClass || id == g_abufClass + 1);
}

// undefined, null, 0 and 0n.
bool IsNone(JSContext* ctx, JSValueConst v) {
  switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_UNDEFINED:
    case JS_TAG_NULL:
      return true;
    case JS_TAG_INT:
      return JS_VALUE_GET_INT(v) == 0;
    case JS_TAG_FLOAT64:
      // Negative zero also counts, since -0 == 0; NaN does not.
      return JS_VALUE_GET_FLOAT64(v) == 0;
    case JS_TAG_BIG_INT: {
      // x starts at 1 and the return value is checked too, so a failed conversion never reads as
      // 0n.
      int64_t x = 1;
      return JS_ToBigInt64(ctx, &x, v) == 0 && x == 0;
    }
    default:
      return false;
  }
}

// Marks the call failed with a TypeError for argument `index`.
void Refuse(CallState& st, int index, const char* what) {
  ThrowArgType(st.ctx, index, what);
  st.failed = true;
}

}  // namespace

// ---- failures ------------------------------------------------------------------------------------

void RefuseArg(int index, const char* what) {
  CallScope* sc = CallScope::Current();
  // Outside a native entry there is no call to fail, so nothing is thrown.
  if (sc) Refuse(*sc, index, what);
}

void RefuseRange(int index, const char* what) {
  CallScope* sc = CallScope::Current();
  if (!sc) return;
  // Messages count arguments from 1, so index 0 reads "argument 1".
  JS_ThrowRangeError(sc->ctx, "argument %d must be %s", index + 1, what);
  sc->failed = true;
}

void FailOutOfMemory() {
  CallScope* sc = CallScope::Current();
  if (!sc) return;
  JS_ThrowOutOfMemory(sc->ctx);
  sc->failed = true;
}

// ---- bytes ---------------------------------------------------------------------------------------

bool BufferBytes(JSContext* ctx, JSValueConst v, uint8_t** data, size_t* size, bool* isView) {
  if (!ctx || !JS_IsObject(v)) return false;
  size_t total = 0;
  // A view reports only its window: offset 4 and length 8 over a 16-byte buffer give base+4 and 8
  // bytes.
  if (JS_IsTypedArrayBuffer(ctx, v)) {
    size_t offset = 0, length = 0;
    JSValue backing = JS_GetTypedArrayBuffer(ctx, v, &offset, &length, nullptr);
    if (JS_IsException(backing)) {
      // The exception is dropped, because BufferBytes never leaves one pending.
      JS_FreeValue(ctx, JS_GetException(ctx));
      return false;
    }
    uint8_t* base = JS_GetArrayBuffer(ctx, &total, backing);
    JS_FreeValue(ctx, backing);
    // A detached buffer still returns true, with null and 0, so callers treat it as empty rather
    // than refused.
    if (!base) JS_FreeValue(ctx, JS_GetException(ctx));  // detached
    *data = base ? base + offset : nullptr;
    *size = base ? length : 0;
    if (isView) *isView = true;
    return true;
  }
  if (!IsArrayBufferClass(ctx, JS_GetObjectClassID(v))) return false;
  uint8_t* base = JS_GetArrayBuffer(ctx, &total, v);
  if (!base) JS_FreeValue(ctx, JS_GetException(ctx));  // detached
  *data = base;
  *size = base ? total : 0;
  if (isView) *isView = false;
  return true;
}

ByteView::ByteView(CallState& st, const ArgList& a, int i) {
  if (st.failed) return;
  JSValueConst v = a[i].get();
  // A none value leaves data_ null and size_ 0.
  if (IsNone(st.ctx, v)) return;
  if (!BufferBytes(st.ctx, v, &data_, &size_)) Refuse(st, i, "an ArrayBuffer, a typed array or 0");
}

size_t ByteView::Clamp(int64_t want) const {
  if (want <= 0) return 0;
  // With 10 bytes, want 4 gives 4, 25 gives 10 and -3 gives 0; the unsigned cast avoids a
  // signed/unsigned comparison.
  return static_cast<uint64_t>(want) < size_ ? static_cast<size_t>(want) : size_;
}

// ---- objects -------------------------------------------------------------------------------------

void* HolderOrNone(CallState& st, JSValueConst v, int index, JSClassID cls) {
  if (IsNone(st.ctx, v)) return nullptr;
  void* h = JS_IsObject(v) ? HolderOf(st.ctx, v, cls, nullptr) : nullptr;
  // A holder whose first word, the native pointer, is null has lost its object and is refused like
  // a wrong type.
  if (h && *static_cast<void**>(h)) return h;
  std::string what = BoundClassName(cls) + " or 0";
  Refuse(st, index, what.c_str());
  return nullptr;
}

OutSlot::OutSlot(CallState& st, const ArgList& a, int i) : ctx_(st.ctx) {
  if (st.failed) return;
  JSValueConst v = a[i].get();
  // Bound objects and functions are refused, so only a plain object receives the result.
  if (!JS_IsObject(v) || IsBoundClass(JS_GetObjectClassID(v)) || JS_IsFunction(st.ctx, v)) {
    Refuse(st, i, "an object to receive the result");
    return;
  }
  obj_ = v;
}

bool OutSlot::Store(JSValue v) const {
  // An exception value here means the result's conversion already failed.
  if (JS_IsException(v) || JS_SetPropertyUint32(ctx_, obj_, 0, v) < 0) {
    NoteConversionFailure();
    return false;
  }
  return true;
}

bool OutSlot::StoreHandedOver(JSValue v) const {
  if (JS_IsException(v)) return Store(v);
  // Handed over only after the store: a setter of element 0 may release or throw.
  if (!Store(JS_DupValue(ctx_, v))) {
    JS_FreeValue(ctx_, v);
    return false;
  }
  ObjectTable::HandedOver(ctx_, v);
  JS_FreeValue(ctx_, v);
  return true;
}

// ---- texts and lists -----------------------------------------------------------------------------

TextOr0::TextOr0(CallState& st, const ArgList& a, int i) {
  if (st.failed) return;
  JSValueConst v = a[i].get();
  if (JS_IsString(v)) {
    // present_ takes ConvUtf8's result, so a failed conversion reads as no text.
    present_ = ConvUtf8(st.ctx, v, text_);
  } else if (!IsNone(st.ctx, v)) {
    Refuse(st, i, "a text or 0");
  }
}

// The length of an Array argument, or -1 for anything else; a list longer than kMaxListItems ends
// the call (a sparse Array of a billion holes would take minutes and gigabytes to read).
static int ListLength(CallState& st, const Value& v) {
  constexpr int kMaxListItems = 1 << 20;
  if (JS_IsArray(st.ctx, v.get()) <= 0) return -1;
  // A length of 2^31 or more wraps to a negative int, which the next check catches.
  int n = v.length();  // 2^31 items and more read as negative
  if (n < 0 || n > kMaxListItems) {
    JS_ThrowRangeError(st.ctx, "a list of more than %d items", kMaxListItems);
    st.failed = true;
    return -1;
  }
  return n;
}

TextList::TextList(CallState& st, const ArgList& a, int i) {
  // A failed call or a non-Array leaves present_ false and items_ empty.
  int n = st.failed ? -1 : ListLength(st, a[i]);
  if (n < 0) return;
  Context* c = Context::From(st.ctx);
  present_ = true;
  for (int k = 0; k < n; k++) {
    Value item = a[i].GetProperty(static_cast<unsigned>(k));
    std::string text;
    // Reading an element can throw, through a getter or a proxy.
    bool threw = item.IsException();
    if (item.IsString()) {
      ConvUtf8(st.ctx, item.get(), text);
    } else if (!threw) {
      Value s(st.ctx, JS_ToString(st.ctx, item.get()));
      threw = s.IsException();
      if (!threw) ConvUtf8(st.ctx, s.get(), text);
    }
    // A failed reading is written out here and the item is the empty text.
    if (threw) {
      // With a Context the error is written out, otherwise it is dropped; either way nothing stays
      // pending and the loop goes on.
      if (c)
        c->DumpError();
      else
        JS_FreeValue(st.ctx, JS_GetException(st.ctx));
    }
    items_.push_back(std::move(text));
  }
}

IntList::IntList(CallState& st, const ArgList& a, int i) {
  int n = st.failed ? -1 : ListLength(st, a[i]);
  if (n < 0) return;
  present_ = true;
  // The loop stops after the first item whose conversion fails.
  for (int k = 0; k < n && !st.failed; k++) {
    Value item = a[i].GetProperty(static_cast<unsigned>(k));
    int32_t x = 0;
    if (!ConvInt32(st.ctx, item.get(), &x)) st.failed = true;
    items_.push_back(x);
  }
}

// ---- numbers -------------------------------------------------------------------------------------

int IndexArg(CallState& st, JSValueConst v, int lo, int hi) {
  int32_t i = 0;
  if (!ConvInt32(st.ctx, v, &i)) {
    st.failed = true;
    // On failure lo is returned, so the value stays in range even though the call has failed.
    return lo;
  }
  // For Index<0, 3>, 5 throws "index 5 is outside 0..3".
  if (i < lo || i > hi) {
    JS_ThrowRangeError(st.ctx, "index %d is outside %d..%d", i, lo, hi);
    st.failed = true;
    return lo;
  }
  return i;
}

// ---- lifetime links ------------------------------------------------------------------------------

void LinkOwner(JSContext* ctx, JSValueConst source, JSValueConst result, JSClassID ownerClass, const char* linkName) {
  if (!JS_IsObject(source) || !JS_IsObject(result)) return;
  JSValue link = JS_UNDEFINED;
  // When source owns its native object, the link is source itself, as a new reference.
  if (ownerClass != 0 && JS_GetObjectClassID(source) == ownerClass) {
    // Every holder starts with the native pointer and the owned flag, whatever its class.
    auto* h = static_cast<JsProxy<void>*>(JS_GetOpaque(source, ownerClass));
    if (h && h->owned) link = JS_DupValue(ctx, source);
  } else {
    // Otherwise source's own link is copied, so the result points straight at the owner rather
    // than through source.
    JSAtom atom = JS_NewAtom(ctx, linkName);
    JSPropertyDescriptor desc;
    int found = JS_GetOwnProperty(ctx, &desc, source, atom);
    JS_FreeAtom(ctx, atom);
    if (found < 0) {
      JS_FreeValue(ctx, JS_GetException(ctx));
    } else if (found > 0) {
      // The value's reference moves into link; an accessor property leaves it undefined, so
      // nothing is linked.
      link = desc.value;
      JS_FreeValue(ctx, desc.getter);
      JS_FreeValue(ctx, desc.setter);
    }
  }
  if (JS_IsUndefined(link)) return;
  // The definition takes over link's reference; flags 0 make the property non-writable,
  // non-enumerable and non-configurable.
  if (JS_DefinePropertyValueStr(ctx, result, linkName, link, 0) < 0) JS_FreeValue(ctx, JS_GetException(ctx));
}

// ---- streams -------------------------------------------------------------------------------------

namespace {

// The descriptor of a std FILE object, after flushing it; -1 when it is none. False when a call
// threw (its exception is pending).
bool FlushedDescriptor(JSContext* ctx, JSValueConst v, int* fd) {
  *fd = -1;
  // A non-object has no descriptor; the caller refuses it.
  if (!JS_IsObject(v)) return true;
  Value obj = Value::Dup(ctx, v);
  Value flush = obj.GetProperty("flush");
  if (flush.IsException()) return false;
  Value fileno = obj.GetProperty("fileno");
  if (fileno.IsException()) return false;
  // Without both methods the object is not taken as a std FILE, and fd stays -1.
  if (!flush.IsFunction() || !fileno.IsFunction()) return true;
  // Flushing first sends the script's buffered writes to the descriptor before any native write.
  Value r(ctx, JS_Call(ctx, flush.get(), v, 0, nullptr));
  if (r.IsException()) return false;
  r = Value(ctx, JS_Call(ctx, fileno.get(), v, 0, nullptr));
  int32_t n = -1;
  if (r.IsException() || JS_ToInt32(ctx, &n, r.get()) < 0) return false;
  *fd = n;
  return true;
}

}  // namespace

StdFile::StdFile(CallState& st, const ArgList& a, int i) {
  if (st.failed) return;
  JSValueConst v = a[i].get();
  // Unlike IsNone, 0 is not none here: it reaches FlushedDescriptor, gets fd -1 and is refused.
  if (JS_IsUndefined(v) || JS_IsNull(v)) return;
  int fd = -1;
  if (!FlushedDescriptor(st.ctx, v, &fd)) {
    st.failed = true;
    return;
  }
  if (fd < 0) {
    Refuse(st, i, "a FILE object of module \"std\"");
    return;
  }
  // A duplicate lets the destructor's fclose close only this copy, leaving the script's FILE open.
  int own = dup(fd);
  f_ = own >= 0 ? fdopen(own, "w") : nullptr;
  if (!f_) {
    // When fdopen fails, the duplicate is closed so it does not leak.
    if (own >= 0) close(own);
    JS_ThrowInternalError(st.ctx, "cannot write to file descriptor %d", fd);
    st.failed = true;
  }
}

StdFile::~StdFile() {
  // A moved-from StdFile has a null f_ and closes nothing.
  if (f_) fclose(f_);
}

}  // namespace qjsbind
