// The attributes of one object in one block: a layout sets a few on each of thousands of windows,
// so they cost neither an allocation each nor a free each when the window ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace KUVO {

namespace detail {
// Widens an ASCII text of `size` (< 16) bytes and its terminator into exactly `size` + 1
// characters at `to`. The sixteen bytes at `from` are read whole (those past the end are any,
// but must be readable): the characters are written in blocks that overlap, none past the end.
// Inlined where it is kept, but for a sanitized build, whose callers may not inline a function
// that reads unchecked.
#ifdef __SANITIZE_ADDRESS__
#define KUVO_READS_PAST_END __attribute__((no_sanitize_address))
#else
#define KUVO_READS_PAST_END __attribute__((always_inline))
#endif
KUVO_READS_PAST_END inline void WidenShortAscii(wchar_t* to, const char* from, size_t size) {
#ifdef __SSE2__
  if (size >= 3) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    int tail;  // the last four characters, the terminator among them
    std::memcpy(&tail, from + size - 3, sizeof tail);
    const __m128i last = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(tail), zero), zero);
    const size_t bytesOut = (size + 1) * sizeof(wchar_t);
    unsigned char* d = reinterpret_cast<unsigned char*>(to);
    // A block not needed goes to the front, which the first block then writes again.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (bytesOut > 48 ? 32 : 0)),
                     _mm_unpacklo_epi16(_mm_unpackhi_epi8(bytes, zero), zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (bytesOut > 32 ? 16 : 0)), _mm_unpackhi_epi16(lo, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi16(lo, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + bytesOut - 16), last);
    return;
  }
#endif
  for (size_t i = 0; i < size; i++) to[i] = static_cast<unsigned char>(from[i]);
  to[size] = 0;
}
#undef KUVO_READS_PAST_END
}  // namespace detail

// A kept text: NUL-terminated, with its length.
class SAttrValue {
 public:
  const wchar_t* c_str() const { return m_text; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  bool equals(const wchar_t* text, size_t size) const {
    if (size != m_size) return false;
    for (size_t i = 0; i < size; i++)  // names are short: no library call
      if (m_text[i] != text[i]) return false;
    return true;
  }
  bool operator==(const wchar_t* text) const { return text && equals(text, std::wcslen(text)); }
  bool operator!=(const wchar_t* text) const { return !(*this == text); }

 private:
  friend class SAttrStore;
  const wchar_t* m_text;
  uint32_t m_size;
};

// The names most windows have or act on, told by a number: a store keeps them as literals
// instead of copies and knows by one bit whether it has one, and a window acts on the number.
struct SAttrName {
  enum Known : int {
    kOther = -1,  // any other name
    kId,
    kPos,
    kTip,
    kName,
    kText,
    kSkin,
    kAlpha,
    kLayer,
    kTitle,
    kEnable,
    kVisible,
    kChecked,
  };
  static const wchar_t* Text(Known known) {
    static const wchar_t* const kTexts[] = {L"id",    L"pos",   L"tip",   L"name",   L"text",    L"skin",
                                            L"alpha", L"layer", L"title", L"enable", L"visible", L"checked"};
    return kTexts[known];
  }
  // The number of a name of `size` characters: the length and the first letter pick the one
  // candidate, whose letters are compared as constants (a load or two, no loop). Inlined: a
  // window's SetAttribute tells every attribute of a layout by it.
  __attribute__((always_inline)) static Known Of(const wchar_t* name, size_t size) {
    switch (size) {
      case 2:
        return Is(name, L"id") ? kId : kOther;
      case 3:
        switch (name[0]) {
          case L'p':
            return Is(name, L"pos") ? kPos : kOther;
          case L't':
            return Is(name, L"tip") ? kTip : kOther;
        }
        return kOther;
      case 4:
        switch (name[0]) {
          case L'n':
            return Is(name, L"name") ? kName : kOther;
          case L't':
            return Is(name, L"text") ? kText : kOther;
          case L's':
            return Is(name, L"skin") ? kSkin : kOther;
        }
        return kOther;
      case 5:
        switch (name[0]) {
          case L'a':
            return Is(name, L"alpha") ? kAlpha : kOther;
          case L'l':
            return Is(name, L"layer") ? kLayer : kOther;
          case L't':
            return Is(name, L"title") ? kTitle : kOther;
        }
        return kOther;
      case 6:
        return Is(name, L"enable") ? kEnable : kOther;
      case 7:
        switch (name[0]) {
          case L'v':
            return Is(name, L"visible") ? kVisible : kOther;
          case L'c':
            return Is(name, L"checked") ? kChecked : kOther;
        }
        return kOther;
      default:
        return kOther;
    }
  }

