// Strings: 8-bit (UTF-8 bytes) and wide (UTF-32) text, their interfaces and the code-page converter.
// Indexes and lengths given from outside are clamped to the text: nothing reads or writes outside it.
#pragma once
#include <marplo.h>
#include <stdarg.h>

namespace KUVO {

// Not reference counted: a string belongs to whoever made it.
struct IStringA {
  virtual int GetLength() const = 0;
  virtual int IsEmpty() const = 0;
  virtual void Empty() = 0;
  virtual char GetAt(int nIndex) const = 0;
  virtual void SetAt(int nIndex, char ch) = 0;
  virtual const char* c_str() const = 0;
  virtual int Compare(const char* psz) const = 0;
  virtual int CompareNoCase(const char* psz) const = 0;
  virtual void TrimBlank() = 0;
  virtual int InsertChar(int nIndex, char ch) = 0;
  virtual int Insert(int nIndex, const char* psz) = 0;
  virtual int Delete(int nIndex, int nCount = 1) = 0;
  virtual int ReplaceChar(char chOld, char chNew) = 0;
  virtual int Replace(const char* pszOld, const char* pszNew) = 0;
  virtual int Remove(char ch) = 0;
  virtual int FindChar(char ch, int nStart = 0) const = 0;
  virtual int ReverseFind(char ch) const = 0;
  virtual int Find(const char* pszSub, int nStart = 0) const = 0;
  virtual char* GetBuffer(int nMinBufLength) = 0;
  virtual void ReleaseBuffer(int nNewLength = -1) = 0;
  virtual char* GetBufferSetLength(int nNewLength) = 0;
  virtual void SetLength(int nLength) = 0;
  virtual void Copy(const IStringA* src) = 0;
  virtual void Assign(const char* src) = 0;
  virtual void Assign2(const char* src, int nLen = -1) = 0;
  virtual void* GetPrivData() const = 0;
  virtual void ToUpper() = 0;
  virtual void ToLower() = 0;
  virtual void TrimRight(char chTarget = ' ') = 0;
  virtual void TrimLeft(char chTarget = ' ') = 0;
  virtual void Trim(char chTarget = ' ') = 0;
  virtual void AppendChar(char ch) = 0;
  virtual void AppendStr(const char* p, int nLen = -1) = 0;
};

struct IStringW {
  virtual int GetLength() const = 0;
  virtual int IsEmpty() const = 0;
  virtual void Empty() = 0;
  virtual wchar_t GetAt(int nIndex) const = 0;
  virtual void SetAt(int nIndex, wchar_t ch) = 0;
  virtual const wchar_t* c_str() const = 0;
  virtual int Compare(const wchar_t* psz) const = 0;
  virtual int CompareNoCase(const wchar_t* psz) const = 0;
  virtual void TrimBlank() = 0;
  virtual int InsertChar(int nIndex, wchar_t ch) = 0;
  virtual int Insert(int nIndex, const wchar_t* psz) = 0;
  virtual int Delete(int nIndex, int nCount = 1) = 0;
  virtual int ReplaceChar(wchar_t chOld, wchar_t chNew) = 0;
  virtual int Replace(const wchar_t* pszOld, const wchar_t* pszNew) = 0;
  virtual int Remove(wchar_t ch) = 0;
  virtual int FindChar(wchar_t ch, int nStart = 0) const = 0;
  virtual int ReverseFind(wchar_t ch) const = 0;
  virtual int Find(const wchar_t* pszSub, int nStart = 0) const = 0;
  virtual wchar_t* GetBuffer(int nMinBufLength) = 0;
  virtual void ReleaseBuffer(int nNewLength = -1) = 0;
  virtual wchar_t* GetBufferSetLength(int nNewLength) = 0;
  virtual void SetLength(int nLength) = 0;
  virtual void Copy(const IStringW* src) = 0;
  virtual void Assign(const wchar_t* src) = 0;
  virtual void Assign2(const wchar_t* src, int nLen = -1) = 0;
  virtual void* GetPrivData() const = 0;
  virtual void ToUpper() = 0;
  virtual void ToLower() = 0;
  virtual void TrimRight(wchar_t chTarget = L' ') = 0;
  virtual void TrimLeft(wchar_t chTarget = L' ') = 0;
  virtual void Trim(wchar_t chTarget = L' ') = 0;
  virtual void AppendChar(wchar_t ch) = 0;
  virtual void AppendStr(const wchar_t* p, int nLen = -1) = 0;
};

// The common implementation of SStringA and SStringW. Text is kept NUL-terminated; lengths are
// counted in characters (bytes for the 8-bit string). A null text pointer counts as empty text.
// Allocation failure throws std::bad_alloc.
template <class tchar, class IFace, class Derived>
class TStringT : public IFace {
 public:
  TStringT();
  TStringT(const tchar* psz);
  TStringT(const tchar* psz, int nLength);  // nLength < 0 or beyond the text: up to the text's end
  TStringT(tchar ch, int nRepeat);
  TStringT(const TStringT& src);
  TStringT(TStringT&& src) noexcept;
  ~TStringT();

