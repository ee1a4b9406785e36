/*
 * Implements TStringT for 8-bit and wide text as a heap buffer with a length (m_nLen) and a
 * capacity (m_nAlloc), both counted without the terminating NUL. Every edit that changes the
 * length goes through Splice, which calls Reserve to grow the buffer and keeps the text
 * NUL-terminated. The Chars traits supply the width-specific pieces: length, case mapping, blanks
 * and formatting. The template is explicitly instantiated for SStringA and SStringW, followed by
 * the free operators and the code-page conversions built on MultiByteToWideChar and
 * WideCharToMultiByte. No text may exceed kMaxLen characters; longer requests throw std::bad_alloc
 * or are refused.
 */
#include "nollia4/sstring.h"

#include <errno.h>
#include <limits.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <wctype.h>

#include <new>
#include <string>
#include <type_traits>

namespace KUVO {

namespace {

// Largest text a string holds; keeps every length and index arithmetic inside int.
const int kMaxLen = INT_MAX / 2;
// A wide format can only report failure, not the room it needs: give up beyond this many.
const size_t kMaxWideFormat = size_t(1) << 24;

// Case mapping of wide text follows Unicode whatever the process locale is.
locale_t UnicodeLocale() {
  // The locale is created once; if "C.UTF-8" is unavailable it is null, and the callers fall back
  // to the process-locale functions.
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
  return loc;
}

template <class tchar>
struct Chars;

template <>
struct Chars<char> {
  static size_t Len(const char* p) { return strlen(p); }
  static size_t LenMax(const char* p, size_t n) { return strnlen(p, n); }
  // ASCII only: bytes of multi-byte UTF-8 characters are left alone.
  static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
  static char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
  // Counts space and tab through carriage return (tab, line feed, vertical tab, form feed,
  // carriage return) as blank.
  static bool Blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  // On truncation vsnprintf returns the length it needed, not counting the NUL; AppendFormatV
  // relies on that.
  static int Vformat(char* buf, size_t n, const char* fmt, va_list args) { return vsnprintf(buf, n, fmt, args); }
};

template <>
struct Chars<wchar_t> {
  static size_t Len(const wchar_t* p) { return wcslen(p); }
  static size_t LenMax(const wchar_t* p, size_t n) { return wcsnlen(p, n); }
  static wchar_t Lower(wchar_t c) {
    locale_t l = UnicodeLocale();
    return l ? (wchar_t)towlower_l((wint_t)c, l) : (wchar_t)towlower((wint_t)c);
  }
  static wchar_t Upper(wchar_t c) {
    locale_t l = UnicodeLocale();
    return l ? (wchar_t)towupper_l((wint_t)c, l) : (wchar_t)towupper((wint_t)c);
  }
  static bool Blank(wchar_t c) {
    if (c == L' ' || (c >= L'\t' && c <= L'\r')) return true;
    locale_t l = UnicodeLocale();
    // Non-ASCII blanks are recognised only through the Unicode locale; without it, only the ASCII
    // set above counts.
    return c > 0x7f && l && iswspace_l((wint_t)c, l);
  }
  static int Vformat(wchar_t* buf, size_t n, const wchar_t* fmt, va_list args) { return vswprintf(buf, n, fmt, args); }
};

template <class tchar>
const tchar* EmptyText() {
  // c_str() returns this shared empty text when there is no buffer, so callers never receive null.
  static const tchar empty[1] = {0};
  return empty;
}

// Compares as unsigned code units so that byte order equals code point order for UTF-8.
template <class tchar>
int CompareN(const tchar* a, int na, const tchar* b, int nb, bool noCase) {
  typedef typename std::make_unsigned<tchar>::type uchar;
  // Compares the common prefix first, then length decides: "ab" against "abc" gives -1. With
  // noCase each code unit is lowered before comparison.
  int n = na < nb ? na : nb;
  for (int i = 0; i < n; i++) {
    tchar ca = a[i], cb = b[i];
    if (noCase) {
      ca = Chars<tchar>::Lower(ca);
      cb = Chars<tchar>::Lower(cb);
    }
    if (ca != cb) return (uchar)ca < (uchar)cb ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

}  // namespace

#define TSTR template <class tchar, class IFace, class Derived>
#define TSELF TStringT<tchar, IFace, Derived>

// Returns 0 for null. A negative nMax or one above kMaxLen means the text is bounded only by
// kMaxLen. The count stops at the first NUL, so TextLen("abc", 2) is 2 and TextLen("abc", 10) is
// 3.
TSTR int TSELF::TextLen(const tchar* p, int nMax) {
  if (!p) return 0;
  if (nMax < 0 || nMax > kMaxLen) nMax = kMaxLen;
  size_t n = Chars<tchar>::LenMax(p, (size_t)nMax);
  return (int)n;
}

// No buffer is allocated up front; a null m_pData with length 0 is a valid empty string.
TSTR TSELF::TStringT() : m_pData(nullptr), m_nLen(0), m_nAlloc(0) {}

TSTR TSELF::TStringT(const tchar* psz) : TStringT() { SetText(psz, TextLen(psz, -1)); }

TSTR TSELF::TStringT(const tchar* psz, int nLength) : TStringT() {
  // A negative nLength reads up to the NUL; otherwise the copy still stops at the first NUL within
  // nLength.
  int n = TextLen(psz, nLength < 0 ? -1 : nLength);
  SetText(psz, n);
}

TSTR TSELF::TStringT(tchar ch, int nRepeat) : TStringT() {
  if (nRepeat <= 0) return;
  // A repeat count above kMaxLen throws instead of being truncated.
  if (nRepeat > kMaxLen) throw std::bad_alloc();
  Reserve(nRepeat);
  for (int i = 0; i < nRepeat; i++) m_pData[i] = ch;
  m_nLen = nRepeat;
  m_pData[m_nLen] = 0;
}

TSTR TSELF::TStringT(const TStringT& src) : TStringT() { SetText(src.m_pData, src.m_nLen); }

// The source is left empty with no buffer, and its destructor then frees nothing.
TSTR TSELF::TStringT(TStringT&& src) noexcept : m_pData(src.m_pData), m_nLen(src.m_nLen), m_nAlloc(src.m_nAlloc) {
  src.m_pData = nullptr;
  src.m_nLen = src.m_nAlloc = 0;
}

TSTR TSELF::~TStringT() { ::free(m_pData); }

TSTR TSELF& TSELF::operator=(const TStringT& src) {
  if (this != &src) SetText(src.m_pData, src.m_nLen);
  return *this;
}

TSTR TSELF& TSELF::operator=(TStringT&& src) noexcept {
  // Frees its own buffer before taking over the source's, so no block is leaked.
  if (this != &src) {
    ::free(m_pData);
    m_pData = src.m_pData;
    m_nLen = src.m_nLen;
    m_nAlloc = src.m_nAlloc;
    src.m_pData = nullptr;
    src.m_nLen = src.m_nAlloc = 0;
  }
  return *this;
}

// Grows capacity to at least nChars plus the terminator slot. It grows to 1.5 times the old
// capacity when that is larger, and never below 15: a capacity of 20 asked for 21 becomes 30, and
// a first request for 3 gets 15. It throws std::bad_alloc on a negative or oversized request or a
// failed realloc, and the old buffer stays in place in that case.
TSTR void TSELF::Reserve(int nChars) {
  if (nChars < 0 || nChars > kMaxLen) throw std::bad_alloc();
  // The m_pData test makes a string with no buffer allocate even for 0, so there is always a slot
  // for the terminator.
  if (m_pData && nChars <= m_nAlloc) return;
  int nNew = nChars;
  if (m_pData && nNew < m_nAlloc + m_nAlloc / 2) nNew = m_nAlloc + m_nAlloc / 2;  // amortised growth
  if (nNew > kMaxLen) nNew = kMaxLen;
  if (nNew < 15) nNew = 15;
  tchar* p = static_cast<tchar*>(::realloc(m_pData, ((size_t)nNew + 1) * sizeof(tchar)));
  if (!p) throw std::bad_alloc();
  // new room is zeroed, so a buffer released with a length beyond what was written shows no garbage
  int nOld = m_pData ? m_nAlloc + 1 : 0;
  memset(p + nOld, 0, ((size_t)nNew + 1 - nOld) * sizeof(tchar));
  m_pData = p;
  m_nAlloc = nNew;
  m_pData[m_nAlloc] = 0;
}

// Replaces nDelete characters at nIndex by nInsert characters from p (which may point into this
// string). Index and counts must already be within the text.
TSTR void TSELF::Splice(int nIndex, int nDelete, const tchar* p, int nInsert) {
  // The new length is computed in long long first, so an oversized result throws instead of
  // wrapping around in int.
  if ((long long)m_nLen - nDelete + nInsert > kMaxLen) throw std::bad_alloc();
  int nNewLen = m_nLen - nDelete + nInsert;
  std::basic_string<tchar> tmp;
  // The range covers the whole capacity, not just the text, because a caller may pass a pointer
  // anywhere in the buffer.
  if (p && m_pData && p >= m_pData && p <= m_pData + m_nAlloc) {
    tmp.assign(p, (size_t)nInsert);  // the source lives in this buffer, which may move
    p = tmp.data();
  }
  Reserve(nNewLen);
  // The tail is moved before the new text is copied in; memmove is used because the ranges
  // overlap. For example, "abcdef" with Splice(1, 2, "XYZ", 3) moves "def" from index 3 to index 4
  // and then writes XYZ at 1, giving "aXYZdef".
  memmove(m_pData + nIndex + nInsert, m_pData + nIndex + nDelete, (size_t)(m_nLen - nIndex - nDelete) * sizeof(tchar));
  if (nInsert) memcpy(m_pData + nIndex, p, (size_t)nInsert * sizeof(tchar));
  m_nLen = nNewLen;
  m_pData[m_nLen] = 0;
}

TSTR void TSELF::SetText(const tchar* p, int n) {
  // Null or a non-positive count empties the string but keeps its buffer.
  if (!p || n <= 0) {
    Empty();
    return;
  }
  Splice(0, m_nLen, p, n);
}

TSTR void TSELF::Append(const tchar* p, int n) {
  if (!p || n <= 0) return;
  Splice(m_nLen, 0, p, n);
}

TSTR int TSELF::GetLength() const { return m_nLen; }
TSTR int TSELF::IsEmpty() const { return m_nLen == 0; }

TSTR void TSELF::Empty() {
  m_nLen = 0;
  // Keeps the allocation, so capacity is unchanged and refilling the string does not reallocate.
  if (m_pData) m_pData[0] = 0;
}

// An out-of-range index reads as 0 instead of faulting.
TSTR tchar TSELF::GetAt(int nIndex) const { return (nIndex >= 0 && nIndex < m_nLen) ? m_pData[nIndex] : 0; }

TSTR void TSELF::SetAt(int nIndex, tchar ch) {
  if (nIndex >= 0 && nIndex < m_nLen) m_pData[nIndex] = ch;
}

TSTR const tchar* TSELF::c_str() const { return m_pData ? m_pData : EmptyText<tchar>(); }

TSTR int TSELF::Compare(const tchar* psz) const {
  // Null compares as empty. This string's own length is used, so NULs inside it take part, while
  // psz is measured only up to its first NUL.
  return CompareN(c_str(), m_nLen, psz ? psz : EmptyText<tchar>(), TextLen(psz, -1), false);
}

TSTR int TSELF::CompareNoCase(const tchar* psz) const {
  return CompareN(c_str(), m_nLen, psz ? psz : EmptyText<tchar>(), TextLen(psz, -1), true);
}

TSTR void TSELF::TrimBlank() {
  // Finds the first and last non-blank characters and shifts the text in place without
  // reallocating. An empty string, even one with no buffer, skips the move.
  int b = 0, e = m_nLen;
  while (b < e && Chars<tchar>::Blank(m_pData[b])) b++;
  while (e > b && Chars<tchar>::Blank(m_pData[e - 1])) e--;
  if (b > 0 || e < m_nLen) {
    memmove(m_pData, m_pData + b, (size_t)(e - b) * sizeof(tchar));
    m_nLen = e - b;
    m_pData[m_nLen] = 0;
  }
}

TSTR int TSELF::InsertChar(int nIndex, tchar ch) {
  // Out-of-range indexes are clamped, so insertion lands at the start or the end.
  if (nIndex < 0) nIndex = 0;
  if (nIndex > m_nLen) nIndex = m_nLen;
  Splice(nIndex, 0, &ch, 1);
  return m_nLen;
}

TSTR int TSELF::Insert(int nIndex, const tchar* psz) {
  if (nIndex < 0) nIndex = 0;
  if (nIndex > m_nLen) nIndex = m_nLen;
  int n = TextLen(psz, -1);
  if (n > 0) Splice(nIndex, 0, psz, n);
  return m_nLen;
}

TSTR int TSELF::Delete(int nIndex, int nCount) {
  if (nIndex < 0) nIndex = 0;
  // The count is clamped to the end: "hello" with Delete(3, 10) becomes "hel".
  if (nCount > 0 && nIndex < m_nLen) {
    if (nCount > m_nLen - nIndex) nCount = m_nLen - nIndex;
    Splice(nIndex, nCount, nullptr, 0);
  }
  return m_nLen;
}

TSTR int TSELF::ReplaceChar(tchar chOld, tchar chNew) {
  int n = 0;
  // Replacing a character with itself reports 0 changes.
  if (chOld == chNew) return 0;
  for (int i = 0; i < m_nLen; i++)
    if (m_pData[i] == chOld) {
      m_pData[i] = chNew;
      n++;
    }
  return n;
}

// Builds the result in a separate string while scanning left to right for non-overlapping matches:
// in "aaa", replacing "aa" with "b" gives "ba" and a count of 1. The arguments are copied first,
// so they may point into this string.
TSTR int TSELF::Replace(const tchar* pszOld, const tchar* pszNew) {
  int nOld = TextLen(pszOld, -1);
  if (nOld == 0 || m_nLen == 0) return 0;
  std::basic_string<tchar> sNew(pszNew ? pszNew : EmptyText<tchar>(), (size_t)TextLen(pszNew, -1));
  std::basic_string<tchar> sOld(pszOld, (size_t)nOld);
  std::basic_string<tchar> out;
  int count = 0, i = 0;
  while (i < m_nLen) {
    if (i + nOld <= m_nLen && memcmp(m_pData + i, sOld.data(), (size_t)nOld * sizeof(tchar)) == 0) {
      out += sNew;
      i += nOld;
      count++;
      // The size is checked after each replacement, so a growing result stops as soon as it passes
      // kMaxLen.
      if (out.size() > (size_t)kMaxLen) throw std::bad_alloc();
    } else {
      out += m_pData[i++];
    }
  }
  // With no match the buffer is left untouched.
  if (count) SetText(out.data(), (int)out.size());
  return count;
}

TSTR int TSELF::Remove(tchar ch) {
  int j = 0;
  // Compacts in place with a second index: "banana" with Remove('a') becomes "bnn" and returns 3.
  for (int i = 0; i < m_nLen; i++)
    if (m_pData[i] != ch) m_pData[j++] = m_pData[i];
  int removed = m_nLen - j;
  m_nLen = j;
  // The buffer can be null only for an empty string, and then there is no terminator to write.
  if (m_pData) m_pData[m_nLen] = 0;
  return removed;
}

TSTR int TSELF::FindChar(tchar ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  for (int i = nStart; i < m_nLen; i++)
    if (m_pData[i] == ch) return i;
  return -1;
}

TSTR int TSELF::ReverseFind(tchar ch) const {
  for (int i = m_nLen - 1; i >= 0; i--)
    if (m_pData[i] == ch) return i;
  return -1;
}

// An empty pszSub matches at nStart. c_str() keeps the comparison valid when there is no buffer.
TSTR int TSELF::Find(const tchar* pszSub, int nStart) const {
  if (!pszSub) return -1;
  if (nStart < 0) nStart = 0;
  if (nStart > m_nLen) return -1;
  int n = TextLen(pszSub, -1);
  for (int i = nStart; i + n <= m_nLen; i++)
    if (memcmp(c_str() + i, pszSub, (size_t)n * sizeof(tchar)) == 0) return i;
  return -1;
}

// The caller may write up to the returned capacity and a terminator; the length does not change
// until ReleaseBuffer.
TSTR tchar* TSELF::GetBuffer(int nMinBufLength) {
  if (nMinBufLength < m_nLen) nMinBufLength = m_nLen;
  Reserve(nMinBufLength);
  return m_pData;
}

TSTR void TSELF::ReleaseBuffer(int nNewLength) {
  if (!m_pData) return;
  // A negative length measures up to the first NUL within the capacity; Reserve zeroes new room,
  // so that NUL is always found.
  if (nNewLength < 0) nNewLength = (int)Chars<tchar>::LenMax(m_pData, (size_t)m_nAlloc);
  if (nNewLength > m_nAlloc) nNewLength = m_nAlloc;
  m_nLen = nNewLength;
  m_pData[m_nLen] = 0;
}

TSTR tchar* TSELF::GetBufferSetLength(int nNewLength) {
  SetLength(nNewLength);
  return m_pData;
}

// Growing fills the new characters with zeros, and shrinking truncates; the capacity is never
// reduced.
TSTR void TSELF::SetLength(int nLength) {
  if (nLength < 0) nLength = 0;
  Reserve(nLength);
  if (nLength > m_nLen) memset(m_pData + m_nLen, 0, (size_t)(nLength - m_nLen) * sizeof(tchar));
  m_nLen = nLength;
  m_pData[m_nLen] = 0;
}

TSTR void TSELF::Copy(const IFace* src) {
  // Copying from itself is skipped.
  if (!src || src == this) return;
  SetText(src->c_str(), src->GetLength());
}

TSTR void TSELF::Assign(const tchar* src) { SetText(src, TextLen(src, -1)); }

TSTR void TSELF::Assign2(const tchar* src, int nLen) { SetText(src, TextLen(src, nLen)); }

// Returns the address of the buffer pointer member, not the text.
TSTR void* TSELF::GetPrivData() const { return (void*)&m_pData; }

TSTR void TSELF::ToUpper() {
  // Each code unit is mapped on its own, so the length never changes; 8-bit text changes only
  // ASCII letters.
  for (int i = 0; i < m_nLen; i++) m_pData[i] = Chars<tchar>::Upper(m_pData[i]);
}

TSTR void TSELF::ToLower() {
  for (int i = 0; i < m_nLen; i++) m_pData[i] = Chars<tchar>::Lower(m_pData[i]);
}

TSTR void TSELF::TrimRight(tchar chTarget) {
  int e = m_nLen;
  while (e > 0 && m_pData[e - 1] == chTarget) e--;
  if (e < m_nLen) {
    m_nLen = e;
    m_pData[m_nLen] = 0;
  }
}

TSTR void TSELF::TrimLeft(tchar chTarget) {
  int b = 0;
  while (b < m_nLen && m_pData[b] == chTarget) b++;
  // Splice shifts the remaining text to the front.
  if (b > 0) Splice(0, b, nullptr, 0);
}

TSTR void TSELF::Trim(tchar chTarget) {
  // Trimming the right side first means the left shift moves fewer characters.
  TrimRight(chTarget);
  TrimLeft(chTarget);
}

TSTR void TSELF::AppendChar(tchar ch) { Splice(m_nLen, 0, &ch, 1); }

// Appends up to nLen characters or up to the first NUL, whichever comes first.
TSTR void TSELF::AppendStr(const tchar* p, int nLen) { Append(p, TextLen(p, nLen)); }

// Counts are clamped to the text, so Left(10) of "abc" is "abc".
TSTR Derived TSELF::Left(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount > m_nLen) nCount = m_nLen;
  Derived r;
  r.SetText(m_pData, nCount);
  return r;
}

TSTR Derived TSELF::Right(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount > m_nLen) nCount = m_nLen;
  Derived r;
  // c_str() is used because the buffer may be null; a zero count then yields an empty result.
  r.SetText(c_str() + m_nLen - nCount, nCount);
  return r;
}

TSTR Derived TSELF::Mid(int nFirst, int nCount) const {
  if (nFirst < 0) nFirst = 0;
  if (nFirst > m_nLen) nFirst = m_nLen;
  // A negative or overlong count runs to the end: Mid(2, -1) of "hello" is "llo".
  if (nCount < 0 || nCount > m_nLen - nFirst) nCount = m_nLen - nFirst;
  Derived r;
  r.SetText(c_str() + nFirst, nCount);
  return r;
}

TSTR bool TSELF::StartsWith(const tchar* prefix, BOOL bIgnoreCase) const {
  // Null never matches, while an empty prefix always does.
  int n = TextLen(prefix, -1);
  if (!prefix || n > m_nLen) return false;
  return CompareN(c_str(), n, prefix, n, bIgnoreCase != FALSE) == 0;
}

TSTR bool TSELF::EndsWith(const tchar* suffix, BOOL bIgnoreCase) const {
  int n = TextLen(suffix, -1);
  if (!suffix || n > m_nLen) return false;
  return CompareN(c_str() + m_nLen - n, n, suffix, n, bIgnoreCase != FALSE) == 0;
}

TSTR BOOL TSELF::AppendFormatV(const tchar* fmt, va_list args) {
  if (!fmt) return FALSE;
  // Formats into a scratch buffer and retries with more room. The 8-bit form gets the exact size
  // on its second try: a 300-character result with cap 256 retries with 301. The wide form doubles
  // from 256 until it fits or passes kMaxWideFormat.
  size_t cap = 256;
  for (;;) {
    std::basic_string<tchar> buf(cap, tchar(0));
    va_list copy;
    // Each attempt consumes its argument list, so every retry formats from a fresh copy.
    va_copy(copy, args);
    // errno is cleared so that an EILSEQ seen afterwards comes from this call, which marks an
    // encoding failure that more room cannot fix.
    errno = 0;
    int n = Chars<tchar>::Vformat(&buf[0], cap, fmt, copy);
    va_end(copy);
    if (n >= 0 && (size_t)n < cap) {
      Append(buf.data(), n);
      return TRUE;
    }
    // The 8-bit form tells the size it needs; the wide form only fails, so grow and retry.
    if (n < 0 && (sizeof(tchar) == 1 || errno == EILSEQ)) return FALSE;
    size_t need = n >= 0 ? (size_t)n + 1 : cap * 2;
    if (need > (size_t)kMaxLen || (n < 0 && need > kMaxWideFormat)) return FALSE;
    cap = need;
  }
}

TSTR BOOL TSELF::FormatV(const tchar* fmt, va_list args) {
  // Formats into a temporary, so on failure the string keeps its old text.
  Derived tmp;
  if (!tmp.AppendFormatV(fmt, args)) return FALSE;
  *static_cast<Derived*>(this) = std::move(tmp);
  return TRUE;
}

TSTR BOOL TSELF::Format(const tchar* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  BOOL r = FormatV(fmt, args);
  va_end(args);
  return r;
}

TSTR BOOL TSELF::AppendFormat(const tchar* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  BOOL r = AppendFormatV(fmt, args);
  va_end(args);
  return r;
}

// The member templates are defined only in this file, so these two instantiations are the only
// ones available to other files.
template class TStringT<char, IStringA, SStringA>;
template class TStringT<wchar_t, IStringW, SStringW>;

// Variadic wrapper that gathers the arguments and formats through FormatV.
BOOL SStringA::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  BOOL r = FormatV(fmt, args);
  va_end(args);
  return r;
}

