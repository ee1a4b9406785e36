// The attributes of one object: a layout sets a few on each of thousands of windows, so the first
// of them live in the object itself, their texts too when short.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <utility>
#include <vector>

#include "TInlineString.h"

namespace KUVO {

// A kept value: NUL-terminated, with its length. Values of up to fifteen characters (ids, names,
// positions, short texts) are kept in place.
typedef TInlineString<16> SAttrValue;

// One attribute: its name and value.
struct SObjectAttr {
  TInlineString<8> name;
  SAttrValue value;
};

// The names a window acts on, told by a number: the length and the first letter pick the one
// candidate, whose letters are then compared.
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
  static Known Of(const wchar_t* name, size_t size) {
    switch (size) {
      case 2:
        return Is(name, L"id") ? kId : kOther;
      case 3:
        return Is(name, L"pos") ? kPos : Is(name, L"tip") ? kTip : kOther;
      case 4:
        return Is(name, L"name") ? kName : Is(name, L"text") ? kText : Is(name, L"skin") ? kSkin : kOther;
      case 5:
        return Is(name, L"alpha") ? kAlpha : Is(name, L"layer") ? kLayer : Is(name, L"title") ? kTitle : kOther;
      case 6:
        return Is(name, L"enable") ? kEnable : kOther;
      case 7:
        return Is(name, L"visible") ? kVisible : Is(name, L"checked") ? kChecked : kOther;
      default:
        return kOther;
    }
  }

 private:
  template <size_t N>
  static bool Is(const wchar_t* name, const wchar_t (&literal)[N]) {
    return std::memcmp(name, literal, (N - 1) * sizeof(wchar_t)) == 0;
  }
};

// Attributes in order of first setting: a small vector whose first kInPlace entries live in the
// store itself; past them all entries move to the heap.
class SAttrStore {
 public:
  static constexpr size_t kInPlace = 4;

  SAttrStore() = default;
  SAttrStore(const SAttrStore&) = delete;
  SAttrStore& operator=(const SAttrStore&) = delete;

  size_t size() const { return m_count; }
  const SObjectAttr* begin() const { return Entries(); }
  const SObjectAttr* end() const { return Entries() + m_count; }
  // The attribute at `index` (< size()), in order of first setting: an attribute keeps its index.
  const SObjectAttr& At(size_t index) const { return Entries()[index]; }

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
  // ones kept here: a new entry is made whole before any entry moves.
  SObjectAttr* Set(const wchar_t* name, size_t nameSize, const wchar_t* value, size_t valueSize) {
    if (SObjectAttr* a = Find(name, nameSize)) {
      a->value.assign(value, valueSize);
      return a;
    }
    if (m_count < kInPlace) {
      SObjectAttr& a = m_inPlace[m_count++];
      a.name.assign(name, nameSize);
      a.value.assign(value, valueSize);
      return &a;
    }
    SObjectAttr added;
    added.name.assign(name, nameSize);
    added.value.assign(value, valueSize);
    if (m_spilled.empty()) {
      m_spilled.reserve(kInPlace * 2);
      for (SObjectAttr& a : m_inPlace) m_spilled.push_back(std::move(a));
    }
    m_spilled.push_back(std::move(added));
    m_count++;
    return &m_spilled.back();
  }

 private:
  SObjectAttr* Entries() { return m_spilled.empty() ? m_inPlace : m_spilled.data(); }
  const SObjectAttr* Entries() const { return m_spilled.empty() ? m_inPlace : m_spilled.data(); }

  SObjectAttr m_inPlace[kInPlace];
  std::vector<SObjectAttr> m_spilled;  // every entry, once there are more than kInPlace
  uint32_t m_count = 0;
};

}  // namespace KUVO