  // ---- the interface ----
  int GetLength() const override;
  int IsEmpty() const override;
  void Empty() override;
  tchar GetAt(int nIndex) const override;     // 0 outside the text
  void SetAt(int nIndex, tchar ch) override;  // ignored outside the text
  const tchar* c_str() const override;
  int Compare(const tchar* psz) const override;
  int CompareNoCase(const tchar* psz) const override;
  void TrimBlank() override;
  int InsertChar(int nIndex, tchar ch) override;  // returns the new length
  int Insert(int nIndex, const tchar* psz) override;
  int Delete(int nIndex, int nCount = 1) override;
  int ReplaceChar(tchar chOld, tchar chNew) override;  // returns the number replaced
  int Replace(const tchar* pszOld, const tchar* pszNew) override;
  int Remove(tchar ch) override;                          // returns the number removed
  int FindChar(tchar ch, int nStart = 0) const override;  // -1 when absent
  int ReverseFind(tchar ch) const override;
  int Find(const tchar* pszSub, int nStart = 0) const override;
  // The buffer has room for max(nMinBufLength, length) characters plus the terminator; after
  // writing into it call ReleaseBuffer (-1: up to the first NUL).
  tchar* GetBuffer(int nMinBufLength) override;
  void ReleaseBuffer(int nNewLength = -1) override;
  tchar* GetBufferSetLength(int nNewLength) override;
  void SetLength(int nLength) override;  // new characters are NUL
  void Copy(const IFace* src) override;
  void Assign(const tchar* src) override;
  void Assign2(const tchar* src, int nLen = -1) override;
  void* GetPrivData() const override;
  void ToUpper() override;
  void ToLower() override;
  void TrimRight(tchar chTarget = ' ') override;
  void TrimLeft(tchar chTarget = ' ') override;
  void Trim(tchar chTarget = ' ') override;
  void AppendChar(tchar ch) override;
  void AppendStr(const tchar* p, int nLen = -1) override;

  // ---- helpers ----
  operator const tchar*() const { return c_str(); }
  tchar operator[](int nIndex) const { return GetAt(nIndex); }
  Derived& MakeUpper() {
    ToUpper();
    return static_cast<Derived&>(*this);
  }
  Derived& MakeLower() {
    ToLower();
    return static_cast<Derived&>(*this);
  }
  Derived Left(int nCount) const;
  Derived Right(int nCount) const;
  Derived Mid(int nFirst, int nCount = -1) const;
  int Find(tchar ch, int nStart = 0) const { return FindChar(ch, nStart); }
  int Replace(tchar chOld, tchar chNew) { return ReplaceChar(chOld, chNew); }
  bool StartsWith(const tchar* prefix, BOOL bIgnoreCase = FALSE) const;
  bool EndsWith(const tchar* suffix, BOOL bIgnoreCase = FALSE) const;
  // printf-style; FALSE (and the text unchanged) when the format cannot be expanded.
  BOOL Format(const tchar* fmt, ...);
  BOOL AppendFormat(const tchar* fmt, ...);
  BOOL FormatV(const tchar* fmt, va_list args);
  BOOL AppendFormatV(const tchar* fmt, va_list args);

  Derived& operator+=(const tchar* psz) {
    AppendStr(psz, -1);
    return static_cast<Derived&>(*this);
  }
  Derived& operator+=(tchar ch) {
    AppendChar(ch);
    return static_cast<Derived&>(*this);
  }
  Derived& operator+=(const TStringT& s) {
    Append(s.m_pData, s.m_nLen);
    return static_cast<Derived&>(*this);
  }

