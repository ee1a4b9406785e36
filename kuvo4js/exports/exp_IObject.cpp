// Script classes IObject (the framework's objects: windows, events, skins, animations) and
// INcPainter (a host window's non-client painter). Their objects are non-owning wrappers.
#include <kuvo4/kuvo4.h>

#include "exports.h"

using namespace KUVO;

namespace {

// The attribute's value, or undefined when the object has no such attribute (and with no argument
// at all); a name that is no string asks for the empty name.
qjsbind::Value IObject_GetAttribute(IObject* o, qjsbind::Context* c, qjsbind::ArgList& all, const char* name) {
  if (all.size() == 0) return qjsbind::Value();
  SStringW wname = SStrCpCvt::CvtA2W(SStringA(name ? name : ""), CP_UTF8);
  SStringW value;
  if (!o->GetAttribute(wname.c_str(), &value)) return qjsbind::Value();
  return qjsbind::NewValue(*c, SStrCpCvt::CvtW2A(value, CP_UTF8));
}

}  // namespace

void Exp_IObject(qjsbind::Module* module) {
  qjsbind::JsClass<IObject> k(module, "IObject");
  k.NewClass(qjsbind::JsClass<IObjRef>::Id());
  k.AddFunc("IsClass", &IObject::IsClass)
      .AddFunc("GetObjectClass", &IObject::GetObjectClass)
      .AddFunc("GetObjectType", &IObject::GetObjectType)
      .AddFunc("GetID", &IObject::GetID)
      .AddFunc("SetID", &IObject::SetID)
      .AddFunc("GetName", &IObject::GetNameA)
      .AddFunc("SetName", &IObject::SetName)
      .AddFunc("InitFromXml", &IObject::InitFromXml)
      .AddFunc("SetAttribute", &IObject::SetAttributeA)
      .AddFunc("GetAttribute", &IObject_GetAttribute)
      .AddFunc("SetAttrHandler", &IObject::SetAttrHandler);
}

void Exp_INcPainter(qjsbind::Module* module) {
  qjsbind::JsClass<INcPainter> k(module, "INcPainter");
  k.NewClass(qjsbind::JsClass<IObject>::Id());
  k.AddFunc("GetRoot", &INcPainter::GetRoot);
}
