// The framework's XML interfaces: IXmlAttr, IXmlNode and IXmlDoc, non-owning wrappers that are not
// exported by name.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "exports.h"
#include "qjsbind.h"
#include "xmlvalues.h"

using namespace qjsbind;
using KUVO::IXmlAttr;
using KUVO::IXmlDoc;
using KUVO::IXmlNode;
using KUVO::SXmlDoc;

namespace kuvo4js {
namespace xml {

namespace {
const char kDocLink[] = "__xmlDoc";
}

void LinkDoc(JSContext* ctx, JSValueConst source, JSValueConst result) {
  if (!JS_IsObject(source) || !JS_IsObject(result)) return;
  JSValue link = JS_UNDEFINED;
  JSClassID docId = JsClass<SXmlDoc>::class_id_;
  if (docId != 0 && JS_GetObjectClassID(source) == docId) {
    auto* h = static_cast<JsProxy<SXmlDoc>*>(JS_GetOpaque(source, docId));
    if (h && h->owned) link = JS_DupValue(ctx, source);
  } else {
    JSAtom atom = JS_NewAtom(ctx, kDocLink);
    JSPropertyDescriptor desc;
    int found = JS_GetOwnProperty(ctx, &desc, source, atom);
    JS_FreeAtom(ctx, atom);
    if (found < 0) {
      JS_FreeValue(ctx, JS_GetException(ctx));
    } else if (found > 0) {
      link = desc.value;
      JS_FreeValue(ctx, desc.getter);
      JS_FreeValue(ctx, desc.setter);
    }
  }
  if (JS_IsUndefined(link)) return;
  if (JS_DefinePropertyValueStr(ctx, result, kDocLink, link, 0) < 0) JS_FreeValue(ctx, JS_GetException(ctx));
}

}  // namespace xml
}  // namespace kuvo4js

namespace {

using kuvo4js::xml::AddIfaceArg;
using kuvo4js::xml::AddLinked;

// The bytes a buffer loader reads: an ArrayBuffer or typed array (the length is clamped to it), or
// an address that native code handed to script (the caller vouches for its size).
struct BufferSource {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

bool ReadBuffer(JSContext* ctx, const ArgList& args, BufferSource& out) {
  JSValueConst v = args[0].get();
  int64_t want = 0;
  if (!ConvInt64(ctx, args[1].get(), &want)) return false;
  if (want < 0) want = 0;
  if (JS_IsObject(v)) {
    size_t offset = 0, length = 0, total = 0;
    JSValue backing = JS_UNDEFINED;
    const uint8_t* base = nullptr;
    if (JS_IsTypedArrayBuffer(ctx, v)) {
      backing = JS_GetTypedArrayBuffer(ctx, v, &offset, &length, nullptr);
      if (JS_IsException(backing)) return false;
      base = JS_GetArrayBuffer(ctx, &total, backing);
      JS_FreeValue(ctx, backing);
    } else {
      base = JS_GetArrayBuffer(ctx, &total, v);
      length = total;
    }
    if (!base) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      ThrowArgType(ctx, 0, "an ArrayBuffer, a typed array or a buffer address");
      return false;
    }
    out.data = base + offset;
    out.size = static_cast<uint64_t>(want) < length ? static_cast<size_t>(want) : length;
    return true;
  }
  if (JS_IsUndefined(v) || JS_IsNull(v)) {
    out.size = static_cast<size_t>(want);
    return true;
  }
  int64_t addr = 0;
  if (!ConvInt64(ctx, v, &addr)) return false;
  out.data = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(addr));
  out.size = static_cast<size_t>(want);
  return true;
}

bool ReadLoadOptions(const ArgList& args, unsigned int* options, KUVO::_XmlEncoding* enc) {
  int32_t o = 0, e = 0;
  if (!ConvInt32(args.context(), args[2].get(), &o) || !ConvInt32(args.context(), args[3].get(), &e)) return false;
  *options = static_cast<unsigned int>(o);
  *enc = static_cast<KUVO::_XmlEncoding>(e);
  return true;
}

int IXmlDoc_LoadBuffer(Context* c, IXmlDoc* doc, ArgList& args) {
  BufferSource src;
  unsigned int options = 0;
  KUVO::_XmlEncoding enc = KUVO::enc_auto;
  if (!ReadBuffer(c->context(), args, src) || !ReadLoadOptions(args, &options, &enc)) {
    NoteConversionFailure();
    return 0;
  }
  return doc->LoadBuffer(src.data, src.size, options, enc);
}

