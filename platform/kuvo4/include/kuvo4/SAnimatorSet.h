// The framework's animator set: plays its animators together (each starts with the set), in
// sequence (each starts when the one added before it has ended), or as AddAnimatorAfter and
// AddAnimatorWith order them, on the set's timeline, and ends once all have ended. Its update
// listeners hear each frame while it plays, with the fraction of the set's total duration.
// Class name "AnimatorSet".
#pragma once
#include <vector>

#include "SValueAnimator.h"

namespace KUVO {

class KUVO_EXPORT SAnimatorSet : public TValueAnimator<IAnimatorSet> {
 public:
  SAnimatorSet();
  ~SAnimatorSet() override;

  const wchar_t* GetObjectClass() const override { return L"AnimatorSet"; }
  void onEvaluateValue(float) override {}

  // A duration given to the set goes to every animator in it; -1 while none was given.
  void setDuration(long duration) override;
  long getDuration() const override { return m_setDuration; }
  long getTotalDuration() const override;
  void end() override;
  void cancel() override;
  void reverse() override;
  void OnNextFrame() override;

  BOOL AddAnimator(IValueAnimator* ani) override;
  BOOL AddAnimatorAfter(IValueAnimator* ani, IValueAnimator* after) override;
  BOOL AddAnimatorWith(IValueAnimator* ani, IValueAnimator* with) override;
  BOOL RemoveAnimator(IValueAnimator* ani) override;
  void RemoveAllAnimators() override;
  int GetAnimatorCount() const override;
  IValueAnimator* GetAnimatorAt(int idx) const override;
  void SetPlayMode(AnimatorSetPlayMode mode) override;
  AnimatorSetPlayMode GetPlayMode() const override;

  // True when this set holds `ani`, directly or through a set it holds.
  bool Contains(const IValueAnimator* ani) const;

 protected:
  IValueAnimator* NewSameKind() const override { return new SAnimatorSet(); }
  void CopyRange(const IValueAnimator* src) override;
  void OnBegin() override;

 private:
  struct Node {
    IValueAnimator* ani;  // with a reference
    IValueAnimator* after;
    IValueAnimator* with;
    bool launched;
  };
  int Find(const IValueAnimator* ani) const;
  bool Insert(IValueAnimator* ani, IValueAnimator* after, IValueAnimator* with);
  // Starts every animator whose turn has come; true when all have played to their end.
  bool LaunchDue();

  std::vector<Node> m_nodes;
  // Removed members stay alive with the set: script wrappers of them may remain.
  std::vector<IValueAnimator*> m_retired;
  AnimatorSetPlayMode m_mode = PLAY_TOGETHER;
  long m_setDuration = -1;
};

}  // namespace KUVO
