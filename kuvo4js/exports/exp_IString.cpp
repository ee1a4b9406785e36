// The framework's 8-bit and wide strings: IStringA/IStringW (33 operations each, not exported) and
// the constructible SStringA/SStringW.
//
// A text handed in together with a length never lets the string read past that text: the length
// is clamped to the text (bytes of its UTF-8 form for the 8-bit string, characters for the wide
// one), and a value that is not a string counts as empty text.
#include <string>

#include "exports.h"
#include "qjsbind.h"

#include <nollia4/sstring.h>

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

void IStringA_Assign2(Context*, IStringA* s, ArgList& args) {
  TextAndLen t;
  if (ReadTextAndLen(args, t)) s->Assign2(t.utf8.c_str(), t.len);
}

void IStringA_AppendStr(Context*, IStringA* s, ArgList& args) {
  TextAndLen t;
  if (ReadTextAndLen(args, t)) s->AppendStr(t.utf8.c_str(), t.len);
}

void IStringW_Assign2(Context*, IStringW* s, ArgList& args) {
  std::wstring w;
  ConvWide(args.context(), args[0].get(), w);
  int32_t n = 0;
  if (!ConvInt32(args.context(), args[1].get(), &n)) {
    NoteConversionFailure();
    return;
  }
  s->Assign2(w.c_str(), ClampLen(n, w.size()));
}

void IStringW_AppendStr(Context*, IStringW* s, ArgList& args) {
  std::wstring w;
  ConvWide(args.context(), args[0].get(), w);
  int32_t n = 0;
  if (!ConvInt32(args.context(), args[1].get(), &n)) {
    NoteConversionFailure();
    return;
  }
  s->AppendStr(w.c_str(), ClampLen(n, w.size()));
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

template <class I>
void AddCommon(JsClass<I>& k) {
  k.AddFunc("GetLength", &I::GetLength).AddFunc("IsEmpty", &I::IsEmpty).AddFunc("Empty", &I::Empty);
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
  AddCommon(k);
  k.AddMethod("GetAt", &IStringA_GetAt)
      .AddFunc("SetAt", &IStringA::SetAt)
      .AddFunc("c_str", &IStringA::c_str)
      .AddFunc("Compare", &IStringA::Compare)
      .AddFunc("CompareNoCase", &IStringA::CompareNoCase)
      .AddFunc("TrimBlank", &IStringA::TrimBlank)
      .AddFunc("InsertChar", &IStringA::InsertChar)
      .AddFunc("Insert", &IStringA::Insert)
      .AddFunc("Delete", &IStringA::Delete)
      .AddFunc("ReplaceChar", &IStringA::ReplaceChar)
      .AddFunc("Replace", &IStringA::Replace)
      .AddFunc("Remove", &IStringA::Remove)
      .AddFunc("FindChar", &IStringA::FindChar)
      .AddFunc("ReverseFind", &IStringA::ReverseFind)
      .AddFunc("Find", &IStringA::Find)
      .AddFunc("GetBuffer", &IStringA::GetBuffer)
      .AddFunc("ReleaseBuffer", &IStringA::ReleaseBuffer)
      .AddFunc("GetBufferSetLength", &IStringA::GetBufferSetLength)
      .AddFunc("SetLength", &IStringA::SetLength)
      .AddMethod("Copy", &CopyFrom<IStringA>)
      .AddFunc("Assign", &IStringA::Assign)
      .AddMethod("Assign2", &IStringA_Assign2)
      .AddFunc("GetPrivData", &IStringA::GetPrivData)
      .AddFunc("ToUpper", &IStringA::ToUpper)
      .AddFunc("ToLower", &IStringA::ToLower)
      .AddFunc("TrimRight", &IStringA::TrimRight)
      .AddFunc("TrimLeft", &IStringA::TrimLeft)
      .AddFunc("Trim", &IStringA::Trim)
      .AddFunc("AppendChar", &IStringA::AppendChar)
      .AddMethod("AppendStr", &IStringA_AppendStr);
}

void Exp_IStringW(Module* module) {
  JsClass<IStringW> k(module, "IStringW");
  k.NewClass();
  AddCommon(k);
  k.AddFunc("GetAt", &IStringW::GetAt)
      .AddFunc("SetAt", &IStringW::SetAt)
      .AddFunc("c_str", &IStringW::c_str)
      .AddFunc("Compare", &IStringW::Compare)
      .AddFunc("CompareNoCase", &IStringW::CompareNoCase)
      .AddFunc("TrimBlank", &IStringW::TrimBlank)
      .AddFunc("InsertChar", &IStringW::InsertChar)
      .AddFunc("Insert", &IStringW::Insert)
      .AddFunc("Delete", &IStringW::Delete)
      .AddFunc("ReplaceChar", &IStringW::ReplaceChar)
      .AddFunc("Replace", &IStringW::Replace)
      .AddFunc("Remove", &IStringW::Remove)
      .AddFunc("FindChar", &IStringW::FindChar)
      .AddFunc("ReverseFind", &IStringW::ReverseFind)
      .AddFunc("Find", &IStringW::Find)
      .AddFunc("GetBuffer", &IStringW::GetBuffer)
      .AddFunc("ReleaseBuffer", &IStringW::ReleaseBuffer)
      .AddFunc("GetBufferSetLength", &IStringW::GetBufferSetLength)
      .AddFunc("SetLength", &IStringW::SetLength)
      .AddMethod("Copy", &CopyFrom<IStringW>)
      .AddFunc("Assign", &IStringW::Assign)
      .AddMethod("Assign2", &IStringW_Assign2)
      .AddFunc("GetPrivData", &IStringW::GetPrivData)
      .AddFunc("ToUpper", &IStringW::ToUpper)
      .AddFunc("ToLower", &IStringW::ToLower)
      .AddFunc("TrimRight", &IStringW::TrimRight)
      .AddFunc("TrimLeft", &IStringW::TrimLeft)
      .AddFunc("Trim", &IStringW::Trim)
      .AddFunc("AppendChar", &IStringW::AppendChar)
      .AddMethod("AppendStr", &IStringW_AppendStr);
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
