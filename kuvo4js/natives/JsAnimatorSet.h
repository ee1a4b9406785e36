// SAnimatorSet: a script value animator over a framework animator set that it makes itself.
// Members are script animators; the set receives the animators they hold. The set operations
// always address the set made here, also after LoadAniamtor or CopyFrom replaced the held one,
// which it keeps by a reference (the one it was made with) until it ends.
#pragma once

#include "JsValueAnimator.h"

class JsAnimatorSet : public JsValueAnimator {
 public:
  explicit JsAnimatorSet(JSContext* ctx);

  KUVO::IAnimatorSet* GetIAnimatorSet() const { return m_set; }
  void AddAnimator(JsValueAnimator* ani);
  void AddAnimatorAfter(JsValueAnimator* ani, JsValueAnimator* after);
  void AddAnimatorWith(JsValueAnimator* ani, JsValueAnimator* with);
  void RemoveAnimator(JsValueAnimator* ani);
  void RemoveAllAnimators();
  int GetAnimatorCount() const;
  KUVO::IValueAnimator* GetAnimatorAt(int index) const;
  void SetPlayMode(int mode);
  int GetPlayMode() const;

 protected:
  ~JsAnimatorSet() override;

 private:
  static KUVO::IValueAnimator* Held(JsValueAnimator* a) { return a ? a->GetIValueAnimator() : nullptr; }
  KUVO::SAnimatorSet* m_set;
};
