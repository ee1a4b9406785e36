// The framework's interpolators, one class over the curves it knows by name: "linear",
// "accelerate", "decelerate", "accelerateDecelerate", "anticipate", "overshoot",
// "anticipateOvershoot", "bounce" and "cycle". `factor` (accelerate, decelerate), `tension`
// (anticipate, overshoot) and `cycles` (cycle) shape them.
#pragma once
#include "IAnimation.h"
#include "SObjectImpl.h"

namespace KUVO {

class KUVO_EXPORT SInterpolator : public TObjRefImpl<TObjectImpl<IInterpolator>> {
 public:
  enum Kind {
    Linear,
    Accelerate,
    Decelerate,
    AccelerateDecelerate,
    Anticipate,
    Overshoot,
    AnticipateOvershoot,
    Bounce,
    Cycle
  };

  explicit SInterpolator(Kind kind, float param = -1.f);
  // A new interpolator of that name (one reference), or NULL for an unknown name. The name may
  // carry the resource prefix "interpolator:" and the suffix "Interpolator".
  static SInterpolator* CreateByName(const wchar_t* name);

  float getInterpolation(float input) const override;
  const wchar_t* GetObjectClass() const override;
  int GetObjectType() const override { return SOT_Interpolator; }
  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) override;

  Kind kind() const { return m_kind; }

 private:
  Kind m_kind;
  float m_param;
};

}  // namespace KUVO