BOOL SStringA::AppendFormat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  BOOL r = AppendFormatV(fmt, args);
  va_end(args);
  return r;
}

// ---- operators ----
namespace {
// Appends with embedded NULs kept (AppendStr stops at a NUL).
template <class S>
S Join(const S& a, const S& b) {
  // Uses += on the whole string, so NULs inside b are kept.
  S r(a);
  r += b;
  return r;
}
}  // namespace

SStringA operator+(const SStringA& a, const SStringA& b) { return Join(a, b); }
SStringA operator+(const SStringA& a, const char* b) {
  SStringA r(a);
  r += b;
  return r;
}
SStringA operator+(const char* a, const SStringA& b) {
  SStringA r(a);
  r += b;
  return r;
}
SStringA operator+(const SStringA& a, char b) {
  SStringA r(a);
  r += b;
  return r;
}
SStringA operator+(char a, const SStringA& b) {
  // Starts from a as one repeated character, then appends b.
  SStringA r(a, 1);
  r += b;
  return r;
}
SStringW operator+(const SStringW& a, const SStringW& b) { return Join(a, b); }
SStringW operator+(const SStringW& a, const wchar_t* b) {
  SStringW r(a);
  r += b;
  return r;
}
SStringW operator+(const wchar_t* a, const SStringW& b) {
  SStringW r(a);
  r += b;
  return r;
}
SStringW operator+(const SStringW& a, wchar_t b) {
  SStringW r(a);
  r += b;
  return r;
}
SStringW operator+(wchar_t a, const SStringW& b) {
  SStringW r(a, 1);
  r += b;
  return r;
}

