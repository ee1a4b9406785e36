// The date-time picker ("dateTimePicker"): a date and time of day, or no value. Every change of
// the value raises EVT_DATETIME_CHANGED. The focused picker steps one part with the up and down
// keys (wrapping within the part's range) and moves between parts with left and right. Attribute:
// "time" (six numbers in the order year, month, day, hour, minute, second, between any other
// characters: "2024-05-06 07:08:09").
#pragma once
#include "TCtrl.h"

namespace KUVO {

class SDateTimePicker : public TCtrl<IDateTimePicker> {
 public:
  enum Part { kYear, kMonth, kDay, kHour, kMinute, kSecond, kParts };

  void SetTime(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond) override;
  void GetTime(WORD* wYear, WORD* wMonth, WORD* wDay, WORD* wHour, WORD* wMinute, WORD* wSecond) override;
  void CloseUp() override { m_bDropped = false; }
  void DropDown() override { m_bDropped = true; }
  void Clear() override;

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;
  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;
  BOOL IsFocusable() const override { return TRUE; }

  bool HasValue() const { return m_bHasValue; }
  bool IsDropped() const { return m_bDropped; }
  int GetSelectedPart() const { return m_iPart; }

 private:
  // Stores a value (brought into the ranges) and raises the change when it differs.
  void Assign(const int (&parts)[kParts]);
  void RaiseChanged();

  WORD m_parts[kParts] = {0, 0, 0, 0, 0, 0};
  bool m_bHasValue = false;
  bool m_bDropped = false;
  int m_iPart = kDay;  // the part that the up and down keys step
};

}  // namespace KUVO
