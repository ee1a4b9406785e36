// The date-time picker.
#include "SDateTimePicker.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

namespace KUVO {

namespace {

constexpr int kMinYear = 1601;
constexpr int kMaxYear = 30827;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m runs from 1 to 12. February has 29 days only in leap years: 2024 and 2000 are leap years, but
// 1900 is not.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// 0 for Sunday (Sakamoto's method).
int DayOfWeek(int y, int m, int d) {
  static const int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February are counted in the year before, so a leap day falls at the end of the
  // counted year. For example, 2024-05-06 gives (2024 + 506 - 20 + 5 + 0 + 6) % 7 = 1, a Monday.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

}  // namespace

void SDateTimePicker::SetTime(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond) {
  // All six parts zero means no value, so SetTime(0,0,0,0,0,0) clears the picker instead of
  // storing 1601-01-01.
  if (!wYear && !wMonth && !wDay && !wHour && !wMinute && !wSecond) {
    Clear();
    return;
  }
  const int parts[kParts] = {wYear, wMonth, wDay, wHour, wMinute, wSecond};
  Assign(parts);
}

void SDateTimePicker::GetTime(WORD* wYear, WORD* wMonth, WORD* wDay, WORD* wHour, WORD* wMinute, WORD* wSecond) {
  WORD* const out[kParts] = {wYear, wMonth, wDay, wHour, wMinute, wSecond};
  for (int i = 0; i < kParts; i++)
    if (out[i]) *out[i] = m_bHasValue ? m_parts[i] : 0;
}

void SDateTimePicker::Clear() {
  if (!m_bHasValue) return;
  m_bHasValue = false;
  std::fill(m_parts, m_parts + kParts, 0);
  RaiseChanged();
}

void SDateTimePicker::Assign(const int (&parts)[kParts]) {
  WORD v[kParts];
  // Year and month are clamped first because the day's upper bound depends on them. For example,
  // 2023-02-30 stores day 28, and year 0 becomes 1601.
  v[kYear] = (WORD)Clamp(parts[kYear], kMinYear, kMaxYear);
  v[kMonth] = (WORD)Clamp(parts[kMonth], 1, 12);
  v[kDay] = (WORD)Clamp(parts[kDay], 1, DaysInMonth(v[kYear], v[kMonth]));
  v[kHour] = (WORD)Clamp(parts[kHour], 0, 23);
  v[kMinute] = (WORD)Clamp(parts[kMinute], 0, 59);
  v[kSecond] = (WORD)Clamp(parts[kSecond], 0, 59);
  // Only a value that differs, or the first one after none, is stored and raised.
  if (m_bHasValue && std::equal(v, v + kParts, m_parts)) return;
  std::copy(v, v + kParts, m_parts);
  m_bHasValue = true;
  RaiseChanged();
}

void SDateTimePicker::RaiseChanged() {
  EventDateTimeChanged evt(this);
  // Without a value, the event's time is left as the event was constructed.
  if (m_bHasValue) {
    evt.newTime.wYear = m_parts[kYear];
    evt.newTime.wMonth = m_parts[kMonth];
    evt.newTime.wDayOfWeek = (WORD)DayOfWeek(m_parts[kYear], m_parts[kMonth], m_parts[kDay]);
    evt.newTime.wDay = m_parts[kDay];
    evt.newTime.wHour = m_parts[kHour];
    evt.newTime.wMinute = m_parts[kMinute];
    evt.newTime.wSecond = m_parts[kSecond];
  }
  AddRef();  // handlers run script
  RaiseEvent(&evt, TRUE);
  Release();
}

BOOL SDateTimePicker::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  BOOL ret = TCtrl::SwndProc(uMsg, wParam, lParam, lResult);
  if (uMsg != WM_KEYDOWN || ret) return ret;  // a handler of EVT_KEYDOWN may cancel the key
  switch (wParam) {
    case VK_LEFT:
      m_iPart = std::max(m_iPart - 1, 0);
      return TRUE;
    case VK_RIGHT:
      m_iPart = std::min(m_iPart + 1, kParts - 1);
      return TRUE;
    case VK_UP:
    case VK_DOWN: {
      // With no value there is nothing to step, and a destroyed control is left alone; the key is
      // consumed either way.
      if (!m_bHasValue || IsDestroyed()) return TRUE;
      int parts[kParts];
      std::copy(m_parts, m_parts + kParts, parts);
      const int lo[kParts] = {kMinYear, 1, 1, 0, 0, 0};
      // The day's top is this month's length. A step of month or year that leaves the day too
      // large is brought back by Assign, so January 31 stepped up becomes February 28 (29 in leap
      // years).
      const int hi[kParts] = {kMaxYear, 12, DaysInMonth(parts[kYear], parts[kMonth]), 23, 59, 59};
      int v = parts[m_iPart] + (wParam == VK_UP ? 1 : -1);
      // Stepping past either end wraps within the part: month 12 up gives 1, minute 0 down gives
      // 59, and day 1 down in April gives 30.
      parts[m_iPart] = v > hi[m_iPart] ? lo[m_iPart] : v < lo[m_iPart] ? hi[m_iPart] : v;
      Assign(parts);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

int SDateTimePicker::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                                  BOOL bLoading) {
  int ret = TCtrl::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (!ret || wcscmp(pszAttr, L"time") != 0) return ret;
  int parts[kParts] = {0, 0, 0, 0, 0, 0};
  const wchar_t* p = pszValue ? pszValue : L"";
  // Each run of digits fills the next part, and any other characters separate them, so "2024-05-06
  // 07:08:09" gives 2024, 5, 6, 7, 8, 9. Parts left unfilled stay 0, so an empty value clears the
  // picker.
  for (int i = 0; i < kParts && *p;) {
    if (!iswdigit(*p)) {
      p++;
      continue;
    }
    long v = 0;
    while (iswdigit(*p)) v = std::min(v * 10 + (*p++ - L'0'), 100000L);
    parts[i++] = (int)v;
  }
  SetTime((WORD)std::min(parts[0], 65535), (WORD)std::min(parts[1], 65535), (WORD)std::min(parts[2], 65535),
          (WORD)std::min(parts[3], 65535), (WORD)std::min(parts[4], 65535), (WORD)std::min(parts[5], 65535));
  return ret;
}

}  // namespace KUVO