bool operator==(const SStringA& a, const SStringA& b) {
  // Compares lengths and raw bytes, so NULs inside the text count; the overloads taking a C string
  // go through Compare and see that text only up to its first NUL.
  return a.GetLength() == b.GetLength() && memcmp(a.c_str(), b.c_str(), (size_t)a.GetLength()) == 0;
}
bool operator==(const SStringA& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const char* a, const SStringA& b) { return b.Compare(a) == 0; }
bool operator<(const SStringA& a, const SStringA& b) {
  // Orders by unsigned code units, then by length.
  return CompareN(a.c_str(), a.GetLength(), b.c_str(), b.GetLength(), false) < 0;
}
bool operator==(const SStringW& a, const SStringW& b) {
  return a.GetLength() == b.GetLength() && wmemcmp(a.c_str(), b.c_str(), (size_t)a.GetLength()) == 0;
}
bool operator==(const SStringW& a, const wchar_t* b) { return a.Compare(b) == 0; }
bool operator==(const wchar_t* a, const SStringW& b) { return b.Compare(a) == 0; }
bool operator<(const SStringW& a, const SStringW& b) {
  return CompareN(a.c_str(), a.GetLength(), b.c_str(), b.GetLength(), false) < 0;
}

// ---- code pages ----
SStringW SStrCpCvt::CvtA2W(const SStringA& str, UINT cp, UINT cp2) {
  SStringW r;
  int n = str.GetLength();
  if (n == 0) return r;
  // The first call passes no output buffer and returns the required size. If it fails and cp2 is
  // not zero, the conversion is tried once more with cp2, which is then used for the real
  // conversion.
  int need = MultiByteToWideChar(cp, 0, str.c_str(), n, nullptr, 0);
  if (need <= 0 && cp2 != 0) {
    cp = cp2;
    need = MultiByteToWideChar(cp, 0, str.c_str(), n, nullptr, 0);
  }
  if (need <= 0) return r;
  wchar_t* buf = r.GetBufferSetLength(need);
  int got = MultiByteToWideChar(cp, 0, str.c_str(), n, buf, need);
  // A failed second call releases with length 0, so the result is empty rather than half filled.
  r.ReleaseBuffer(got > 0 ? got : 0);
  return r;
}

SStringA SStrCpCvt::CvtW2A(const SStringW& str, UINT cp) {
  SStringA r;
  int n = str.GetLength();
  if (n == 0) return r;
  int need = WideCharToMultiByte(cp, 0, str.c_str(), n, nullptr, 0, nullptr, nullptr);
  if (need <= 0) return r;
  char* buf = r.GetBufferSetLength(need);
  int got = WideCharToMultiByte(cp, 0, str.c_str(), n, buf, need, nullptr, nullptr);
  r.ReleaseBuffer(got > 0 ? got : 0);
  return r;
}

SStringA SStrCpCvt::CvtA2A(const SStringA& str, UINT fromCp, UINT toCp) {
  // With equal code pages the text is returned as is, without passing through wide form.
  if (fromCp == toCp) return str;
  return CvtW2A(CvtA2W(str, fromCp), toCp);
}

}  // namespace KUVO
