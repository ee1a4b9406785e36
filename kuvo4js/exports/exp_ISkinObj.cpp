// Script class ISkinObj (the framework's skins), in the interface's order. Skin objects are
// non-owning wrappers: the skin pool keeps its skins, and the reference that Scale hands back is
// the script's to give back with Release.
#include <kuvo4/kuvo4.h>

#include "exports.h"

using namespace KUVO;

void Exp_ISkinObj(qjsbind::Module* module) {
  qjsbind::JsClass<ISkinObj> k(module, "ISkinObj");
  k.NewClass(qjsbind::JsClass<IObject>::Id());
  k.AddFunc("DrawByState2", &ISkinObj::DrawByState2)
      .AddFunc("DrawByState", &ISkinObj::DrawByState)
      .AddFunc("DrawByIndex2", &ISkinObj::DrawByIndex2)
      .AddFunc("DrawByIndex", &ISkinObj::DrawByIndex)
      .AddFunc("GetSkinSize", &ISkinObj::GetSkinSize)
      .AddFunc("GetStates", &ISkinObj::GetStates)
      .AddFunc("GetAlpha", &ISkinObj::GetAlpha)
      .AddFunc("SetAlpha", &ISkinObj::SetAlpha)
      .AddFunc("GetScale", &ISkinObj::GetScale)
      .AddFunc("Scale", &ISkinObj::Scale, qjsbind::GivesRef());
}
