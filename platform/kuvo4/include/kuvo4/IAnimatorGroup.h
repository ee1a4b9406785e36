// Animator groups: a set of value animators whose listener hears once every animator of the group
// that started has ended. The value animators report to the group through its IAnimatorListener
// part (the animator layer registers the group as a listener of each animator it adds).
#pragma once
#include "kuvo4_def.h"

namespace KUVO {

// Listener of one value animator. Not counted: a listener removes itself (removeListener) before
// it goes, and no script can add one.
struct IAnimatorListener {
  virtual void onAnimationStart(IValueAnimator* pAnimator) = 0;
  virtual void onAnimationEnd(IValueAnimator* pAnimator) = 0;
  virtual void onAnimationRepeat(IValueAnimator* pAnimator) = 0;
};

struct IAnimatorGroup;

// Told when a group has ended. Not counted: a script can set none (the script's group is its own
// listener).
struct IAnimatorGroupListerer {
  virtual void OnAnimatorGroupEnd(IAnimatorGroup* pGroup, int nID) = 0;
};

struct IAnimatorGroup : public IObjRef {
  // FALSE for NULL or an animator already in the group. The group holds a reference on each.
  virtual BOOL AddAnimator(IValueAnimator* ani) = 0;
  virtual BOOL RemoveAnimator(IValueAnimator* ani) = 0;
  virtual void SetListener(IAnimatorGroupListerer* listener) = 0;
};

}  // namespace KUVO
