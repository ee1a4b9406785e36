// Primitive conversions between script values and native numbers, characters and texts, and the
// WeakValue conversions built on them.
#include <marplo.h>

#include <limits>

#include "qjsbind.h"

namespace qjsbind {

namespace {

// Calls `use(text, length)` with the UTF-8 text of a string value. False when the engine cannot
// convert it (out of memory): its exception is then pending.
template <class Use>
bool WithText(JSContext* ctx, JSValueConst v, Use&& use) {
  size_t len = 0;
  const char* s = JS_ToCStringLen2(ctx, &len, v, 0);
  if (!s) return false;
  use(s, len);
  JS_FreeCString(ctx, s);
  return true;
}

// A character parameter: a number gives its low bits, a string the character that `fromText`
// reads from its text, anything else 0.
template <class Ch, class FromText>
Ch CharOf(JSContext* ctx, JSValueConst v, FromText fromText) {
  int tag = JS_VALUE_GET_TAG(v);
  if (tag == JS_TAG_INT || tag == JS_TAG_FLOAT64) {
    int32_t x = 0;
    // The value is truncated toward zero and wrapped to 32 bits, and the cast then keeps the low
    // bits of that result: 321 becomes 65, which is 'A' for a char.
    JS_ToInt32(ctx, &x, v);  // numbers never throw
    return static_cast<Ch>(x);
  }
  Ch c = 0;
  // A failure to read the text notes a conversion failure and leaves the engine's exception
  // pending. Values that are neither numbers nor strings give 0 without noting anything.
  if (tag == JS_TAG_STRING && !WithText(ctx, v, [&](const char* s, size_t len) { c = fromText(s, len); }))
    NoteConversionFailure();
  return c;
}

// The text of a string value through `assign`; false (nothing assigned, no exception left) for
// anything else.
template <class Assign>
bool TextOf(JSContext* ctx, JSValueConst v, Assign&& assign) {
  if (!JS_IsString(v)) return false;
  if (WithText(ctx, v, assign)) return true;
  // The pending exception is taken and freed, so callers see only false and the context is left
  // without an error.
  JS_FreeValue(ctx, JS_GetException(ctx));
  return false;
}

}  // namespace

// BigInt values are read as 64 bits and keep only their low 32 bits: 0x100000005 gives 5. Any
// other value goes through the engine's ToInt32. On failure `out` is zeroed and the engine's
// exception stays pending.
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
  // Small integers are read straight from the value, without calling the engine.
  if (tag == JS_TAG_INT) {
    *out = JS_VALUE_GET_INT(v);
    return true;
  }
  // BigInt values go through the BigInt reader and all other values through ToInt64.
  int r = tag == JS_TAG_BIG_INT ? JS_ToBigInt64(ctx, out, v) : JS_ToInt64(ctx, out, v);
  if (r < 0) {
    *out = 0;
    return false;
  }
  return true;
}

char ConvChar(JSContext* ctx, JSValueConst v) {
  // Only a one-byte text gives a character. "ab", "" and a multi-byte character such as "é" all
  // give '\0'.
  return CharOf<char>(ctx, v, [](const char* s, size_t len) { return len == 1 ? s[0] : '\0'; });
}

wchar_t ConvWChar(JSContext* ctx, JSValueConst v) {
  return CharOf<wchar_t>(ctx, v, [](const char* s, size_t len) {
    // The length check admits only texts of one to three bytes before converting. A short text of
    // several characters, such as "abc", still gives its first character 'a'.
    std::wstring w = len >= 1 && len <= 3 ? Utf8ToWide(s, len) : std::wstring();
    return w.empty() ? L'\0' : w[0];
  });
}

bool ConvUtf8(JSContext* ctx, JSValueConst v, std::string& out) {
  // The output is cleared first, so a non-string or a failed read leaves it empty.
  out.clear();
  return TextOf(ctx, v, [&](const char* s, size_t len) { out.assign(s, len); });
}

bool ConvWide(JSContext* ctx, JSValueConst v, std::wstring& out) {
  out.clear();
  return TextOf(ctx, v, [&](const char* s, size_t len) { out = Utf8ToWide(s, len); });
}

