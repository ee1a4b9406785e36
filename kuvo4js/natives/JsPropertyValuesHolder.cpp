/*
 * Gives scripts a key-frame value holder. The value setters read a script array through ReadArray,
 * convert each element to the holder's element type and pass the buffer and count on; anything
 * that is not an array leaves the holder unchanged. The property name crosses between UTF-8 and
 * wide strings. Its UTF-8 copy lives in m_name, so the returned pointer stays valid until the next
 * GetPropertyName. Weights come in from an array and go back out as indexed properties of a script
 * object.
 */
#include "JsPropertyValuesHolder.h"

#include <cstring>
#include <vector>

using namespace KUVO;

namespace {

// Script arrays longer than this are not key frames.
constexpr int kMaxValues = 1 << 20;

// The elements of a script array converted by `conv`; false for anything that is not an array.
template <class T, class Conv>
bool ReadArray(const qjsbind::Value& values, std::vector<T>& out, Conv conv) {
  if (!values.IsObject() || !JS_IsArray(values.context(), values.get())) return false;
  int n = values.length();
  // A negative length counts as empty and a longer one is cut to kMaxValues, so resize never gets
  // a wrapped or huge size.
  if (n < 0) n = 0;
  if (n > kMaxValues) n = kMaxValues;
  out.resize((size_t)n);
  for (int i = 0; i < n; ++i) out[(size_t)i] = conv(values.GetProperty((unsigned)i));
  return true;
}

int32_t IntOf(const qjsbind::Value& v) { return v.ToInt32(); }

}  // namespace

JsPropertyValuesHolder::JsPropertyValuesHolder() : m_holder(new SPropertyValuesHolder()) {}

JsPropertyValuesHolder::~JsPropertyValuesHolder() {
  if (m_holder) m_holder->Release();
}

void JsPropertyValuesHolder::SetPropertyName(const char* name) {
  if (!m_holder) return;
  if (!name) {
    m_holder->SetPropertyName(nullptr);
    return;
  }
  SStringW wide = SStrCpCvt::CvtA2W(SStringA(name), CP_UTF8);
  m_holder->SetPropertyName(wide.c_str());
}

const char* JsPropertyValuesHolder::GetPropertyName() {
  const wchar_t* name = m_holder ? m_holder->GetPropertyName() : nullptr;
  // Kept in the member rather than a local, so the returned c_str outlives this call.
  m_name = name ? SStrCpCvt::CvtW2A(SStringW(name), CP_UTF8) : SStringA();
  return m_name.c_str();
}

void JsPropertyValuesHolder::SetFloatValues(const qjsbind::Value& values) {
  std::vector<float> list;
  if (m_holder && ReadArray(values, list, [](const qjsbind::Value& v) { return (float)v.ToDouble(); }))
    m_holder->SetFloatValues(list.data(), (int)list.size());
}

void JsPropertyValuesHolder::SetByteValues(const qjsbind::Value& values) {
  std::vector<BYTE> list;
  // Only the low byte is kept. For example, 300 becomes 300 & 0xff = 44.
  if (m_holder && ReadArray(values, list, [](const qjsbind::Value& v) { return (BYTE)(IntOf(v) & 0xff); }))
    m_holder->SetByteValues(list.data(), (int)list.size());
}

void JsPropertyValuesHolder::SetIntValues(const qjsbind::Value& values) {
  std::vector<int> list;
  if (m_holder && ReadArray(values, list, IntOf)) m_holder->SetIntValues(list.data(), (int)list.size());
}

void JsPropertyValuesHolder::SetColorRefValues(const qjsbind::Value& values) {
  std::vector<unsigned> list;
  // The 32-bit integer is reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF.
  if (m_holder && ReadArray(values, list, [](const qjsbind::Value& v) { return (unsigned)IntOf(v); }))
    m_holder->SetColorRefValues(list.data(), (int)list.size());
}

// The buffer takes the widest value; the first four bytes come back read as a float.
float JsPropertyValuesHolder::GetAnimatedValue(float fraction) {
  if (!m_holder) return 0.f;
  unsigned char buf[SPropertyValuesHolder::kMaxValueSize] = {};
  if (!m_holder->GetAnimatedValue(fraction, buf)) return 0.f;
  float f;
  memcpy(&f, buf, sizeof f);
  return f;
}

int JsPropertyValuesHolder::GetValueType() { return m_holder ? (int)m_holder->GetValueType() : 0; }
int JsPropertyValuesHolder::GetValueSize() { return m_holder ? m_holder->GetValueSize() : 0; }
int JsPropertyValuesHolder::GetKeyframeCount() { return m_holder ? m_holder->GetKeyframeCount() : 0; }

bool JsPropertyValuesHolder::SetKeyFrameWeights(const qjsbind::Value& weights) {
  if (!m_holder) return false;
  std::vector<float> list;
  // The result is ignored. A non-array leaves the list empty, so the holder gets a null pointer
  // and a count of 0.
  ReadArray(weights, list, [](const qjsbind::Value& v) { return (float)v.ToDouble(); });
  return m_holder->SetKeyFrameWeights(list.empty() ? nullptr : list.data(), (int)list.size()) != 0;
}

bool JsPropertyValuesHolder::GetKeyFrameWeights(const qjsbind::Value& weights) {
  if (!m_holder) return false;
  // A non-object asks for zero weights. The call then passes nullptr and 0, and a successful call
  // writes nothing back.
  int n = weights.IsObject() ? weights.length() : 0;
  if (n < 0) n = 0;
  // Unlike ReadArray, an oversized length fails here instead of being cut.
  if (n > kMaxValues) return false;
  std::vector<float> list((size_t)n, 0.f);
  if (!m_holder->GetKeyFrameWeights(n ? list.data() : nullptr, n)) return false;
  for (int i = 0; i < n; ++i) {
    qjsbind::Value num(weights.context(), JS_NewFloat64(weights.context(), list[(size_t)i]));
    std::string index = std::to_string(i);
    // Each weight is stored under its index as a string key, "0", "1" and so on, which overwrites
    // existing elements of the script object.
    weights.SetProperty(index.c_str(), num);
  }
  return true;
}
