// The framework's animator group.
#pragma once
#include <vector>

#include "IAnimatorGroup.h"

namespace KUVO {

class KUVO_EXPORT SAnimatorGroup : public TObjRefImpl<IAnimatorGroup>, public IAnimatorListener {
 public:
  // `nID` is handed to the listener with the end report.
  explicit SAnimatorGroup(int nID = 0);
  ~SAnimatorGroup() override;

  BOOL AddAnimator(IValueAnimator* ani) override;
  BOOL RemoveAnimator(IValueAnimator* ani) override;
  void SetListener(IAnimatorGroupListerer* listener) override;

  void onAnimationStart(IValueAnimator* pAnimator) override;
  void onAnimationEnd(IValueAnimator* pAnimator) override;
  void onAnimationRepeat(IValueAnimator*) override {}

  size_t GetAnimatorCount() const { return m_animators.size(); }
  size_t GetRunningCount() const { return m_running.size(); }

 private:
  int m_nID;
  IAnimatorGroupListerer* m_listener;
  std::vector<IValueAnimator*> m_animators;
  std::vector<IValueAnimator*> m_running;
};

}  // namespace KUVO
