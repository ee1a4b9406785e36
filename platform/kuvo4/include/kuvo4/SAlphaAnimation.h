// An animation of the window's alpha: attributes fromAlpha and toAlpha (0..1).
#pragma once
#include "SAnimation.h"

namespace KUVO {

class SAlphaAnimation : public SAnimation {
 public:
  // The defaults 1 to 1 leave alpha unchanged until fromAlpha or toAlpha is set.
  SAlphaAnimation(float from = 1.f, float to = 1.f) : m_from(from), m_to(to) {}
  const wchar_t* GetObjectClass() const override { return L"alpha"; }
  int hasAlpha() const override { return 1; }
  void applyTransformation(float t, ITransformation* out) override {
    if (!out) return;
    // This multiplies the incoming alpha rather than replacing it: with from 1, to 0.5 and t 0.5
    // the factor is 0.75, so an alpha of 0.8 becomes 0.6.
    out->SetAlpha(out->GetAlpha() * (m_from + (m_to - m_from) * t));
  }
  // The base still gets every attribute, so the timing attributes also apply here; text that
  // wcstof cannot parse gives 0.
  int SetAttributeW(const wchar_t* a, const wchar_t* v, BOOL bLoading) override {
    if (a && v && wcscmp(a, L"fromAlpha") == 0) m_from = wcstof(v, nullptr);
    if (a && v && wcscmp(a, L"toAlpha") == 0) m_to = wcstof(v, nullptr);
    return SAnimation::SetAttributeW(a, v, bLoading);
  }

 protected:
  SAnimation* NewSameKind() const override { return new SAlphaAnimation(); }
  void CopyParams(const IAnimation* src) override {
    // The static_cast requires src to be an SAlphaAnimation.
    auto* s = static_cast<const SAlphaAnimation*>(src);
    m_from = s->m_from;
    m_to = s->m_to;
  }

 private:
  float m_from, m_to;
};

}  // namespace KUVO
