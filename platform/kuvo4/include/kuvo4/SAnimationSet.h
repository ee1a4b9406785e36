// A set of view animations played together on one window: their transformations compose in the
// order they were added. A duration, start offset, repeat or fill given to the set goes to each
// member as it is added or set.
#pragma once
#include <vector>

#include "SAnimation.h"

namespace KUVO {

class KUVO_EXPORT SAnimationSet : public SAnimation {
 public:
  ~SAnimationSet() override;
  const wchar_t* GetObjectClass() const override { return L"set"; }

  // The set holds a reference on each member; a set cannot hold itself.
  bool AddAnimation(IAnimation* ani);
  size_t GetAnimationCount() const { return m_children.size(); }

  void setDuration(long durationMillis) override;
  void reset() override;
  void setStartTime(long startTimeMillis) override;
  void initialize(int width, int height, int parentWidth, int parentHeight, int nScale) override;
  int hasAlpha() const override;
  long computeDurationHint() const override;
  int getTransformation(unsigned long currentTime, ITransformation* outTransformation) override;
  using SAnimation::getTransformation;

 protected:
  SAnimation* NewSameKind() const override { return new SAnimationSet(); }
  void CopyParams(const IAnimation* src) override;

 private:
  bool Holds(const IAnimation* ani) const;
  std::vector<IAnimation*> m_children;
  bool m_durationSet = false;
};

}  // namespace KUVO
