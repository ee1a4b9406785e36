// Script classes IHostWnd and IHostDialog: host windows made from layouts, and modal dialogs.
// Their objects are non-owning wrappers; the script-implemented host windows (JsHostWnd,
// JsHostDialog) derive from them.
#include <kuvo4/kuvo4.h>

#include "exports.h"

using namespace KUVO;

void Exp_IHostWnd(qjsbind::Module* module) {
  qjsbind::JsClass<IHostWnd> k(module, "IHostWnd");
  k.NewClass(qjsbind::JsClass<INativeWnd>::Id());
  k.AddFunc("CreateEx", &IHostWnd::CreateEx)
      .AddFunc("Create", &IHostWnd::Create)
      .AddFunc("InitFromXml", &IHostWnd::InitFromXml)
      .AddFunc("SetLayoutId", &IHostWnd::SetLayoutId)
      .AddFunc("GetIRoot", &IHostWnd::GetIRoot)
      .AddFunc("FindIChildByID", &IHostWnd::FindIChildByID)
      .AddFunc("FindIChildByName", &IHostWnd::FindIChildByNameA)
      .AddFunc("GetNcPainter", &IHostWnd::GetNcPainter)
      .AddFunc("SetEventHandler", &IHostWnd::SetEventHandler)
      .AddFunc("GetEventHandler", &IHostWnd::GetEventHandler)
      .AddFunc("AnimateHostWindow", &IHostWnd::AnimateHostWindow)
      .AddFunc("GetPresenter", &IHostWnd::GetPresenter)
      .AddFunc("SetPresenter", &IHostWnd::SetPresenter)
      .AddFunc("GetMsgLoop", &IHostWnd::GetMsgLoop)
      .AddFunc("EnableDragDrop", &IHostWnd::EnableDragDrop)
      .AddFunc("ShowHostWnd", &IHostWnd::ShowHostWnd)
      .AddFunc("EnablePrivateUiDef", &IHostWnd::EnablePrivateUiDef);
}

// DoModal's missing arguments convert to 0, its defaults; the loop runs inside the call.
void Exp_IHostDialog(qjsbind::Module* module) {
  qjsbind::JsClass<IHostDialog> k(module, "IHostDialog");
  k.NewClass(qjsbind::JsClass<IHostWnd>::Id());
  k.AddFunc("DoModal", &IHostDialog::DoModal).AddFunc("EndDialog", &IHostDialog::EndDialog);
}