 private:
  template <size_t N>
  static bool Is(const wchar_t* name, const wchar_t (&literal)[N]) {
    return std::memcmp(name, literal, (N - 1) * sizeof(wchar_t)) == 0;  // inlined: the size is a constant
  }
};

// One attribute: its name and value.
struct SObjectAttr {
  SAttrValue name;
  SAttrValue value;
};

// Attributes in order of first setting. The entries fill the block from its front, their texts
// from its back. The block is first the room its owner lends (a window lends room inside itself,
// so its attributes go with its own memory), and moves to the heap, at least doubled, only when
// that is full. A kept text stays where it is until an attribute is set again.
class SAttrStore {
 public:
  SAttrStore() = default;
  SAttrStore(const SAttrStore&) = delete;
  SAttrStore& operator=(const SAttrStore&) = delete;
  ~SAttrStore() {
    if (m_heap) ::operator delete(m_block);
  }

  // Lends `size` bytes (aligned for pointers) to hold the first attributes; before any is set.
  void Lend(void* room, size_t size) {
    if (m_count || m_heap) return;
    m_block = static_cast<unsigned char*>(room);
    m_cap = size & ~(alignof(SObjectAttr) - 1);
    m_low = m_cap;
  }

  size_t size() const { return m_count; }
  const SObjectAttr* begin() const { return Entries(); }
  // The attribute at `index` (< size()), in order of first setting: an attribute keeps its index.
  const SObjectAttr& At(size_t index) const { return Entries()[index]; }
  const SObjectAttr* end() const { return Entries() + m_count; }

  SObjectAttr* Find(const wchar_t* name, size_t size) { return Find(SAttrName::Of(name, size), name, size); }
  const SObjectAttr* Find(const wchar_t* name, size_t size) const {
    return const_cast<SAttrStore*>(this)->Find(name, size);
  }
  // The same for a name whose number is known already.
  SObjectAttr* Find(SAttrName::Known known, const wchar_t* name, size_t size) {
    if (!MayHave(known)) return nullptr;
    SObjectAttr* e = Entries();
    for (uint32_t i = 0; i < m_count; i++)
      if (e[i].name.equals(name, size)) return &e[i];
    return nullptr;
  }

  // Sets the attribute (added at the end when new) and answers it. The texts may be any, even
  // ones kept here: what moves is copied before its old place is given up.
  SObjectAttr* Set(const wchar_t* name, size_t nameSize, const wchar_t* value, size_t valueSize) {
    return Set(SAttrName::Of(name, nameSize), name, nameSize, value, valueSize);
  }
  // The same for a name whose number is known already. A name the store cannot have yet (the
  // first of its kind) is added without a search: most windows set a few different ones once.
  __attribute__((always_inline)) SObjectAttr* Set(SAttrName::Known known, const wchar_t* name, size_t nameSize,
                                                  const wchar_t* value, size_t valueSize) {
    // The common case, a new name whose texts fit: an entry and a copy or two.
    const bool other = known == SAttrName::kOther;
    const size_t chars = (other ? nameSize + 1 : 0) + valueSize + 1;
    if (MayHave(known) || (nameSize | valueSize) > kMaxText || sizeof(SObjectAttr) + chars * sizeof(wchar_t) > Free())
      return SetSlowly(known, name, nameSize, value, valueSize);
    return Add(known, name, nameSize, value, valueSize);
  }
  // The same for a value of `valueSize` (< 16) ASCII bytes, of which sixteen are readable (see
  // detail::WidenShortAscii): widened straight into the store.
  __attribute__((always_inline)) SObjectAttr* SetAscii(SAttrName::Known known, const wchar_t* name, size_t nameSize,
                                                       const char* value, size_t valueSize) {
    const bool other = known == SAttrName::kOther;
    const size_t chars = (other ? nameSize + 1 : 0) + valueSize + 1;
    if (MayHave(known) || nameSize > kMaxText || sizeof(SObjectAttr) + chars * sizeof(wchar_t) > Free())
      return SetAsciiSlowly(known, name, nameSize, value, valueSize);
    SObjectAttr* a = AddName(known, name, nameSize);
    m_low -= (valueSize + 1) * sizeof(wchar_t);
    wchar_t* dst = reinterpret_cast<wchar_t*>(m_block + m_low);
    detail::WidenShortAscii(dst, value, valueSize);
    a->value.m_text = dst;
    a->value.m_size = (uint32_t)valueSize;
    m_count++;
    return a;
  }