// The in-place loaders would leave the document pointing into (or freeing) memory that the script
// or another native object owns. The document gets a copy of its own to parse in place and free.
int LoadOwnedCopy(Context* c, IXmlDoc* doc, ArgList& args) {
  BufferSource src;
  unsigned int options = 0;
  KUVO::_XmlEncoding enc = KUVO::enc_auto;
  if (!ReadBuffer(c->context(), args, src) || !ReadLoadOptions(args, &options, &enc)) {
    NoteConversionFailure();
    return 0;
  }
  if (!src.data || src.size == 0) return doc->LoadBuffer(src.data, src.size, options, enc);
  void* copy = std::malloc(src.size);
  if (!copy) {
    JS_ThrowOutOfMemory(c->context());
    NoteConversionFailure();
    return 0;
  }
  std::memcpy(copy, src.data, src.size);
  return doc->LoadBufferInplaceOwn(copy, src.size, options, enc);
}

// The outcome of the last load, written into an ArrayBuffer or typed array that the script passes
// (status: int32 at 0, offset: int64 at 8, encoding: int32 at 16).
void IXmlDoc_GetParseResult(Context* c, IXmlDoc* doc, ArgList& args) {
  JSContext* ctx = c->context();
  JSValueConst v = args[0].get();
  uint8_t* base = nullptr;
  size_t offset = 0, length = 0;
  if (JS_IsObject(v)) {
    size_t total = 0;
    if (JS_IsTypedArrayBuffer(ctx, v)) {
      JSValue backing = JS_GetTypedArrayBuffer(ctx, v, &offset, &length, nullptr);
      if (!JS_IsException(backing)) {
        base = JS_GetArrayBuffer(ctx, &total, backing);
        JS_FreeValue(ctx, backing);
      }
    } else {
      base = JS_GetArrayBuffer(ctx, &total, v);
      length = total;
    }
    if (!base) JS_FreeValue(ctx, JS_GetException(ctx));
  }
  if (!base || length < 24) {
    ThrowArgType(ctx, 0, "an ArrayBuffer of at least 24 bytes");
    NoteConversionFailure();
    return;
  }
  KUVO::_XmlParseResult r;
  doc->GetParseResult(&r);
  int32_t status = r.status, encoding = r.encoding;
  int64_t off = r.offset;
  uint8_t* out = base + offset;
  std::memset(out, 0, 24);
  std::memcpy(out, &status, 4);
  std::memcpy(out + 8, &off, 8);
  std::memcpy(out + 16, &encoding, 4);
}

// Writes to a std FILE object of the engine's "std" module; null or undefined writes nothing.
void IXmlDoc_SaveBinary(Context* c, IXmlDoc* doc, ArgList& args) {
  JSContext* ctx = c->context();
  JSValueConst v = args[0].get();
  if (JS_IsUndefined(v) || JS_IsNull(v)) {
    doc->SaveBinary(nullptr);
    return;
  }
  int fd = -1;
  if (JS_IsObject(v)) {
    bool threw = false;
    JSValue flush = JS_GetPropertyStr(ctx, v, "flush");
    JSValue fileno = JS_IsException(flush) ? JS_UNDEFINED : JS_GetPropertyStr(ctx, v, "fileno");
    threw = JS_IsException(flush) || JS_IsException(fileno);
    if (!threw && JS_IsFunction(ctx, flush) && JS_IsFunction(ctx, fileno)) {
      JSValue r = JS_Call(ctx, flush, v, 0, nullptr);
      threw = JS_IsException(r);
      JS_FreeValue(ctx, r);
      if (!threw) {
        r = JS_Call(ctx, fileno, v, 0, nullptr);
        int32_t n = -1;
        threw = JS_IsException(r) || JS_ToInt32(ctx, &n, r) < 0;
        if (!threw) fd = n;
        JS_FreeValue(ctx, r);
      }
    }
    JS_FreeValue(ctx, flush);
    JS_FreeValue(ctx, fileno);
    if (threw) {
      NoteConversionFailure();
      return;
    }
  }
  if (fd < 0) {
    ThrowArgType(ctx, 0, "a FILE object of module \"std\"");
    NoteConversionFailure();
    return;
  }
  int own = dup(fd);
  FILE* f = own >= 0 ? fdopen(own, "w") : nullptr;
  if (!f) {
    if (own >= 0) close(own);
    JS_ThrowInternalError(ctx, "cannot write to file descriptor %d", fd);
    NoteConversionFailure();
    return;
  }
  doc->SaveBinary(f);
  fclose(f);
}

}  // namespace

