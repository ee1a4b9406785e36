// XML values that scripts create and walk with: SXmlAttr, SXmlNode and SXmlDoc. Every navigation
// step gives a new script object owning a copy of the framework's value, which keeps the document
// of the object it came from alive (xmlvalues.h).
#include "exports.h"
#include "qjsbind.h"
#include "xmlvalues.h"

using namespace qjsbind;
using KUVO::IXmlAttr;
using KUVO::IXmlNode;
using KUVO::SXmlAttr;
using KUVO::SXmlDoc;
using KUVO::SXmlNode;
using kuvo4js::xml::CopyKeepsDoc;
using kuvo4js::xml::KeepsDoc;

namespace {

// The copies designate what an XML object of the interface's class designates (or nothing for
// 0): a number is never read as the address of a node.
SXmlAttr* NewSXmlAttr(const OrNone<IXmlAttr>& src) { return new SXmlAttr(src.get()); }
SXmlNode* NewSXmlNode(const OrNone<IXmlNode>& src) { return new SXmlNode(src.get()); }
SXmlDoc* NewSXmlDoc() { return new SXmlDoc(); }

constexpr SXmlNode (SXmlNode::*kNextSibling)() const = &SXmlNode::next_sibling;
constexpr SXmlNode (SXmlNode::*kNextSibling2)(const wchar_t*, bool) const = &SXmlNode::next_sibling;
constexpr SXmlNode (SXmlNode::*kPrevSibling)() const = &SXmlNode::previous_sibling;
constexpr SXmlNode (SXmlNode::*kPrevSibling2)(const wchar_t*, bool) const = &SXmlNode::previous_sibling;

}  // namespace

void Exp_SXml(Module* module) {
  {
    JsClass<SXmlAttr> k(module, "SXmlAttr");
    k.NewClass(JsClass<IXmlAttr>::Id());
    k.AddCtor<&NewSXmlAttr>(0, CopyKeepsDoc());
    k.AddFunc("Next", &SXmlAttr::next_attribute, KeepsDoc()).AddFunc("Prev", &SXmlAttr::previous_attribute, KeepsDoc());
  }
  {
    JsClass<SXmlNode> k(module, "SXmlNode");
    k.NewClass(JsClass<IXmlNode>::Id());
    k.AddCtor<&NewSXmlNode>(0, CopyKeepsDoc());
    k.AddFunc("Attribute", &SXmlNode::attribute, KeepsDoc())
        .AddFunc("FirstAttribute", &SXmlNode::first_attribute, KeepsDoc())
        .AddFunc("LastAttribute", &SXmlNode::last_attribute, KeepsDoc())
        .AddFunc("Child", &SXmlNode::child, KeepsDoc())
        .AddFunc("FirstChild", &SXmlNode::first_child, KeepsDoc())
        .AddFunc("LastChild", &SXmlNode::last_child, KeepsDoc())
        .AddFunc("NextSibling", kNextSibling, KeepsDoc())
        .AddFunc("NextSibling2", kNextSibling2, KeepsDoc())
        .AddFunc("PrevSibling", kPrevSibling, KeepsDoc())
        .AddFunc("PrevSibling2", kPrevSibling2, KeepsDoc());
  }
  {
    JsClass<SXmlDoc> k(module, "SXmlDoc");
    k.NewClass(JsClass<KUVO::IXmlDoc>::Id());
    k.AddCtor<&NewSXmlDoc>(0);
    k.AddFunc("Root", &SXmlDoc::root, KeepsDoc());
  }
}
