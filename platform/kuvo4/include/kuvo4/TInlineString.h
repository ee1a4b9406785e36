// Wide text kept inside its owner when short: the names, attribute values and class names of
// windows are mostly a few characters, and a layout makes thousands of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace KUVO {

// Up to N - 1 characters in place, longer texts on the heap. c_str() is valid until the text
// is set again (or the owner moves it, as a growing vector does).
template <size_t N>
class TInlineString {
 public:
  TInlineString() { m_buf[0] = 0; }
  TInlineString(const wchar_t* text) : TInlineString() { assign(text); }
  TInlineString(const TInlineString& src) : TInlineString() { assign(src.c_str(), src.size()); }
  TInlineString(TInlineString&& src) noexcept : TInlineString() { take(src); }
  TInlineString& operator=(const TInlineString& src) {
    if (this != &src) assign(src.c_str(), src.size());
    return *this;
  }
  TInlineString& operator=(TInlineString&& src) noexcept {
    if (this != &src) {
      delete[] m_heap;
      m_heap = nullptr;
      take(src);
    }
    return *this;
  }
  TInlineString& operator=(const wchar_t* text) {
    assign(text);
    return *this;
  }
  ~TInlineString() { delete[] m_heap; }

  void assign(const wchar_t* text) { assign(text, text ? wcslen(text) : 0); }
  void assign(const wchar_t* text, size_t size) {
    if (!text) size = 0;
    if (size <= capacity()) {
      // In place; a part of this text copies down, front first. Short texts need no library call.
      wchar_t* dst = data();
      if (size > N)
        wmemmove(dst, text, size);
      else
        for (size_t i = 0; i < size; i++) dst[i] = text[i];
      dst[size] = 0;
    } else {
      wchar_t* grown = new wchar_t[size + 1];
      wmemcpy(grown, text, size);
      grown[size] = 0;
      delete[] m_heap;
      m_heap = grown;
      m_cap = size;
    }
    m_size = size;
  }

  const wchar_t* c_str() const { return m_heap ? m_heap : m_buf; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  bool operator==(const wchar_t* text) const { return text && wcscmp(c_str(), text) == 0; }
  // The same test for a text whose length is known: most names differ in length already.
  bool equals(const wchar_t* text, size_t size) const {
    if (size != m_size) return false;
    const wchar_t* mine = c_str();
    for (size_t i = 0; i < size; i++)
      if (mine[i] != text[i]) return false;
    return true;
  }
  bool operator!=(const wchar_t* text) const { return !(*this == text); }

 private:
  size_t capacity() const { return m_heap ? m_cap : N - 1; }
  wchar_t* data() { return m_heap ? m_heap : m_buf; }
  void take(TInlineString& src) {
    if (src.m_heap) {
      m_heap = src.m_heap;
      m_cap = src.m_cap;
      src.m_heap = nullptr;
    } else {
      wmemcpy(m_buf, src.m_buf, src.m_size + 1);
    }
    m_size = src.m_size;
    src.m_size = 0;
    src.m_buf[0] = 0;
  }

  wchar_t* m_heap = nullptr;
  size_t m_size = 0;
  size_t m_cap = 0;
  wchar_t m_buf[N];
};

}  // namespace KUVO
