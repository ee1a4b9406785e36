// XML values that scripts create and walk with: SXmlAttr, SXmlNode and SXmlDoc. Every navigation
// step gives a new script object owning a copy of the framework's value.
#include "exports.h"
#include "qjsbind.h"
#include "xmlvalues.h"

using namespace qjsbind;
using KUVO::IXmlAttr;
using KUVO::IXmlNode;
using KUVO::SXmlAttr;
using KUVO::SXmlDoc;
using KUVO::SXmlNode;

namespace {

using kuvo4js::xml::AddLinked;
using kuvo4js::xml::LinkDoc;

// The value that the first argument designates: an XML object of the interface's class (or below
// it); none for a missing argument, undefined, null or 0. Anything else is refused: a number is
// never read as the address of a node.
template <class I>
bool DesignatedItem(ArgList& args, const I** out) {
  *out = nullptr;
  JSContext* ctx = args.context();
  JSValueConst v = args[0].get();
  if (JS_IsUndefined(v) || JS_IsNull(v)) return true;
  if (JS_IsObject(v)) {
    void* h = HolderOf(ctx, v, JsClass<I>::class_id_, nullptr);
    if (h) {
      *out = static_cast<JsProxy<I>*>(h)->ptr;
      return true;
    }
  } else {
    int64_t n = -1;
    if (JS_VALUE_GET_TAG(v) == JS_TAG_INT || JS_VALUE_GET_TAG(v) == JS_TAG_FLOAT64 ||
        JS_VALUE_GET_TAG(v) == JS_TAG_BIG_INT) {
      if (!ConvInt64(ctx, v, &n)) {
        NoteConversionFailure();
        return false;
      }
      if (n == 0) return true;
    }
  }
  ThrowArgType(ctx, 0, BoundClassName(JsClass<I>::class_id_).c_str());
  NoteConversionFailure();
  return false;
}

SXmlAttr* NewSXmlAttr(ArgList& args) {
  const IXmlAttr* src = nullptr;
  if (!DesignatedItem<IXmlAttr>(args, &src)) return nullptr;
  return new SXmlAttr(src);
}

SXmlNode* NewSXmlNode(ArgList& args) {
  const IXmlNode* src = nullptr;
  if (!DesignatedItem<IXmlNode>(args, &src)) return nullptr;
  return new SXmlNode(src);
}

SXmlDoc* NewSXmlDoc(ArgList&) { return new SXmlDoc(); }

// A copy keeps the document of what it was copied from alive, as the navigation results do.
template <class T, class C, T* (*Create)(ArgList&)>
JSValue LinkedCtor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int magic) {
  JSValue obj = ObjConstructor<T, C, Create>(ctx, new_target, argc, argv, magic);
  if (!JS_IsException(obj) && argc > 0) LinkDoc(ctx, argv[0], obj);
  return obj;
}

template <class T, T* (*Create)(ArgList&)>
void AddLinkedCtor(JsClass<T>& k) {
  JSCFunctionType ft;
  ft.constructor_magic = &LinkedCtor<T, JsClass<T>, Create>;
  JSValue ctor = JS_NewCFunction2(k.context(), ft.generic, k.name(), 0, JS_CFUNC_constructor_magic, 0);
  JS_SetConstructor(k.context(), ctor, k.prototype().get());
  k.module()->Export(k.name(), ctor);
}

constexpr SXmlNode (SXmlNode::*kNextSibling)() const = &SXmlNode::next_sibling;
constexpr SXmlNode (SXmlNode::*kNextSibling2)(const wchar_t*, bool) const = &SXmlNode::next_sibling;
constexpr SXmlNode (SXmlNode::*kPrevSibling)() const = &SXmlNode::previous_sibling;
constexpr SXmlNode (SXmlNode::*kPrevSibling2)(const wchar_t*, bool) const = &SXmlNode::previous_sibling;

}  // namespace

void Exp_SXml(Module* module) {
  {
    JsClass<SXmlAttr> k(module, "SXmlAttr");
    k.NewClass(JsClass<IXmlAttr>::class_id_);
    AddLinkedCtor<SXmlAttr, &NewSXmlAttr>(k);
    AddLinked<SXmlAttr, &SXmlAttr::next_attribute>(k, "Next");
    AddLinked<SXmlAttr, &SXmlAttr::previous_attribute>(k, "Prev");
  }
  {
    JsClass<SXmlNode> k(module, "SXmlNode");
    k.NewClass(JsClass<IXmlNode>::class_id_);
    AddLinkedCtor<SXmlNode, &NewSXmlNode>(k);
    AddLinked<SXmlNode, &SXmlNode::attribute>(k, "Attribute");
    AddLinked<SXmlNode, &SXmlNode::first_attribute>(k, "FirstAttribute");
    AddLinked<SXmlNode, &SXmlNode::last_attribute>(k, "LastAttribute");
    AddLinked<SXmlNode, &SXmlNode::child>(k, "Child");
    AddLinked<SXmlNode, &SXmlNode::first_child>(k, "FirstChild");
    AddLinked<SXmlNode, &SXmlNode::last_child>(k, "LastChild");
    AddLinked<SXmlNode, kNextSibling>(k, "NextSibling");
    AddLinked<SXmlNode, kNextSibling2>(k, "NextSibling2");
    AddLinked<SXmlNode, kPrevSibling>(k, "PrevSibling");
    AddLinked<SXmlNode, kPrevSibling2>(k, "PrevSibling2");
  }
  {
    JsClass<SXmlDoc> k(module, "SXmlDoc");
    k.NewClass(JsClass<KUVO::IXmlDoc>::class_id_);
    k.AddCtor<&NewSXmlDoc>(0);
    AddLinked<SXmlDoc, &SXmlDoc::root>(k, "Root");
  }
}
