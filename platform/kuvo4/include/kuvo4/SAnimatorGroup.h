// The framework's animator group: listens to the value animators added to it (holding a reference
// on each) and tells its listener once every one of them that started has ended.
#pragma once
#include <vector>

#include "IValueAnimator.h"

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
