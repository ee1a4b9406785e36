// The framework's 8-bit and wide strings: IStringA/IStringW (33 operations each, not exported) and
// the constructible SStringA/SStringW.
//
// A text handed in together with a length never lets the string read past that text: the length
// is clamped to the text (bytes of its UTF-8 form for the 8-bit string, characters for the wide
// one), and a value that is not a string counts as empty text.
#include <nollia4/sstring.h>

#include <string>
#include <type_traits>

#include "exports.h"
#include "qjsbind.h"

using namespace qjsbind;
using KUVO::IStringA;
using KUVO::IStringW;
using KUVO::SStringA;
using KUVO::SStringW;

namespace qjsbind {
// A string that script made goes with its remembered buffer.
template <>
struct Deleter<SStringA> {
  static void destroy(SStringA* p) {
    ForgetTextBufferOf(static_cast<IStringA*>(p));
    delete p;
  }
};
template <>
struct Deleter<SStringW> {
  static void destroy(SStringW* p) {
    ForgetTextBufferOf(static_cast<IStringW*>(p));
    delete p;
  }
};
}  // namespace qjsbind

namespace {

int ClampLen(int64_t want, size_t have) {
  if (want < 0 || static_cast<uint64_t>(want) > have) return static_cast<int>(have);
  return static_cast<int>(want);
}

// ---- hand-written members --------------------------------------------------------------------

// The 8-bit character as its byte value (0..255), so it reads the same as it is given back.
int IStringA_GetAt(IStringA* s, int i) { return static_cast<unsigned char>(s->GetAt(i)); }

// Assign2 and AppendStr of either width: the text and a length clamped to it.
template <class I, class Ch, void (I::*Op)(const Ch*, int)>
void TextWithLen(I* s, const std::basic_string<Ch>& text, int n) {
  (s->*Op)(text.c_str(), ClampLen(n, text.size()));
}

// A string grows at a script's request to at most kMaxGrowth characters (a number alone is no
// reason to allocate gigabytes); keeping or shortening its length is always allowed.
constexpr int kMaxGrowth = 1 << 26;
template <class I>
bool GrowthAllowed(I* s, int length) {
  if (length <= kMaxGrowth || length <= s->GetLength()) return true;
  RefuseRange(0, "a length of at most 67108864 characters");
  return false;
}

template <class I>
void SetLengthOf(I* s, int length) {
  if (GrowthAllowed(s, length)) s->SetLength(length);
}

// GetBuffer and GetBufferSetLength: the buffer's address. A string that script made remembers
// it, so a native call that writes text (ITranslatorMgr.tr) may take it back while it is still
// the string's buffer.
template <class I, class Ch>
size_t BufferChars(void* owner, const void* p) {
  I* s = static_cast<I*>(owner);
  return s->c_str() == p ? static_cast<size_t>(s->GetLength()) + 1 : 0;
}
template <class I, class Ch, Ch* (I::*Op)(int)>
Ch* BufferOf(JsProxy<I>& self, int n) {
  if (!GrowthAllowed(self.ptr, n)) return nullptr;
  Ch* p = (self.ptr->*Op)(n);
  if (self.owned) RegisterTextBuffer(p, typeid(Ch*), self.ptr, &BufferChars<I, Ch>);
  return p;
}

// Copy takes a string object of the same width (0 copies nothing); a number is never read as one.
template <class I>
void CopyFrom(I* s, const OrNone<I>& src) {
  if (src) s->Copy(src.get());
}

// ---- registration ----------------------------------------------------------------------------

// The 33 operations of either width, in slot order.
template <class I, class Ch>
void AddStringOps(JsClass<I>& k) {
  k.AddFunc("GetLength", &I::GetLength).AddFunc("IsEmpty", &I::IsEmpty).AddFunc("Empty", &I::Empty);
  if constexpr (std::is_same_v<I, IStringA>) {
    k.AddFunc("GetAt", &IStringA_GetAt);
  } else {
    k.AddFunc("GetAt", &I::GetAt);
  }
  k.AddFunc("SetAt", &I::SetAt)
      .AddFunc("c_str", &I::c_str)
      .AddFunc("Compare", &I::Compare)
      .AddFunc("CompareNoCase", &I::CompareNoCase)
      .AddFunc("TrimBlank", &I::TrimBlank)
      .AddFunc("InsertChar", &I::InsertChar)
      .AddFunc("Insert", &I::Insert)
      .AddFunc("Delete", &I::Delete)
      .AddFunc("ReplaceChar", &I::ReplaceChar)
      .AddFunc("Replace", &I::Replace)
      .AddFunc("Remove", &I::Remove)
      .AddFunc("FindChar", &I::FindChar)
      .AddFunc("ReverseFind", &I::ReverseFind)
      .AddFunc("Find", &I::Find)
      .AddFunc("GetBuffer", &BufferOf<I, Ch, &I::GetBuffer>)
      .AddFunc("ReleaseBuffer", &I::ReleaseBuffer)
      .AddFunc("GetBufferSetLength", &BufferOf<I, Ch, &I::GetBufferSetLength>)
      .AddFunc("SetLength", &SetLengthOf<I>)
      .AddFunc("Copy", &CopyFrom<I>)
      .AddFunc("Assign", &I::Assign)
      .AddFunc("Assign2", &TextWithLen<I, Ch, &I::Assign2>)
      .AddFunc("GetPrivData", &I::GetPrivData)
      .AddFunc("ToUpper", &I::ToUpper)
      .AddFunc("ToLower", &I::ToLower)
      .AddFunc("TrimRight", &I::TrimRight)
      .AddFunc("TrimLeft", &I::TrimLeft)
      .AddFunc("Trim", &I::Trim)
      .AddFunc("AppendChar", &I::AppendChar)
      .AddFunc("AppendStr", &TextWithLen<I, Ch, &I::AppendStr>);
}

// Constructors by the number of arguments: (), (text) or (text, length); any other count makes
// the empty string.
SStringA* NewStringA() { return new SStringA(); }
SStringA* NewStringAText(const std::string& text) { return new SStringA(text.c_str(), static_cast<int>(text.size())); }
SStringA* NewStringATextLen(const std::string& text, int len) {
  return new SStringA(text.c_str(), ClampLen(len, text.size()));
}

// The length counts bytes of the UTF-8 form; the wide text is what those bytes convert to.
SStringW* WideOfUtf8(const std::string& text, int len) {
  SStringA narrow(text.c_str(), len);
  return new SStringW(KUVO::SStrCpCvt::CvtA2W(narrow, CP_UTF8, 0));
}
SStringW* NewStringW() { return new SStringW(); }
SStringW* NewStringWText(const std::string& text) { return WideOfUtf8(text, static_cast<int>(text.size())); }
SStringW* NewStringWTextLen(const std::string& text, int len) { return WideOfUtf8(text, ClampLen(len, text.size())); }

}  // namespace

void Exp_IStringA(Module* module) {
  JsClass<IStringA> k(module, "IStringA");
  k.NewClass();
  AddStringOps<IStringA, char>(k);
}

void Exp_IStringW(Module* module) {
  JsClass<IStringW> k(module, "IStringW");
  k.NewClass();
  AddStringOps<IStringW, wchar_t>(k);
}

void Exp_SStringA(Module* module) {
  JsClass<SStringA> k(module, "SStringA");
  k.NewClass(JsClass<IStringA>::Id());
  k.AddCtor<&ByArgCount<&NewStringA, &NewStringAText, &NewStringATextLen>>(0);
}

void Exp_SStringW(Module* module) {
  JsClass<SStringW> k(module, "SStringW");
  k.NewClass(JsClass<IStringW>::Id());
  k.AddCtor<&ByArgCount<&NewStringW, &NewStringWText, &NewStringWTextLen>>(0);
}
