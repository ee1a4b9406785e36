// The framework's picker controls: the date-time picker and the spin button. Slot orders are
// binary contracts: append only.
#pragma once
#include "ICtrls.h"

namespace KUVO {

// A date and time of day, or no value. The six parts are, in order: year, month, day, hour,
// minute, second.
struct IDateTimePicker : public ICtrl {
  // Parts outside their ranges are brought into them (year 1601..30827, month 1..12, day within
  // the month, hour 0..23, minute and second 0..59); six zeros clear the value.
  virtual void SetTime(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond) = 0;
  // Six zeros while the picker holds no value.
  virtual void GetTime(WORD* wYear, WORD* wMonth, WORD* wDay, WORD* wHour, WORD* wMinute, WORD* wSecond) = 0;
  virtual void CloseUp() = 0;
  virtual void DropDown() = 0;
  // Leaves the picker without a value.
  virtual void Clear() = 0;
};

// A position within a range, moved by its arrows; its buddy window shows the position as text.
struct ISpinButtonCtrl : public ICtrl {
  // The value is kept within the range.
  virtual void SetValue(int nValue) = 0;
  // A range whose ends come in the wrong order is turned round.
  virtual void SetRange(int nMin, int nMax) = 0;
  // How far one click moves the value.
  virtual void SetStep(UINT nStep) = 0;
  virtual int GetValue() const = 0;
  // The window that shows the value, or NULL.
  virtual IWindow* GetIBuddy() const = 0;
};

}  // namespace KUVO