std::wstring Utf8ToWide(const char* s, size_t len) {
  std::wstring out;
  // The length limit keeps the cast to int below from overflowing. An empty text returns empty
  // without calling the system.
  if (!s || len == 0 || len > 0x7fffffff) return out;
  // The first call only measures the wide length, and the second call fills the buffer of that
  // size.
  int n = MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(len), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  n = MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(len), &out[0], n);
  // If the filling call fails, the result is emptied rather than left holding zeros.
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
  auto assign = [&](const char* s, size_t len) { out = KUVO::SStringA(s, static_cast<int>(len)); };
  // Strings are read directly. Any other value is stringified first, so 12 becomes "12", unlike
  // ConvUtf8.
  if (JS_IsString(v)) return WithText(ctx, v, assign);
  JSValue str = JS_ToString(ctx, v);
  // If stringifying throws, its exception stays pending and the output is reset to empty.
  if (JS_IsException(str)) {
    out = KUVO::SStringA();
    return false;
  }
  bool ok = WithText(ctx, str, assign);
  JS_FreeValue(ctx, str);
  return ok;
}
#endif

// ---- WeakValue conversions -----------------------------------------------------------------------

int32_t WeakValue::ToInt32() const {
  int32_t x = 0;
  if (!ctx_) return 0;
  if (!ConvInt32(ctx_, v_, &x)) NoteConversionFailure();
  return x;
}

// The 32-bit result is reinterpreted as unsigned, so -1 becomes 4294967295.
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
  // Without an engine, only the boolean true counts as true. The integer 1 gives false.
  return ctx_ ? JS_ToBool(ctx_, v_) > 0 : JS_VALUE_GET_TAG(v_) == JS_TAG_BOOL && JS_VALUE_GET_BOOL(v_);
}

std::string WeakValue::ToString() const {
  std::string s;
  // Non-strings give an empty text, and no failure is noted.
  if (ctx_) ConvUtf8(ctx_, v_, s);
  return s;
}

std::wstring WeakValue::ToWString() const {
  std::wstring s;
  if (ctx_) ConvWide(ctx_, v_, s);
  return s;
}

WeakValue::operator char() const { return ctx_ ? ConvChar(ctx_, v_) : 0; }
// This conversion reads the value as a number through ToInt32, not by the character rule of
// operator char.
WeakValue::operator unsigned char() const { return static_cast<unsigned char>(ToInt32()); }
WeakValue::operator wchar_t() const { return ctx_ ? ConvWChar(ctx_, v_) : 0; }
WeakValue::operator unsigned int() const { return ToUint32(); }

WeakValue::operator const wchar_t*() const {
  std::wstring w;
  CallScope* scope = CallScope::Current();
  // The result is null when there is no call scope, no context, or the value is not a string.
  // Otherwise the text is handed to scope->Keep, and the pointer comes from that call.
  if (!scope || !ctx_ || !ConvWide(ctx_, v_, w)) return nullptr;
  return scope->Keep(std::move(w));
}

template <>
void SetValue<std::string>(std::string& target, const Value& value) {
  // A missing context or a non-string clears the target.
  if (!value.context() || !ConvUtf8(value.context(), value.get(), target)) target.clear();
}

#ifdef QJSBIND_HAVE_SSTRING
WeakValue::operator KUVO::SStringA() const {
  KUVO::SStringA s;
  // On failure the conversion is noted and the result is reset, so no partial text is returned.
  if (ctx_ && !ConvSStringA(ctx_, v_, s)) {
    NoteConversionFailure();
    s = KUVO::SStringA();
  }
  return s;
}

template <>
void SetValue<KUVO::SStringA>(KUVO::SStringA& target, const Value& value) {
  std::string s;
  // This uses ConvUtf8, so non-strings give an empty string, whereas operator SStringA stringifies
  // them.
  if (value.context() && ConvUtf8(value.context(), value.get(), s))
    target = KUVO::SStringA(s.data(), static_cast<int>(s.size()));
  else
    target = KUVO::SStringA();
}
#endif

}  // namespace qjsbind