 private:
  static constexpr size_t kMaxText = 0x3FFFFFFF;  // past what any attribute of a window can be
  static size_t Clamp(size_t n) { return n > kMaxText ? kMaxText : n; }

  // Set when the name may be here already, a text is huge, or the block must grow.
  __attribute__((noinline)) SObjectAttr* SetSlowly(SAttrName::Known known, const wchar_t* name, size_t nameSize,
                                                   const wchar_t* value, size_t valueSize) {
    if ((nameSize | valueSize) > kMaxText) {
      nameSize = Clamp(nameSize);
      valueSize = Clamp(valueSize);
    }
    if (SObjectAttr* a = Find(known, name, nameSize)) {
      if (valueSize <= a->value.m_size) {
        // In place: the old text has the room, and an overlap copies safely.
        wchar_t* dst = const_cast<wchar_t*>(a->value.m_text);
        if (valueSize) std::wmemmove(dst, value, valueSize);
        dst[valueSize] = 0;
        a->value.m_size = (uint32_t)valueSize;
        return a;
      }
      size_t index = (size_t)(a - Entries());
      void* old = MakeRoom(0, valueSize + 1);
      a = Entries() + index;
      a->value = Keep(value, valueSize);
      if (old) ::operator delete(old);
      return a;
    }
    void* old = MakeRoom(1, (known == SAttrName::kOther ? nameSize + 1 : 0) + valueSize + 1);
    SObjectAttr* a = Add(known, name, nameSize, value, valueSize);
    if (old) ::operator delete(old);
    return a;
  }

  __attribute__((noinline)) SObjectAttr* SetAsciiSlowly(SAttrName::Known known, const wchar_t* name, size_t nameSize,
                                                        const char* value, size_t valueSize) {
    wchar_t wide[16];
    detail::WidenShortAscii(wide, value, valueSize);
    return SetSlowly(known, name, nameSize, wide, valueSize);
  }

  // Adds an attribute of a name not here yet; MakeRoom made room for it.
  // Inlined into Set's common case.
  __attribute__((always_inline)) SObjectAttr* Add(SAttrName::Known known, const wchar_t* name, size_t nameSize,
                                                  const wchar_t* value, size_t valueSize) {
    SObjectAttr* a = AddName(known, name, nameSize);
    a->value = Keep(value, valueSize);
    m_count++;
    return a;
  }
  // The entry of a new attribute with its name set (the value and the count are the caller's).
  __attribute__((always_inline)) SObjectAttr* AddName(SAttrName::Known known, const wchar_t* name, size_t nameSize) {
    SObjectAttr* a = Entries() + m_count;
    if (known == SAttrName::kOther) {
      a->name = Keep(name, nameSize);
      m_others++;
    } else {
      a->name.m_text = SAttrName::Text(known);
      a->name.m_size = (uint32_t)nameSize;
      m_known |= 1u << known;
    }
    return a;
  }

  SObjectAttr* Entries() const { return reinterpret_cast<SObjectAttr*>(m_block); }
  size_t Free() const { return m_low - m_count * sizeof(SObjectAttr); }

  // Whether an attribute of the name may be here: known names by their bit, others when any is.
  bool MayHave(SAttrName::Known known) const {
    return known == SAttrName::kOther ? m_others != 0 : (m_known >> known) & 1u;
  }

