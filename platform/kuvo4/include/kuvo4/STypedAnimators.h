// The framework's typed value animators: a start and an end value of one type and the current
// animated value between them. Class names (IsClass): "IntAnimator", "FloatAnimator",
// "ColorAnimator", "PointAnimator", "SizeAnimator", "RectAnimator".
//
// The colour animator keeps its range as four floats per end, alpha first and then the channels of
// bits 0-7, 8-15 and 16-23 in linear light (each byte / 255 to the power 2.2), and its current
// value as a 32-bit colour.
#pragma once
#include <cmath>

#include "SValueAnimator.h"

namespace KUVO {

namespace detail {
// In double, within the type's range (an overshooting interpolator may leave the range).
inline int32_t LerpInt(int32_t a, int32_t b, float f) {
  double v = (double)a + ((double)b - (double)a) * (double)f;
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return (int32_t)lround(v);
}
inline LONG LerpLong(LONG a, LONG b, float f) { return LerpInt(a, b, f); }
inline int Lerp(int a, int b, float f) { return LerpInt(a, b, f); }
inline float Lerp(float a, float b, float f) { return a + (b - a) * f; }
inline POINT Lerp(const POINT& a, const POINT& b, float f) {
  return POINT{LerpLong(a.x, b.x, f), LerpLong(a.y, b.y, f)};
}
inline SIZE Lerp(const SIZE& a, const SIZE& b, float f) {
  return SIZE{LerpLong(a.cx, b.cx, f), LerpLong(a.cy, b.cy, f)};
}
inline RECT Lerp(const RECT& a, const RECT& b, float f) {
  return RECT{LerpLong(a.left, b.left, f), LerpLong(a.top, b.top, f), LerpLong(a.right, b.right, f),
              LerpLong(a.bottom, b.bottom, f)};
}
}  // namespace detail

template <class V>
class TTypedAnimator : public TValueAnimator<IValueAnimator> {
 public:
  TTypedAnimator(const wchar_t* className) : m_from(), m_to(), m_value(), m_class(className) {}
  const wchar_t* GetObjectClass() const override { return m_class; }
  void onEvaluateValue(float fraction) override { m_value = detail::Lerp(m_from, m_to, fraction); }

  V m_from;
  V m_to;
  V m_value;

 protected:
  // A copy is of the copied animator's own class, which code that knows the class by its name
  // (IsClass) casts it to: each class of a name makes its own.
  IValueAnimator* NewSameKind() const override = 0;
  void CopyRange(const IValueAnimator* src) override {
    if (!src->IsClass(m_class)) return;
    auto* s = static_cast<const TTypedAnimator<V>*>(src);
    m_from = s->m_from;
    m_to = s->m_to;
    m_value = s->m_value;
  }

 private:
  const wchar_t* m_class;
};

class SIntAnimator : public TTypedAnimator<int> {
 public:
  SIntAnimator() : TTypedAnimator<int>(L"IntAnimator") {}

 protected:
  IValueAnimator* NewSameKind() const override { return new SIntAnimator(); }
};
class SFloatAnimator : public TTypedAnimator<float> {
 public:
  SFloatAnimator() : TTypedAnimator<float>(L"FloatAnimator") {}

 protected:
  IValueAnimator* NewSameKind() const override { return new SFloatAnimator(); }
};
class SPointAnimator : public TTypedAnimator<POINT> {
 public:
  SPointAnimator() : TTypedAnimator<POINT>(L"PointAnimator") {}

 protected:
  IValueAnimator* NewSameKind() const override { return new SPointAnimator(); }
};
class SSizeAnimator : public TTypedAnimator<SIZE> {
 public:
  SSizeAnimator() : TTypedAnimator<SIZE>(L"SizeAnimator") {}

 protected:
  IValueAnimator* NewSameKind() const override { return new SSizeAnimator(); }
};
class SRectAnimator : public TTypedAnimator<RECT> {
 public:
  SRectAnimator() : TTypedAnimator<RECT>(L"RectAnimator") {}

 protected:
  IValueAnimator* NewSameKind() const override { return new SRectAnimator(); }
};

class SColorAnimator : public TValueAnimator<IValueAnimator> {
 public:
  const wchar_t* GetObjectClass() const override { return L"ColorAnimator"; }
  void onEvaluateValue(float fraction) override {
    unsigned out = 0;
    for (int i = 0; i < 4; ++i) {
      float c = m_from[i] + (m_to[i] - m_from[i]) * fraction;
      if (i > 0) c = c > 0 ? powf(c, 1.f / 2.2f) : 0.f;
      long byte = lroundf(c * 255.f);
      byte = byte < 0 ? 0 : byte > 255 ? 255 : byte;
      out |= i == 0 ? (unsigned)byte << 24 : (unsigned)byte << (8 * (i - 1));
    }
    m_value = out;
  }
  // Sets both ends from 32-bit colours.
  void SetRange(unsigned from, unsigned to) {
    ToLinear(from, m_from);
    ToLinear(to, m_to);
  }
  static void ToLinear(unsigned c, float out[4]) {
    out[0] = (float)(c >> 24) / 255.0f;
    for (int i = 0; i < 3; ++i) out[i + 1] = powf((float)((c >> (8 * i)) & 0xff) / 255.0f, 2.2f);
  }

  float m_from[4] = {0, 0, 0, 0};
  float m_to[4] = {0, 0, 0, 0};
  unsigned m_value = 0;

 protected:
  IValueAnimator* NewSameKind() const override { return new SColorAnimator(); }
  void CopyRange(const IValueAnimator* src) override {
    if (!src->IsClass(L"ColorAnimator")) return;
    auto* s = static_cast<const SColorAnimator*>(src);
    std::copy(s->m_from, s->m_from + 4, m_from);
    std::copy(s->m_to, s->m_to + 4, m_to);
    m_value = s->m_value;
  }
};

}  // namespace KUVO
