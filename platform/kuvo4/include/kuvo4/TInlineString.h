// Wide text kept inside its owner when short: the names, attribute values and class names of
// windows are mostly a few characters, and a layout makes thousands of them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace KUVO {

// Up to N - 1 characters in place, longer texts on the heap. c_str() is valid until the text
// is set again (or the owner moves it, as a growing vector does). The heap pointer shares the
// place of the characters, so a short text costs its characters and eight bytes.
template <size_t N>
class TInlineString {
  static_assert(N >= 2 && N * sizeof(wchar_t) >= sizeof(wchar_t*), "room for the heap pointer");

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
      release();
      take(src);
    }
    return *this;
  }
  TInlineString& operator=(const wchar_t* text) {
    assign(text);
    return *this;
  }
  ~TInlineString() { release(); }

  void assign(const wchar_t* text) { assign(text, text ? wcslen(text) : 0); }
  void assign(const wchar_t* text, size_t size) {
    if (!text) size = 0;
    if (size >= kMaxSize) size = kMaxSize - 1;  // past what any text of a window can be
    if (size <= capacity()) {
      // In place; a part of this text copies down, front first. Short texts need no library call.
      wchar_t* dst = data();
      if (size > N)
        wmemmove(dst, text, size);
      else
        for (size_t i = 0; i < size; i++) dst[i] = text[i];
      dst[size] = 0;
    } else {
      // Copied before the old place is given up: the text may be a part of it.
      wchar_t* grown = new wchar_t[size + 1];
      wmemcpy(grown, text, size);
      grown[size] = 0;
      release();
      m_heap = grown;
      m_cap = (uint32_t)size;
    }
    m_size = (uint32_t)size;
  }

  const wchar_t* c_str() const { return m_cap ? m_heap : m_buf; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  bool operator==(const wchar_t* text) const { return text && wcscmp(c_str(), text) == 0; }
  bool operator!=(const wchar_t* text) const { return !(*this == text); }
  // The same test for a text whose length is known: most names differ in length already.
  bool equals(const wchar_t* text, size_t size) const {
    if (size != m_size) return false;
    const wchar_t* mine = c_str();
    for (size_t i = 0; i < size; i++)
      if (mine[i] != text[i]) return false;
    return true;
  }

 private:
  static constexpr size_t kMaxSize = 0xFFFFFFFFu;
  size_t capacity() const { return m_cap ? m_cap : N - 1; }
  wchar_t* data() { return m_cap ? m_heap : m_buf; }
  void release() {
    if (m_cap) delete[] m_heap;
    m_cap = 0;
    m_size = 0;
    m_buf[0] = 0;
  }
  void take(TInlineString& src) {
    if (src.m_cap) {
      m_heap = src.m_heap;
      m_cap = src.m_cap;
      src.m_cap = 0;
    } else {
      for (size_t i = 0; i <= src.m_size; i++) m_buf[i] = src.m_buf[i];
    }
    m_size = src.m_size;
    src.m_size = 0;
    src.m_buf[0] = 0;
  }

  uint32_t m_size = 0;
  uint32_t m_cap = 0;  // the heap block's room; 0 while the text is in place
  union {
    wchar_t* m_heap;
    wchar_t m_buf[N];
  };
};

}  // namespace KUVO