  // Copies `size` characters to a place that does not overlap them. A layout's texts are a few
  // characters: up to 64 bytes move in blocks that overlap at the middle, without a library call.
  __attribute__((always_inline)) static void CopyChars(wchar_t* to, const wchar_t* from, size_t size) {
    const size_t bytes = size * sizeof(wchar_t);
    unsigned char* d = reinterpret_cast<unsigned char*>(to);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(from);
    if (bytes > 64) {
      std::memcpy(d, s, bytes);
    } else if (bytes > 32) {
      Move<16>(d, s);
      Move<16>(d + 16, s + 16);
      Move<16>(d + bytes - 32, s + bytes - 32);
      Move<16>(d + bytes - 16, s + bytes - 16);
    } else if (bytes > 16) {
      Move<16>(d, s);
      Move<16>(d + bytes - 16, s + bytes - 16);
    } else if (bytes >= 8) {
      Move<8>(d, s);
      Move<8>(d + bytes - 8, s + bytes - 8);
    } else {
      for (size_t i = 0; i < size; i++) to[i] = from[i];
    }
  }
  template <size_t N>
  static void Move(unsigned char* d, const unsigned char* s) {
    unsigned char block[N];
    std::memcpy(block, s, N);  // a constant size: one load and one store
    std::memcpy(d, block, N);
  }

  // A copy of the text at the low end of the texts; MakeRoom made room for it.
  __attribute__((always_inline)) SAttrValue Keep(const wchar_t* text, size_t size) {
    m_low -= (size + 1) * sizeof(wchar_t);
    wchar_t* dst = reinterpret_cast<wchar_t*>(m_block + m_low);
    CopyChars(dst, text, size);
    dst[size] = 0;
    SAttrValue v;
    v.m_text = dst;
    v.m_size = (uint32_t)size;
    return v;
  }

  // Room for `entries` more entries and `chars` more characters. When the block must grow, the
  // live texts move with the entries to the new block, and the old heap block is answered to be
  // freed once the new texts are copied (they may come from it); else null.
  void* MakeRoom(size_t entries, size_t chars) {
    size_t need = entries * sizeof(SObjectAttr) + chars * sizeof(wchar_t);
    return need <= Free() ? nullptr : Grow(need);
  }
  void* Grow(size_t need) {
    size_t live = 0;
    const SObjectAttr* e = Entries();
    for (uint32_t i = 0; i < m_count; i++) {
      if (Inside(e[i].name.m_text)) live += e[i].name.m_size + 1;
      live += e[i].value.m_size + 1;
    }
    size_t used = m_count * sizeof(SObjectAttr) + live * sizeof(wchar_t);
    size_t cap = m_cap * 2 > 256 ? m_cap * 2 : 256;
    if (cap < used + need) cap = used + need;
    cap = (cap + alignof(SObjectAttr) - 1) & ~(alignof(SObjectAttr) - 1);
    unsigned char* block = static_cast<unsigned char*>(::operator new(cap));
    unsigned char* oldBlock = m_block;
    const bool oldHeap = m_heap;
    SObjectAttr* to = reinterpret_cast<SObjectAttr*>(block);
    size_t low = cap;
    auto move = [&](SAttrValue& v) {
      low -= (v.m_size + 1) * sizeof(wchar_t);
      std::memcpy(block + low, v.m_text, (v.m_size + 1) * sizeof(wchar_t));
      v.m_text = reinterpret_cast<const wchar_t*>(block + low);
    };
    for (uint32_t i = 0; i < m_count; i++) {
      to[i] = e[i];
      if (Inside(to[i].name.m_text)) move(to[i].name);
      move(to[i].value);
    }
    m_block = block;
    m_cap = cap;
    m_low = low;
    m_heap = true;
    return oldHeap ? oldBlock : nullptr;
  }
  bool Inside(const wchar_t* text) const {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    return p >= m_block && p < m_block + m_cap;
  }

  unsigned char* m_block = nullptr;
  size_t m_cap = 0;  // bytes in the block
  size_t m_low = 0;  // where the texts begin
  uint32_t m_count = 0;
  uint32_t m_others = 0;  // entries whose names are not known ones
  uint32_t m_known = 0;   // the known names present, one bit each
  bool m_heap = false;    // the block is the store's own
};

}  // namespace KUVO
