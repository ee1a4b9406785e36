// Methods of the picker controls: IDateTimePicker and ISpinButtonCtrl, in the interfaces' order.
// The picker's six date and time parts travel as a plain Array in both directions.
#include "ctrlrows.h"
#include "qjsinttuple.h"

using namespace KUVO;

namespace {

// Each part is the low 16 bits of its integer; no argument at all sets nothing. An Array of
// another length is refused rather than filled up with zeros.
void IDateTimePicker_SetTime(IDateTimePicker* picker, const qjsbind::IntTuple<6>& parts) {
  if (!parts.given()) return;
  picker->SetTime((WORD)parts[0], (WORD)parts[1], (WORD)parts[2], (WORD)parts[3], (WORD)parts[4], (WORD)parts[5]);
}

// A new Array of the six parts; arguments are not read.
qjsbind::Value IDateTimePicker_GetTime(IDateTimePicker* picker, qjsbind::Context* c) {
  WORD parts[6] = {0, 0, 0, 0, 0, 0};
  picker->GetTime(&parts[0], &parts[1], &parts[2], &parts[3], &parts[4], &parts[5]);
  const int32_t items[6] = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
  return qjsbind::newIntArray(*c, items, 6);
}

}  // namespace

void CtrlRows_IDateTimePicker(qjsbind::JsClass<IDateTimePicker>& k) {
  k.AddFunc("SetTime", &IDateTimePicker_SetTime)
      .AddFunc("GetTime", &IDateTimePicker_GetTime)
      .AddFunc("CloseUp", &IDateTimePicker::CloseUp)
      .AddFunc("DropDown", &IDateTimePicker::DropDown)
      .AddFunc("Clear", &IDateTimePicker::Clear);
}

void CtrlRows_ISpinButtonCtrl(qjsbind::JsClass<ISpinButtonCtrl>& k) {
  k.AddFunc("SetValue", &ISpinButtonCtrl::SetValue)
      .AddFunc("SetRange", &ISpinButtonCtrl::SetRange)
      .AddFunc("SetStep", &ISpinButtonCtrl::SetStep)
      .AddFunc("GetValue", &ISpinButtonCtrl::GetValue)
      .AddFunc("GetIBuddy", &ISpinButtonCtrl::GetIBuddy);
}
