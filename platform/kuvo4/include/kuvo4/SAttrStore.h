// The attributes of one object in one block: a layout sets a few on each of thousands of windows,
// so they cost neither an allocation each nor a free each when the window ends.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace KUVO {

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
  const SObjectAttr* end() const { return Entries() + m_count; }

  SObjectAttr* Find(const wchar_t* name, size_t size) {
    SObjectAttr* e = Entries();
    for (uint32_t i = 0; i < m_count; i++)
      if (e[i].name.equals(name, size)) return &e[i];
    return nullptr;
  }
  const SObjectAttr* Find(const wchar_t* name, size_t size) const {
    return const_cast<SAttrStore*>(this)->Find(name, size);
  }

  // Sets the attribute (added at the end when new) and answers it. The texts may be any, even
  // ones kept here: what moves is copied before its old place is given up.
  SObjectAttr* Set(const wchar_t* name, size_t nameSize, const wchar_t* value, size_t valueSize) {
    if ((nameSize | valueSize) > kMaxText) {
      nameSize = Clamp(nameSize);
      valueSize = Clamp(valueSize);
    }
    if (SObjectAttr* a = Find(name, nameSize)) {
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
    const wchar_t* common = CommonName(name, nameSize);
    void* old = MakeRoom(1, (common ? 0 : nameSize + 1) + valueSize + 1);
    SObjectAttr* a = Entries() + m_count;
    if (common) {
      a->name.m_text = common;
      a->name.m_size = (uint32_t)nameSize;
    } else {
      a->name = Keep(name, nameSize);
    }
    a->value = Keep(value, valueSize);
    m_count++;
    if (old) ::operator delete(old);
    return a;
  }

 private:
  static constexpr size_t kMaxText = 0x3FFFFFFF;  // past what any attribute of a window can be
  static size_t Clamp(size_t n) { return n > kMaxText ? kMaxText : n; }

  SObjectAttr* Entries() const { return reinterpret_cast<SObjectAttr*>(m_block); }
  size_t Free() const { return m_low - m_count * sizeof(SObjectAttr); }

  // The names most attributes have, kept as literals instead of copies.
  static const wchar_t* CommonName(const wchar_t* n, size_t size) {
    switch (size) {
      case 2:
        return n[0] == L'i' && n[1] == L'd' ? L"id" : nullptr;
      case 3:
        return n[0] == L'p' && n[1] == L'o' && n[2] == L's' ? L"pos" : nullptr;
      case 4:
        if (n[0] == L'n' && n[1] == L'a' && n[2] == L'm' && n[3] == L'e') return L"name";
        if (n[0] == L't' && n[1] == L'e' && n[2] == L'x' && n[3] == L't') return L"text";
        if (n[0] == L's' && n[1] == L'k' && n[2] == L'i' && n[3] == L'n') return L"skin";
        return nullptr;
      default:
        return nullptr;
    }
  }

  // A copy of the text at the low end of the texts; MakeRoom made room for it.
  SAttrValue Keep(const wchar_t* text, size_t size) {
    m_low -= (size + 1) * sizeof(wchar_t);
    wchar_t* dst = reinterpret_cast<wchar_t*>(m_block + m_low);
    std::memcpy(dst, text, size * sizeof(wchar_t));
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
  bool m_heap = false;  // the block is the store's own
};

}  // namespace KUVO