void Exp_IXml(Module* module) {
  {
    JsClass<IXmlAttr> k(module, "IXmlAttr");
    k.NewClass();
    k.AddFunc("GetPrivPtr", &IXmlAttr::GetPrivPtr)
        .AddFunc("IsEmpty", &IXmlAttr::IsEmpty)
        .AddFunc("Name", &IXmlAttr::Name)
        .AddFunc("Value", &IXmlAttr::Value)
        .AddFunc("set_userdata", &IXmlAttr::set_userdata)
        .AddFunc("get_userdata", &IXmlAttr::get_userdata)
        .AddFunc("AsInt", &IXmlAttr::AsInt)
        .AddFunc("AsUint", &IXmlAttr::AsUint)
        .AddFunc("AsFloat", &IXmlAttr::AsFloat)
        .AddFunc("AsDouble", &IXmlAttr::AsDouble)
        .AddFunc("AsBool", &IXmlAttr::AsBool);
  }
  {
    JsClass<IXmlNode> k(module, "IXmlNode");
    k.NewClass();
    AddIfaceArg<IXmlNode, KUVO::IStringW, &IXmlNode::ToString>(k, "ToString");
    k.AddFunc("GetPrivPtr", &IXmlNode::GetPrivPtr)
        .AddFunc("IsEmpty", &IXmlNode::IsEmpty)
        .AddFunc("Name", &IXmlNode::Name)
        .AddFunc("Value", &IXmlNode::Value)
        .AddFunc("set_userdata", &IXmlNode::set_userdata)
        .AddFunc("get_userdata", &IXmlNode::get_userdata);
    AddLinked<IXmlNode, &IXmlNode::AppendChild>(k, "AppendChild");
    AddLinked<IXmlNode, &IXmlNode::PrependChild>(k, "PrependChild");
    AddIfaceArg<IXmlNode, IXmlNode, &IXmlNode::AppendCopyNode>(k, "AppendCopyNode");
    AddIfaceArg<IXmlNode, IXmlNode, &IXmlNode::PrependCopyNode>(k, "PrependCopyNode");
    AddLinked<IXmlNode, &IXmlNode::AppendAttribute>(k, "AppendAttribute");
    AddLinked<IXmlNode, &IXmlNode::PrependAttribute>(k, "PrependAttribute");
    AddIfaceArg<IXmlNode, IXmlAttr, &IXmlNode::AppendCopyAttribute>(k, "AppendCopyAttribute");
    AddIfaceArg<IXmlNode, IXmlAttr, &IXmlNode::PrependCopyAttribute>(k, "PrependCopyAttribute");
    k.AddFunc("RemoveAttribute", &IXmlNode::RemoveAttribute)
        .AddFunc("RemoveChild", &IXmlNode::RemoveChild)
        .AddFunc("RemoveAllChilden", &IXmlNode::RemoveAllChilden);
  }
  {
    JsClass<IXmlDoc> k(module, "IXmlDoc");
    k.NewClass(JsClass<IObjRef>::class_id_);
    k.AddFunc("GetPrivPtr", &IXmlDoc::GetPrivPtr).AddFunc("Reset", &IXmlDoc::Reset);
    AddIfaceArg<IXmlDoc, IXmlDoc, &IXmlDoc::Copy>(k, "Copy");
    k.AddFunc("LoadString", &IXmlDoc::LoadString)
        .AddFunc("LoadFile", &IXmlDoc::LoadFile)
        .AddMethod("LoadBuffer", &IXmlDoc_LoadBuffer)
        .AddMethod("LoadBufferInplace", &LoadOwnedCopy)
        .AddMethod("LoadBufferInplaceOwn", &LoadOwnedCopy)
        .AddMethod("GetParseResult", &IXmlDoc_GetParseResult)
        .AddMethod("SaveBinary", &IXmlDoc_SaveBinary)
        .AddFunc("SaveFile", &IXmlDoc::SaveFile);
    AddLinked<IXmlDoc, &IXmlDoc::Root>(k, "Root");
  }
}
