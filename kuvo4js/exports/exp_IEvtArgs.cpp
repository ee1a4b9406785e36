// IEvtArgs and IEvtSlot: the script classes of every framework event and of event slots (neither
// exported by name), and the module function SConnect, which subscribes a script function to one
// event of one window through an SFuncSlot.
//
// Events are lent to script only while they are being delivered (qjsevents.h): an IEvtArgs
// object kept past its delivery answers "no this pointer exist".
#include <kuvo4/kuvo4.h>

#include "exports.h"
#include "natives/SFuncSlot.h"
#include "qjsevents.h"

using namespace KUVO;
using namespace qjsbind;

namespace {

// The window keeps what it wants of the slot; the slot made here is given back at once, so a
// subscription made from script lasts as long as the window keeps it.
int SConnect(const OrNone<IWindow>& wnd, int evtId, Value& thisObj, Value& fn) {
  // Before the window class exists no object can be a window.
  if (!wnd || JsClass<IWindow>::Id() == 0) return 0;
  SFuncSlot* slot = new SFuncSlot(fn, thisObj);
  BOOL subscribed = wnd->SubscribeEvent(static_cast<UINT>(evtId), slot);
  slot->Release();
  return subscribed;
}

}  // namespace

void Exp_IEvtArg(Module* module) {
  JsClass<IEvtArgs> k(module, "IEvtArgs");
  JSClassDef def = EventClassDef("IEvtArgs");
  k.NewClass(&def, JsClass<IObject>::Id());
  k.AddFunc("Sender", &IEvtArgs::Sender)
      .AddFunc("IdFrom", &IEvtArgs::IdFrom)
      .AddFunc("SetIdFrom", &IEvtArgs::SetIdFrom)
      .AddFunc("NameFrom", &IEvtArgs::NameFrom)
      .AddFunc("SetNameFrom", &IEvtArgs::SetNameFrom)
      .AddFunc("IsBubbleUp", &IEvtArgs::IsBubbleUp)
      .AddFunc("SetBubbleUp", &IEvtArgs::SetBubbleUp)
      .AddFunc("HandleCount", &IEvtArgs::HandleCount)
      .AddFunc("IncreaseHandleCount", &IEvtArgs::IncreaseHandleCount)
      .AddFunc("Data", &IEvtArgs::Data);
  KeepClassShape(module->context(), JsClass<IEvtArgs>::Id());
}

void Exp_IEvtSlot(Module* module) {
  JsClass<IEvtSlot> k(module, "IEvtSlot");
  k.NewClass(JsClass<IObjRef>::Id());
  k.AddFunc("Run", &IEvtSlot::Run)
      .AddFunc("Clone", &IEvtSlot::Clone, qjsbind::GivesRef())
      .AddFunc("Equal", &IEvtSlot::Equal)
      .AddFunc("GetSlotType", &IEvtSlot::GetSlotType);
}

void ExpFn_SConnect(Module* module) { ExportFunc(module, "SConnect", &SConnect); }
