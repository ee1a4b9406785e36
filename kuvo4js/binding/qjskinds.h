// qjsbind argument and result kinds beyond the plain C++ types of qjsconv.h, one class each, with
// its rule in one sentence. A row function names a kind as a parameter (taken by const reference:
// `const ByteView& bytes`) or as its result; the kind converts once before the row runs, and a
// value it refuses ends the call with a TypeError before any native code runs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "qjsconv.h"

#if __has_include(<marplo.h>)
#include <marplo.h>
#define QJSBIND_HAVE_GUID 1
#endif

namespace qjsbind {

// ---- failures a row states itself ------------------------------------------------------------

// End the running native entry with an error instead of its result (for rules that only the row
// knows, such as a minimum buffer size). They need a native entry with a CallScope: every row has one.
QJSBIND_API void RefuseArg(int index, const char* what);    // TypeError "argument N must be WHAT"
QJSBIND_API void RefuseRange(int index, const char* what);  // RangeError "argument N must be WHAT"
QJSBIND_API void FailOutOfMemory();

// ---- bytes ---------------------------------------------------------------------------------------

// The bytes of a buffer value: an ArrayBuffer (shared or not) gives all its bytes, a typed array
// of any element type the window it views. False for any other value. A detached buffer has no
// bytes (null, 0). Never leaves an exception pending. The one reading of buffers in the system.
QJSBIND_API bool BufferBytes(JSContext* ctx, JSValueConst v, uint8_t** data, size_t* size, bool* isView = nullptr);

// Bytes from script: an ArrayBuffer or typed array gives its bytes (writable, valid while the call
// runs); undefined, null, 0 and 0n give none (null, size 0); anything else is refused.
class QJSBIND_API ByteView : public ArgKind {
 public:
  ByteView(CallState& st, const ArgList& a, int i);
  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // `want` cut to the bytes there are (negative counts as 0).
  size_t Clamp(int64_t want) const;

 protected:
  ByteView() = default;
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

// Room for text that a native call writes, in characters of Ch: 0 (none); an ArrayBuffer or typed
// array (its bytes); or an address the system handed out as a string's text buffer (GetBuffer of
// an SStringA/SStringW that script made) while it is still that string's buffer. Anything else,
// a made-up number included, is refused.
template <class Ch>
class TextOut : public ArgKind {
 public:
  TextOut(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    JSValueConst v = a[i].get();
    if (JS_IsObject(v)) {
      uint8_t* p = nullptr;
      size_t n = 0;
      if (BufferBytes(st.ctx, v, &p, &n)) {
        data_ = reinterpret_cast<Ch*>(p);
        chars_ = reinterpret_cast<uintptr_t>(p) % alignof(Ch) ? 0 : n / sizeof(Ch);
        if (!chars_) data_ = nullptr;
        return;
      }
    } else {
      int64_t addr = 0;
      if (!ConvInt64(st.ctx, v, &addr)) {
        st.failed = true;
        return;
      }
      if (addr == 0) return;
      const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(addr));
      chars_ = TextBufferChars(p, typeid(Ch*));
      if (chars_) {
        data_ = static_cast<Ch*>(const_cast<void*>(p));
        return;
      }
    }
    ThrowArgType(st.ctx, i, "0, an ArrayBuffer, a typed array or a string's buffer");
    st.failed = true;
  }
  Ch* data() const { return data_; }
  size_t chars() const { return chars_; }
  // `want` cut to the characters there are (negative counts as 0).
  int Clamp(int64_t want) const {
    if (want <= 0) return 0;
    uint64_t n = static_cast<uint64_t>(want) < chars_ ? static_cast<uint64_t>(want) : chars_;
    return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n);
  }

 private:
  Ch* data_ = nullptr;
  size_t chars_ = 0;
};

// Exactly N bytes from script: an ArrayBuffer (not a view) of exactly N bytes gives a copy of
// them; anything else gives none, without an error.
template <size_t N>
class ExactBytes : public ArgKind {
 public:
  ExactBytes(CallState& st, const ArgList& a, int i) {
    uint8_t* p = nullptr;
    size_t n = 0;
    bool view = false;
    if (!st.failed && BufferBytes(st.ctx, a[i].get(), &p, &n, &view) && !view && n == N && p) {
      std::memcpy(bytes_, p, N);
      present_ = true;
    }
  }
  bool present() const { return present_; }
  const uint8_t* data() const { return present_ ? bytes_ : nullptr; }

 private:
  uint8_t bytes_[N] = {};
  bool present_ = false;
};

// Bytes going out: a new ArrayBuffer holding a copy of them (an empty one for none).
struct ByteCopy {
  const void* data;
  size_t size;
};
template <>
struct ToJs<ByteCopy> {
  static JSValue make(JSContext* ctx, const ByteCopy& b) {
    return JS_NewArrayBufferCopy(ctx, static_cast<const uint8_t*>(b.data), b.data ? b.size : 0);
  }
};

