// The framework's XML interfaces: IXmlAttr, IXmlNode and IXmlDoc, non-owning wrappers that are not
// exported by name. Node and attribute results keep the document of `this` alive (xmlvalues.h).
#include <cstdlib>
#include <cstring>

#include "exports.h"
#include "qjsbind.h"
#include "xmlvalues.h"

using namespace qjsbind;
using KUVO::IStringW;
using KUVO::IXmlAttr;
using KUVO::IXmlDoc;
using KUVO::IXmlNode;
using kuvo4js::xml::KeepsDoc;

namespace {

// Arguments that designate another item take an XML object of that class (or 0): an address is
// never read as a node, an attribute or a document.

void IXmlNode_ToString(IXmlNode* node, const OrNone<IStringW>& out) { node->ToString(out.get()); }

IXmlNode* IXmlNode_AppendCopyNode(IXmlNode* node, const OrNone<IXmlNode>& src) {
  return node->AppendCopyNode(src.get());
}

IXmlNode* IXmlNode_PrependCopyNode(IXmlNode* node, const OrNone<IXmlNode>& src) {
  return node->PrependCopyNode(src.get());
}

IXmlAttr* IXmlNode_AppendCopyAttribute(IXmlNode* node, const OrNone<IXmlAttr>& src) {
  return node->AppendCopyAttribute(src.get());
}

IXmlAttr* IXmlNode_PrependCopyAttribute(IXmlNode* node, const OrNone<IXmlAttr>& src) {
  return node->PrependCopyAttribute(src.get());
}

void IXmlDoc_Copy(IXmlDoc* doc, const OrNone<IXmlDoc>& src) { doc->Copy(src.get()); }

// LoadBuffer(buffer, size, options, encoding): the buffer is an ArrayBuffer or typed array (a number
// is never read as memory); the size is cut to its length.
int IXmlDoc_LoadBuffer(IXmlDoc* doc, const ByteView& buffer, int64_t size, unsigned int options,
                       KUVO::_XmlEncoding enc) {
  return doc->LoadBuffer(buffer.data(), buffer.Clamp(size), options, enc);
}

// The in-place loaders would leave the document pointing into (or freeing) memory that the script
// or another native object owns. The document gets a copy of its own to parse in place and free.
int IXmlDoc_LoadOwnedCopy(IXmlDoc* doc, const ByteView& buffer, int64_t size, unsigned int options,
                          KUVO::_XmlEncoding enc) {
  size_t n = buffer.Clamp(size);
  if (!buffer.data() || n == 0) return doc->LoadBuffer(buffer.data(), n, options, enc);
  void* copy = std::malloc(n);
  if (!copy) {
    FailOutOfMemory();
    return 0;
  }
  std::memcpy(copy, buffer.data(), n);
  return doc->LoadBufferInplaceOwn(copy, n, options, enc);
}

// The outcome of the last load, written into a buffer of at least 24 bytes that the script passes
// (status: int32 at 0, offset: int64 at 8, encoding: int32 at 16).
void IXmlDoc_GetParseResult(IXmlDoc* doc, const ByteView& out) {
  if (!out.data() || out.size() < 24) {
    RefuseArg(0, "an ArrayBuffer of at least 24 bytes");
    return;
  }
  KUVO::_XmlParseResult r;
  doc->GetParseResult(&r);
  int32_t status = r.status, encoding = r.encoding;
  int64_t offset = r.offset;
  std::memset(out.data(), 0, 24);
  std::memcpy(out.data(), &status, 4);
  std::memcpy(out.data() + 8, &offset, 8);
  std::memcpy(out.data() + 16, &encoding, 4);
}

void IXmlDoc_SaveBinary(IXmlDoc* doc, const StdFile& file) { doc->SaveBinary(file.get()); }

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
    k.AddFunc("ToString", &IXmlNode_ToString)
        .AddFunc("GetPrivPtr", &IXmlNode::GetPrivPtr)
        .AddFunc("IsEmpty", &IXmlNode::IsEmpty)
        .AddFunc("Name", &IXmlNode::Name)
        .AddFunc("Value", &IXmlNode::Value)
        .AddFunc("set_userdata", &IXmlNode::set_userdata)
        .AddFunc("get_userdata", &IXmlNode::get_userdata)
        // Editing: the new items belong to the document of `this`.
        .AddFunc("AppendChild", &IXmlNode::AppendChild, KeepsDoc())
        .AddFunc("PrependChild", &IXmlNode::PrependChild, KeepsDoc())
        .AddFunc("AppendCopyNode", &IXmlNode_AppendCopyNode, KeepsDoc())
        .AddFunc("PrependCopyNode", &IXmlNode_PrependCopyNode, KeepsDoc())
        .AddFunc("AppendAttribute", &IXmlNode::AppendAttribute, KeepsDoc())
        .AddFunc("PrependAttribute", &IXmlNode::PrependAttribute, KeepsDoc())
        .AddFunc("AppendCopyAttribute", &IXmlNode_AppendCopyAttribute, KeepsDoc())
        .AddFunc("PrependCopyAttribute", &IXmlNode_PrependCopyAttribute, KeepsDoc())
        .AddFunc("RemoveAttribute", &IXmlNode::RemoveAttribute)
        .AddFunc("RemoveChild", &IXmlNode::RemoveChild)
        .AddFunc("RemoveAllChilden", &IXmlNode::RemoveAllChilden);
  }
  {
    JsClass<IXmlDoc> k(module, "IXmlDoc");
    k.NewClass(JsClass<IObjRef>::Id());
    k.AddFunc("GetPrivPtr", &IXmlDoc::GetPrivPtr)
        .AddFunc("Reset", &IXmlDoc::Reset)
        .AddFunc("Copy", &IXmlDoc_Copy)
        .AddFunc("LoadString", &IXmlDoc::LoadString)
        .AddFunc("LoadFile", &IXmlDoc::LoadFile)
        .AddFunc("LoadBuffer", &IXmlDoc_LoadBuffer)
        .AddFunc("LoadBufferInplace", &IXmlDoc_LoadOwnedCopy)
        .AddFunc("LoadBufferInplaceOwn", &IXmlDoc_LoadOwnedCopy)
        .AddFunc("GetParseResult", &IXmlDoc_GetParseResult)
        .AddFunc("SaveBinary", &IXmlDoc_SaveBinary)
        .AddFunc("SaveFile", &IXmlDoc::SaveFile)
        .AddFunc("Root", &IXmlDoc::Root, KeepsDoc());
  }
}