 protected:
  TStringT& operator=(const TStringT& src);
  TStringT& operator=(TStringT&& src) noexcept;
  void Append(const tchar* p, int n);
  void SetText(const tchar* p, int n);
  void Reserve(int nChars);
  void Splice(int nIndex, int nDelete, const tchar* p, int nInsert);
  static int TextLen(const tchar* p, int nMax);

  tchar* m_pData;  // null while nothing has been allocated
  int m_nLen;
  int m_nAlloc;  // characters that fit, not counting the terminator
};

class SStringA final : public TStringT<char, IStringA, SStringA> {
  typedef TStringT<char, IStringA, SStringA> Base;

 public:
  using Base::Base;
  SStringA() : Base() {}
  SStringA(const SStringA& src) = default;
  SStringA(SStringA&& src) noexcept = default;
  SStringA& operator=(const SStringA& src) = default;
  SStringA& operator=(SStringA&& src) noexcept = default;
  SStringA& operator=(const char* psz) {
    Assign(psz);
    return *this;
  }
  SStringA& operator=(char ch) {
    SetText(&ch, 1);
    return *this;
  }
  BOOL Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  BOOL AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};

class SStringW final : public TStringT<wchar_t, IStringW, SStringW> {
  typedef TStringT<wchar_t, IStringW, SStringW> Base;

 public:
  using Base::Base;
  SStringW() : Base() {}
  SStringW(const SStringW& src) = default;
  SStringW(SStringW&& src) noexcept = default;
  SStringW& operator=(const SStringW& src) = default;
  SStringW& operator=(SStringW&& src) noexcept = default;
  SStringW& operator=(const wchar_t* psz) {
    Assign(psz);
    return *this;
  }
  SStringW& operator=(wchar_t ch) {
    SetText(&ch, 1);
    return *this;
  }
};

extern template class TStringT<char, IStringA, SStringA>;
extern template class TStringT<wchar_t, IStringW, SStringW>;

SStringA operator+(const SStringA& a, const SStringA& b);
SStringA operator+(const SStringA& a, const char* b);
SStringA operator+(const char* a, const SStringA& b);
SStringA operator+(const SStringA& a, char b);
SStringA operator+(char a, const SStringA& b);
SStringW operator+(const SStringW& a, const SStringW& b);
SStringW operator+(const SStringW& a, const wchar_t* b);
SStringW operator+(const wchar_t* a, const SStringW& b);
SStringW operator+(const SStringW& a, wchar_t b);
SStringW operator+(wchar_t a, const SStringW& b);

// Comparisons are exact (length and every character), so embedded NULs count.
bool operator==(const SStringA& a, const SStringA& b);
bool operator==(const SStringA& a, const char* b);
bool operator==(const char* a, const SStringA& b);
bool operator<(const SStringA& a, const SStringA& b);
bool operator==(const SStringW& a, const SStringW& b);
bool operator==(const SStringW& a, const wchar_t* b);
bool operator==(const wchar_t* a, const SStringW& b);
bool operator<(const SStringW& a, const SStringW& b);
inline bool operator!=(const SStringA& a, const SStringA& b) { return !(a == b); }
inline bool operator!=(const SStringA& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const SStringA& b) { return !(a == b); }
inline bool operator!=(const SStringW& a, const SStringW& b) { return !(a == b); }
inline bool operator!=(const SStringW& a, const wchar_t* b) { return !(a == b); }
inline bool operator!=(const wchar_t* a, const SStringW& b) { return !(a == b); }

// Code-page conversion (CP_ACP = the system code page, CP_UTF8 = 65001). Text that a code page
// cannot represent is converted by the platform's rules; an unknown code page gives empty text.
class SStrCpCvt {
 public:
  // cp2: a second code page tried when cp converts nothing out of non-empty text (0: none).
  static SStringW CvtA2W(const SStringA& str, UINT cp = CP_ACP, UINT cp2 = 0);
  static SStringA CvtW2A(const SStringW& str, UINT cp = CP_ACP);
  static SStringA CvtA2A(const SStringA& str, UINT fromCp = CP_UTF8, UINT toCp = CP_ACP);
};

}  // namespace KUVO
