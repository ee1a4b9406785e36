// An animation of the window's rotation about a pivot: attributes fromDegrees, toDegrees, pivotX,
// pivotY (pixels, "50%" of the window, "50%p" of its parent).
#pragma once
#include "SAnimation.h"

namespace KUVO {

// A rotation by an angle interpolated between fromDegrees and toDegrees, about a pivot given in
// pixels or as a share of the window or of its parent.
class SRotateAnimation : public SAnimation {
 public:
  const wchar_t* GetObjectClass() const override { return L"rotate"; }
  void applyTransformation(float t, ITransformation* out) override {
    if (!out) return;
    STransformation mine;
    // The angle moves linearly with t. For example, fromDegrees 0 and toDegrees 90 give 45 degrees
    // at t = 0.5. The pivot is resolved on each call against the current sizes.
    mine.PostRotate(m_from + (m_to - m_from) * t, m_pivotX.Resolve(m_width, m_parentWidth),
                    m_pivotY.Resolve(m_height, m_parentHeight));
    // PostConcat applies this rotation after whatever out already holds, so earlier transforms in
    // out are rotated too.
    static_cast<STransformation*>(out)->PostConcat(mine.GetMatrix());
  }
  // Each attribute still goes on to SAnimation, which keeps its own attributes and gives the
  // return value. A number that wcstof cannot read becomes 0.
  int SetAttributeW(const wchar_t* a, const wchar_t* v, BOOL bLoading) override {
    if (a && v) {
      std::wstring n = a;
      if (n == L"fromDegrees") m_from = wcstof(v, nullptr);
      if (n == L"toDegrees") m_to = wcstof(v, nullptr);
      if (n == L"pivotX") m_pivotX = Dimension::Parse(v);
      if (n == L"pivotY") m_pivotY = Dimension::Parse(v);
    }
    return SAnimation::SetAttributeW(a, v, bLoading);
  }

 protected:
  SAnimation* NewSameKind() const override { return new SRotateAnimation(); }
  void CopyParams(const IAnimation* src) override {
    auto* s = static_cast<const SRotateAnimation*>(src);
    m_from = s->m_from, m_to = s->m_to, m_pivotX = s->m_pivotX, m_pivotY = s->m_pivotY;
  }

 private:
  float m_from = 0, m_to = 0;
  Dimension m_pivotX, m_pivotY;
};

}  // namespace KUVO