#ifdef QJSBIND_HAVE_GUID
// GUIDs travel as ArrayBuffers of exactly 16 bytes in the GUID's memory order: a `const GUID*`
// parameter gets one from such a buffer and null from anything else; a GUID result is a new one.
template <>
struct Arg<const GUID*> {
  ExactBytes<sizeof(GUID)> bytes;
  GUID id{};
  Arg(CallState& st, const ArgList& a, int i) : bytes(st, a, i) {
    if (bytes.present()) std::memcpy(&id, bytes.data(), sizeof id);
  }
  Arg(Arg&&) = default;
  const GUID* get() const { return bytes.present() ? &id : nullptr; }
};
template <>
struct ToJs<GUID> {
  static JSValue make(JSContext* ctx, const GUID& id) { return ToJs<ByteCopy>::make(ctx, ByteCopy{&id, sizeof id}); }
};
#endif

// ---- objects -------------------------------------------------------------------------------------

// The holder of an object of class `cls` (or below it) whose native object is still there; null
// for undefined, null, 0 and 0n; anything else is refused ("<class> or 0").
QJSBIND_API void* HolderOrNone(CallState& st, JSValueConst v, int index, JSClassID cls);

// An object of class T or none: a bound object of T (or a class below it) gives its native object;
// undefined, null, 0 and 0n give none; anything else, a number included, is refused.
template <class T>
class OrNone : public ArgKind, public HeldObject {
 public:
  OrNone(CallState& st, const ArgList& a, int i) {
    if (st.failed) return;
    holder = static_cast<Holder*>(HolderOrNone(st, a[i].get(), i, JsClass<T>::Id()));
    if (holder) p_ = static_cast<T*>(holder->ptr);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A place for a native result: a plain script object (of no bound class, not a function) that
// receives the result as its element 0; anything else is refused.
class QJSBIND_API OutSlot : public ArgKind {
 public:
  OutSlot(CallState& st, const ArgList& a, int i);
  // Stores `v` (converted as a result) as element 0; false, with the call failed, when the
  // object refused it.
  template <class T>
  bool Set(T&& v) const {
    return Store(MakeJs(ctx_, std::forward<T>(v)));
  }
  // The same for an object that comes with a reference for the caller: once stored, it becomes
  // the script's (given back with Release; see GivesRef). When the store fails the reference stays
  // the caller's, to give back: the script never held it, even if a setter saw the object.
  template <class T>
  bool SetHandedOver(T* p) const {
    return StoreHandedOver(MakeJs(ctx_, p));
  }

 private:
  bool Store(JSValue v) const;            // takes over `v`
  bool StoreHandedOver(JSValue v) const;  // takes over `v`
  JSContext* ctx_ = nullptr;
  JSValueConst obj_ = JS_UNDEFINED;  // held by the argument list
};

// ---- texts and lists -----------------------------------------------------------------------------

// A text or nothing: a string gives its UTF-8 text; undefined, null, 0 and 0n give none (null);
// anything else is refused.
class QJSBIND_API TextOr0 : public ArgKind {
 public:
  TextOr0(CallState& st, const ArgList& a, int i);
  const char* get() const { return present_ ? text_.c_str() : nullptr; }

 private:
  std::string text_;
  bool present_ = false;
};

// A list of texts: an Array gives the UTF-8 text of each element (the string form of a
// non-string; an element whose reading throws is written out and counts as empty); anything else
// gives no list. An Array of more than 2^20 items ends the call with a RangeError (also IntList).
class QJSBIND_API TextList : public ArgKind {
 public:
  TextList(CallState& st, const ArgList& a, int i);
  bool present() const { return present_; }
  const std::vector<std::string>& items() const { return items_; }

 private:
  std::vector<std::string> items_;
  bool present_ = false;
};

// A list of integers: an Array gives the 32-bit conversion of each element; anything else gives
// no list. A conversion that throws ends the call.
class QJSBIND_API IntList : public ArgKind {
 public:
  IntList(CallState& st, const ArgList& a, int i);
  bool present() const { return present_; }
  const std::vector<int32_t>& items() const { return items_; }

 private:
  std::vector<int32_t> items_;
  bool present_ = false;
};

// ---- numbers -------------------------------------------------------------------------------------

// An index within Lo..Hi: the 32-bit conversion; outside the range a RangeError
// "index N is outside Lo..Hi" ends the call.
QJSBIND_API int IndexArg(CallState& st, JSValueConst v, int lo, int hi);
template <int Lo, int Hi>
class Index : public ArgKind {
 public:
  Index(CallState& st, const ArgList& a, int i) : v_(st.failed ? Lo : IndexArg(st, a[i].get(), Lo, Hi)) {}
  operator int() const { return v_; }

 private:
  int v_;
};

// ---- streams -------------------------------------------------------------------------------------

// A FILE object of the engine's "std" module, for writing: it is flushed, and its descriptor is
// duplicated into a stream of the call's own, closed when the call returns; undefined and null
// give none; anything else is refused.
class QJSBIND_API StdFile : public ArgKind {
 public:
  StdFile(CallState& st, const ArgList& a, int i);
  StdFile(StdFile&& o) noexcept : f_(o.f_) { o.f_ = nullptr; }
  StdFile(const StdFile&) = delete;
  StdFile& operator=(const StdFile&) = delete;
  ~StdFile();
  FILE* get() const { return f_; }

 private:
  FILE* f_ = nullptr;
};

}  // namespace qjsbind
