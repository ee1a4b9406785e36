// An animation of the window's offset: attributes fromXDelta, toXDelta, fromYDelta, toYDelta
// (pixels, "50%" of the window, "50%p" of its parent).
#pragma once
#include "SAnimation.h"

namespace KUVO {

class STranslateAnimation : public SAnimation {
 public:
  const wchar_t* GetObjectClass() const override { return L"translate"; }
  // Both ends are resolved on every call against the current window and parent sizes, so
  // percentages follow size changes during the animation.
  void applyTransformation(float t, ITransformation* out) override {
    if (!out) return;
    float fx = m_fromX.Resolve(m_width, m_parentWidth), tx = m_toX.Resolve(m_width, m_parentWidth);
    float fy = m_fromY.Resolve(m_height, m_parentHeight), ty = m_toY.Resolve(m_height, m_parentHeight);
    // For example, fromXDelta 0 and toXDelta "50%" on a window 200 wide give tx = 100. At t = 0.5
    // the x offset is 50 before it is multiplied by m_scale.
    static_cast<STransformation*>(out)->PostTranslate((fx + (tx - fx) * t) * m_scale, (fy + (ty - fy) * t) * m_scale);
  }
  // Each delta is parsed as a Dimension (pixels, "%" or "%p"), and the pair is then passed on to
  // SAnimation.
  int SetAttributeW(const wchar_t* a, const wchar_t* v, BOOL bLoading) override {
    if (a && v) {
      std::wstring n = a;
      if (n == L"fromXDelta") m_fromX = Dimension::Parse(v);
      if (n == L"toXDelta") m_toX = Dimension::Parse(v);
      if (n == L"fromYDelta") m_fromY = Dimension::Parse(v);
      if (n == L"toYDelta") m_toY = Dimension::Parse(v);
    }
    return SAnimation::SetAttributeW(a, v, bLoading);
  }

 protected:
  SAnimation* NewSameKind() const override { return new STranslateAnimation(); }
  void CopyParams(const IAnimation* src) override {
    // src is cast to this class, so it must be a translate animation. Only the four deltas are
    // copied here.
    auto* s = static_cast<const STranslateAnimation*>(src);
    m_fromX = s->m_fromX, m_toX = s->m_toX, m_fromY = s->m_fromY, m_toY = s->m_toY;
  }

 private:
  Dimension m_fromX, m_toX, m_fromY, m_toY;
};

}  // namespace KUVO
