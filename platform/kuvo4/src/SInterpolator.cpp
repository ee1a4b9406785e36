/*
 * Maps an animation's elapsed fraction t to a progress value along one of nine named curves,
 * chosen by kind and shaped by a single float parameter. An interpolator is made either from a
 * kind or through CreateByName, which accepts the name with an optional prefix and suffix;
 * GetObjectClass gives the table's name back. The attributes factor, tension and cycles all set
 * that same parameter, and getInterpolation reads it on every call.
 */
#include "kuvo4/SInterpolator.h"

#include <cmath>
#include <cwchar>
#include <string>

namespace KUVO {

namespace {

struct Named {
  const wchar_t* name;
  SInterpolator::Kind kind;
};
// Name to kind, searched in order by both CreateByName and GetObjectClass; each kind appears once,
// so the reverse lookup has one answer.
const Named kNames[] = {
    {L"linear", SInterpolator::Linear},
    {L"accelerate", SInterpolator::Accelerate},
    {L"decelerate", SInterpolator::Decelerate},
    {L"accelerateDecelerate", SInterpolator::AccelerateDecelerate},
    {L"anticipate", SInterpolator::Anticipate},
    {L"overshoot", SInterpolator::Overshoot},
    {L"anticipateOvershoot", SInterpolator::AnticipateOvershoot},
    {L"bounce", SInterpolator::Bounce},
    {L"cycle", SInterpolator::Cycle},
};

float DefaultParam(SInterpolator::Kind k) {
  switch (k) {
    case SInterpolator::Anticipate:
    case SInterpolator::Overshoot:
      return 2.f;
    case SInterpolator::AnticipateOvershoot:
      return 3.f;  // 2 x 1.5
    default:
      return 1.f;
  }
}

float BounceStep(float t) { return t * t * 8.f; }

}  // namespace

// A negative param picks the kind's default, so Overshoot given -1 gets 2.
SInterpolator::SInterpolator(Kind kind, float param) : m_kind(kind), m_param(param < 0 ? DefaultParam(kind) : param) {}

// Example: "interpolator:bounceInterpolator" loses its prefix and its case-sensitive suffix to
// become "bounce", which then matches Bounce ignoring case; an unknown name gives nullptr.
SInterpolator* SInterpolator::CreateByName(const wchar_t* name) {
  if (!name) return nullptr;
  std::wstring n = name;
  if (n.compare(0, 13, L"interpolator:") == 0) n = n.substr(13);
  const std::wstring suffix = L"Interpolator";
  if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
    n.resize(n.size() - suffix.size());
  for (const Named& e : kNames)
    if (wcscasecmp(e.name, n.c_str()) == 0) return new SInterpolator(e.kind);
  return nullptr;
}

const wchar_t* SInterpolator::GetObjectClass() const {
  for (const Named& e : kNames)
    if (e.kind == m_kind) return e.name;
  return L"linear";
}

int SInterpolator::SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) {
  if (pszAttr && pszValue &&
      (wcscmp(pszAttr, L"factor") == 0 || wcscmp(pszAttr, L"tension") == 0 || wcscmp(pszAttr, L"cycles") == 0)) {
    // Text that is no number reads as 0 and sets the parameter to 0; NaN, infinities and negatives
    // leave it unchanged.
    float v = wcstof(pszValue, nullptr);
    if (std::isfinite(v) && v >= 0) m_param = v;
  }
  return TObjRefImpl<TObjectImpl<IInterpolator>>::SetAttributeW(pszAttr, pszValue, bLoading);
}

float SInterpolator::getInterpolation(float t) const {
  if (!std::isfinite(t)) return t;
  switch (m_kind) {
    case Linear:
      return t;
    case Accelerate:
      // Example: parameter 1.5 and t=0.5 give 0.5^3 = 0.125.
      return m_param == 1.f ? t * t : powf(t, 2 * m_param);
    case Decelerate:
      return m_param == 1.f ? 1.f - (1.f - t) * (1.f - t) : 1.f - powf(1.f - t, 2 * m_param);
    case AccelerateDecelerate:
      // t=0 gives cos(pi)/2+0.5 = 0, t=0.5 gives 0.5 and t=1 gives 1.
      return (float)(cos((t + 1) * M_PI) / 2.0) + 0.5f;
    case Anticipate:
      // With the default 2, t=0.5 gives 0.25*(1.5-2) = -0.125, dipping back before t=1 lands
      // exactly on 1.
      return t * t * ((m_param + 1) * t - m_param);
    case Overshoot: {
      float u = t - 1.f;
      return u * u * ((m_param + 1) * u + m_param) + 1.f;
    }
    case AnticipateOvershoot: {
      float s = m_param;
      if (t < 0.5f) {
        float u = t * 2.f;
        return 0.5f * (u * u * ((s + 1) * u - s));
      }
      float u = t * 2.f - 2.f;
      return 0.5f * (u * u * ((s + 1) * u + s) + 2.f);
    }
    case Bounce: {
      t *= 1.1226f;
      if (t < 0.3535f) return BounceStep(t);
      if (t < 0.7408f) return BounceStep(t - 0.54719f) + 0.7f;
      if (t < 0.9644f) return BounceStep(t - 0.8526f) + 0.9f;
      return BounceStep(t - 1.0435f) + 0.95f;
    }
    case Cycle:
      return (float)sin(2 * m_param * M_PI * t);
  }
  return t;
}

}  // namespace KUVO
