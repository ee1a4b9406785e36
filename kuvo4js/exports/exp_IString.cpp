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

namespace {

int ClampLen(int64_t want, size_t have) {
  if (want < 0 || static_cast<uint64_t>(want) > have) return static_cast<int>(have);
  return static_cast<int>(want);
}

// Text of the first argument (empty for non-strings) and the length from the second, clamped.
struct TextAndLen {
  std::string utf8;
  int len = 0;
};

bool ReadTextAndLen(ArgList& args, TextAndLen& out) {
  ConvUtf8(args.context(), args[0].get(), out.utf8);
  int32_t n = 0;
  if (!ConvInt32(args.context(), args[1].get(), &n)) {
    NoteConversionFailure();
    return false;
  }
  out.len = ClampLen(n, out.utf8.size());
  return true;
}

// ---- hand-written members --------------------------------------------------------------------

// The 8-bit character as its byte value (0..255), so it reads the same as it is given back.
int IStringA_GetAt(Context*, IStringA* s, ArgList& args) {
  int i = args[0].ToInt32();
  return static_cast<unsigned char>(s->GetAt(i));
}

void ReadText(JSContext* ctx, JSValueConst v, std::string& out) { ConvUtf8(ctx, v, out); }
void ReadText(JSContext* ctx, JSValueConst v, std::wstring& out) { ConvWide(ctx, v, out); }

// Assign2 and AppendStr of either width: the text and a length clamped to it.
template <class I, class Ch, void (I::*Op)(const Ch*, int)>
void TextWithLen(Context*, I* s, ArgList& args) {
  std::basic_string<Ch> text;
  ReadText(args.context(), args[0].get(), text);
  int32_t n = 0;
  if (!ConvInt32(args.context(), args[1].get(), &n)) {
    NoteConversionFailure();
    return;
  }
  (s->*Op)(text.c_str(), ClampLen(n, text.size()));
}

// Copy takes a string object of the same width; a number is never read as one.
template <class I>
void CopyFrom(Context* c, I* s, ArgList& args) {
  JSContext* ctx = c->context();
  JSValueConst v = args[0].get();
  if (JS_IsUndefined(v) || JS_IsNull(v)) return;
  void* h = JS_IsObject(v) ? HolderOf(ctx, v, JsClass<I>::class_id_, nullptr) : nullptr;
  I* src = h ? static_cast<JsProxy<I>*>(h)->ptr : nullptr;
  if (!src) {
    ThrowArgType(ctx, 0, BoundClassName(JsClass<I>::class_id_).c_str());
    NoteConversionFailure();
    return;
  }
  s->Copy(src);
}

// ---- registration ----------------------------------------------------------------------------

// The 33 operations of either width, in slot order.
template <class I, class Ch>
void AddStringOps(JsClass<I>& k) {
  k.AddFunc("GetLength", &I::GetLength).AddFunc("IsEmpty", &I::IsEmpty).AddFunc("Empty", &I::Empty);
  if constexpr (std::is_same_v<I, IStringA>) {
    k.AddMethod("GetAt", &IStringA_GetAt);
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
      .AddFunc("GetBuffer", &I::GetBuffer)
      .AddFunc("ReleaseBuffer", &I::ReleaseBuffer)
      .AddFunc("GetBufferSetLength", &I::GetBufferSetLength)
      .AddFunc("SetLength", &I::SetLength)
      .AddMethod("Copy", &CopyFrom<I>)
      .AddFunc("Assign", &I::Assign)
      .AddMethod("Assign2", &TextWithLen<I, Ch, &I::Assign2>)
      .AddFunc("GetPrivData", &I::GetPrivData)
      .AddFunc("ToUpper", &I::ToUpper)
      .AddFunc("ToLower", &I::ToLower)
      .AddFunc("TrimRight", &I::TrimRight)
      .AddFunc("TrimLeft", &I::TrimLeft)
      .AddFunc("Trim", &I::Trim)
      .AddFunc("AppendChar", &I::AppendChar)
      .AddMethod("AppendStr", &TextWithLen<I, Ch, &I::AppendStr>);
}

SStringA* newStringA(ArgList& args) {
  if (args.size() == 2) {
    TextAndLen t;
    if (!ReadTextAndLen(args, t)) return nullptr;
    return new SStringA(t.utf8.c_str(), t.len);
  }
  if (args.size() == 1) {
    std::string u;
    ConvUtf8(args.context(), args[0].get(), u);
    return new SStringA(u.c_str(), static_cast<int>(u.size()));
  }
  return new SStringA();
}

// The length counts bytes of the UTF-8 form; the wide text is what those bytes convert to.
SStringW* newStringW(ArgList& args) {
  if (args.size() == 2 || args.size() == 1) {
    TextAndLen t;
    if (args.size() == 2) {
      if (!ReadTextAndLen(args, t)) return nullptr;
    } else {
      ConvUtf8(args.context(), args[0].get(), t.utf8);
      t.len = static_cast<int>(t.utf8.size());
    }
    SStringA narrow(t.utf8.c_str(), t.len);
    return new SStringW(KUVO::SStrCpCvt::CvtA2W(narrow, CP_UTF8, 0));
  }
  return new SStringW();
}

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
  k.NewClass(JsClass<IStringA>::class_id_);
  k.AddCtor<&newStringA>(0);
}

void Exp_SStringW(Module* module) {
  JsClass<SStringW> k(module, "SStringW");
  k.NewClass(JsClass<IStringW>::class_id_);
  k.AddCtor<&newStringW>(0);
}
