/*
 * Stores the keyframes of one named property as a flat byte array of m_count fixed-size values,
 * with optional per-segment weights, and interpolates between them. SetValues and the typed
 * setters replace the values and clear the weights. SetKeyFrameWeights then needs exactly count-1
 * weights, so values must be set first. GetAnimatedValue finds the segment for a fraction, in
 * proportion to the weights, and interpolates each field with a lerp that clamps instead of
 * overflowing. CopyFrom rebuilds a holder from any IPropertyValuesHolder through its public
 * getters.
 */
#include "kuvo4/SPropertyValuesHolder.h"

#include <cmath>
#include <cstring>

namespace KUVO {

namespace {

// A fraction outside 0..1 extrapolates beyond the two values.
float LerpF(float a, float b, float f) { return a + (b - a) * f; }
int32_t LerpI(int32_t a, int32_t b, float f) {
  // Computed in double so b - a cannot overflow. For a = INT32_MIN, b = INT32_MAX and f = 0.5, v
  // is -0.5, which lround takes to -1.
  double v = (double)a + ((double)b - (double)a) * f;
  // The negated comparisons also send NaN to INT32_MIN.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return (int32_t)lround(v);
}
unsigned char LerpB(unsigned char a, unsigned char b, float f) {
  // Extrapolation is clamped; from 200 to 250 at f = 1.5 gives 275, stored as 255.
  long v = lroundf((float)a + ((float)b - (float)a) * f);
  return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

SPropertyValuesHolder::SPropertyValuesHolder(const wchar_t* name) {
  // A null name leaves the holder unnamed.
  if (name) SetPropertyName(name);
}

int SPropertyValuesHolder::SizeOf(_PROP_TYPE type) {
  switch (type) {
    case PT_BYTE:
      return 1;
    case PT_INT:
    case PT_FLOAT:
    case PT_COLORREF:
      return 4;
    case PT_POINT:
      return (int)sizeof(POINT);
    case PT_SIZE:
      return (int)sizeof(SIZE);
    case PT_RECT:
      return (int)sizeof(RECT);
    default:
      return 0;
  }
}

void SPropertyValuesHolder::SetPropertyName(const wchar_t* propertyName) {
  // Null means unnamed, while an empty string is a name; GetPropertyName returns null only in the
  // first case.
  m_named = propertyName != nullptr;
  m_name = propertyName ? propertyName : L"";
}
const wchar_t* SPropertyValuesHolder::GetPropertyName() const { return m_named ? m_name.c_str() : nullptr; }

void SPropertyValuesHolder::SetValues(_PROP_TYPE type, const void* values, int numValues) {
  // A negative count counts as none; no values without a list.
  if (numValues < 0 || !values) numValues = 0;
  m_type = type;
  m_count = numValues;
  // For example, 3 PT_POINT values take 3 * sizeof(POINT) bytes.
  size_t bytes = (size_t)numValues * (size_t)SizeOf(type);
  m_values.assign((const unsigned char*)values, (const unsigned char*)values + bytes);
  // Old weights no longer fit a new count, so the keyframes become equally weighted.
  m_weights.clear();
}

void SPropertyValuesHolder::SetByteValues(const BYTE* v, int n) { SetValues(PT_BYTE, v, n); }
void SPropertyValuesHolder::SetRectValues(const RECT* v, int n) { SetValues(PT_RECT, v, n); }
void SPropertyValuesHolder::SetColorRefValues(const unsigned int* v, int n) { SetValues(PT_COLORREF, v, n); }
void SPropertyValuesHolder::SetFloatValues(const float* v, int n) { SetValues(PT_FLOAT, v, n); }
void SPropertyValuesHolder::SetIntValues(const int* v, int n) { SetValues(PT_INT, v, n); }
void SPropertyValuesHolder::SetPointValues(const POINT* v, int n) { SetValues(PT_POINT, v, n); }
void SPropertyValuesHolder::SetSizeValues(const SIZE* v, int n) { SetValues(PT_SIZE, v, n); }

_PROP_TYPE SPropertyValuesHolder::GetValueType() const { return m_type; }
int SPropertyValuesHolder::GetValueSize() const { return SizeOf(m_type); }
int SPropertyValuesHolder::GetKeyframeCount() const { return m_count; }
// Needs a name and at least one value; the type is not checked.
BOOL SPropertyValuesHolder::IsValid() const { return m_count > 0 && m_named; }

void SPropertyValuesHolder::ClearValues() {
  m_type = PT_NONE;
  m_count = 0;
  m_values.clear();
  m_weights.clear();
}

void SPropertyValuesHolder::CopyFrom(const IPropertyValuesHolder* src) {
  if (!src || src == this) return;
  SetPropertyName(src->GetPropertyName());
  // Cleared before the checks, so a copy that fails leaves this holder named but with no values.
  ClearValues();
  int n = src->GetKeyframeCount();
  int size = SizeOf(src->GetValueType());
  if (n <= 0 || size <= 0) return;
  std::vector<unsigned char> values((size_t)n * (size_t)size);
  for (int i = 0; i < n; ++i)
    if (!src->GetKeyframeValue(i, &values[(size_t)i * (size_t)size])) return;
  SetValues(src->GetValueType(), values.data(), n);
  if (n > 1) {
    std::vector<float> w((size_t)n - 1);
    // This class's GetKeyFrameWeights reports 1.0 per segment when none are set, so a copy from it
    // gets explicit equal weights.
    if (src->GetKeyFrameWeights(w.data(), n - 1)) m_weights = w;
  }
}

int SPropertyValuesHolder::GetKeyframeValue(int index, void* value) const {
  if (!value || index < 0 || index >= m_count) return 0;
  int size = SizeOf(m_type);
  memcpy(value, &m_values[(size_t)index * (size_t)size], (size_t)size);
  return 1;
}

int SPropertyValuesHolder::SetKeyFrameWeights(const float* weights, int numWeights) {
  // A null or empty list resets to equal weights.
  if (numWeights <= 0 || !weights) {
    m_weights.clear();
    return 1;
  }
  // The count must be m_count-1, and each weight must be finite and non-negative with a positive
  // sum. {0,1} is accepted, {0,0} is rejected, and a rejected call keeps the previous weights.
  if (numWeights != m_count - 1) return 0;
  float sum = 0;
  for (int i = 0; i < numWeights; ++i) {
    if (!(weights[i] >= 0) || !std::isfinite(weights[i])) return 0;
    sum += weights[i];
  }
  if (!(sum > 0)) return 0;
  m_weights.assign(weights, weights + numWeights);
  return 1;
}

int SPropertyValuesHolder::GetKeyFrameWeights(float* weights, int numWeights) const {
  if (!weights || m_count < 2 || numWeights != m_count - 1) return 0;
  // With no weights set, each segment reports 1.0.
  for (int i = 0; i < numWeights; ++i) weights[i] = m_weights.empty() ? 1.f : m_weights[(size_t)i];
  return 1;
}

int SPropertyValuesHolder::GetAnimatedValue(float fraction, void* value) const {
  if (!value || m_count <= 0) return 0;
  int size = SizeOf(m_type);
  // A single keyframe, or a NaN or infinite fraction, yields the first value.
  if (m_count == 1 || !std::isfinite(fraction)) {
    memcpy(value, m_values.data(), (size_t)size);
    return 1;
  }
  // The segment the fraction falls in, and the fraction within it (beyond 0..1 on the outer ones).
  int segs = m_count - 1;
  float total = 0;
  for (int i = 0; i < segs; ++i) total += m_weights.empty() ? 1.f : m_weights[(size_t)i];
  int seg = 0;
  float begin = 0, share = 0;
  for (seg = 0; seg < segs; ++seg) {
    share = (m_weights.empty() ? 1.f : m_weights[(size_t)seg]) / total;
    // The last segment takes every fraction beyond its start, and the first takes negative ones.
    // With weights {1,3}, the shares are 0.25 and 0.75; fraction 0.5 passes segment 0 and lands in
    // segment 1 with f = (0.5-0.25)/0.75 ≈ 0.33.
    if (fraction < begin + share || seg == segs - 1) break;
    begin += share;
  }
  // A zero-share segment gives f = 1, its end value.
  float f = share > 0 ? (fraction - begin) / share : 1.f;
  const unsigned char* a = &m_values[(size_t)seg * (size_t)size];
  const unsigned char* b = a + size;
  switch (m_type) {
    case PT_BYTE:
      *(unsigned char*)value = LerpB(*a, *b, f);
      break;
    case PT_FLOAT: {
      float x, y;
      memcpy(&x, a, 4);
      memcpy(&y, b, 4);
      float r = LerpF(x, y, f);
      memcpy(value, &r, 4);
      break;
    }
    case PT_COLORREF:
      // A colorref is interpolated byte by byte, each channel clamped on its own.
      for (int i = 0; i < 4; ++i) ((unsigned char*)value)[i] = LerpB(a[i], b[i], f);
      break;
    case PT_INT:
    case PT_POINT:
    case PT_SIZE:
    case PT_RECT:
      // Every field is a 32-bit integer.
      for (int i = 0; i < size / 4; ++i) {
        int32_t x, y;
        memcpy(&x, a + 4 * i, 4);
        memcpy(&y, b + 4 * i, 4);
        int32_t r = LerpI(x, y, f);
        memcpy((unsigned char*)value + 4 * i, &r, 4);
      }
      break;
    default:
      return 0;
  }
  return 1;
}

}  // namespace KUVO
