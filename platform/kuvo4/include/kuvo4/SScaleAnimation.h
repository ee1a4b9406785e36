// An animation of the window's scale about a pivot: attributes fromXScale, toXScale, fromYScale,
// toYScale, pivotX, pivotY (pixels, "50%" of the window, "50%p" of its parent).
#pragma once
#include "SAnimation.h"

namespace KUVO {

class SScaleAnimation : public SAnimation {
 public:
  const wchar_t* GetObjectClass() const override { return L"scale"; }
  // Each axis is interpolated on its own. For example, fromXScale 1 and toXScale 2 give sx = 1.25
  // at t = 0.25.
  void applyTransformation(float t, ITransformation* out) override {
    if (!out) return;
    float sx = m_fromX + (m_toX - m_fromX) * t, sy = m_fromY + (m_toY - m_fromY) * t;
    STransformation mine;
    // PostScale moves the pivot to the origin, scales, then moves it back, so the pivot point
    // stays where it is.
    mine.PostScale(sx, sy, m_pivotX.Resolve(m_width, m_parentWidth), m_pivotY.Resolve(m_height, m_parentHeight));
    STransformation* o = static_cast<STransformation*>(out);
    // The scale is appended after out's existing matrix, so it also scales any offset already in
    // out.
    o->PostConcat(mine.GetMatrix());
  }
  // Names are matched exactly, case included. Every pair, matched or not, is passed on to
  // SAnimation as well.
  int SetAttributeW(const wchar_t* a, const wchar_t* v, BOOL bLoading) override {
    if (a && v) {
      std::wstring n = a;
      if (n == L"fromXScale") m_fromX = wcstof(v, nullptr);
      if (n == L"toXScale") m_toX = wcstof(v, nullptr);
      if (n == L"fromYScale") m_fromY = wcstof(v, nullptr);
      if (n == L"toYScale") m_toY = wcstof(v, nullptr);
      if (n == L"pivotX") m_pivotX = Dimension::Parse(v);
      if (n == L"pivotY") m_pivotY = Dimension::Parse(v);
    }
    return SAnimation::SetAttributeW(a, v, bLoading);
  }

 protected:
  SAnimation* NewSameKind() const override { return new SScaleAnimation(); }
  // src is cast to this class, so it must be a scale animation.
  void CopyParams(const IAnimation* src) override {
    auto* s = static_cast<const SScaleAnimation*>(src);
    m_fromX = s->m_fromX, m_toX = s->m_toX, m_fromY = s->m_fromY, m_toY = s->m_toY;
    m_pivotX = s->m_pivotX, m_pivotY = s->m_pivotY;
  }

 private:
  // A default of 1 leaves an axis with no scale attributes unscaled.
  float m_fromX = 1, m_toX = 1, m_fromY = 1, m_toY = 1;
  Dimension m_pivotX, m_pivotY;
};

}  // namespace KUVO
