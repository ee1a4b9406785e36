// Script class ITimer: framework timers made by IKuvoFactory.CreateTimer over an event slot.
#include <kuvo4/kuvo4.h>

#include "exports.h"

using namespace KUVO;

void Exp_ITimer(qjsbind::Module* module) {
  qjsbind::JsClass<ITimer> cls(module, "ITimer");
  cls.NewClass(qjsbind::JsClass<IObjRef>::Id());
  cls.AddFunc("StartTimer", &ITimer::StartTimer).AddFunc("KillTimer", &ITimer::KillTimer);
}
