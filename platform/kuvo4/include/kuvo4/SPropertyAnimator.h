// The framework's property animator: sets properties of a target window each frame from its
// key-frame value holders (names in IValueAnimator.h; a holder of another name is kept but moves
// nothing). Class name "PropertyAnimator".
//
// Ownership: the animator keeps one reference on its target window and one on each value holder.
// A target destroyed while the animator holds it stays its target (GetTarget answers it); calls on
// a destroyed window are refused, so its frames move nothing.
#pragma once
#include <vector>

#include "SValueAnimator.h"

namespace KUVO {

class KUVO_EXPORT SPropertyAnimator : public TValueAnimator<IPropertyAnimator> {
 public:
  explicit SPropertyAnimator(IWindow* target = nullptr);
  ~SPropertyAnimator() override;

  const wchar_t* GetObjectClass() const override { return L"PropertyAnimator"; }
  void onEvaluateValue(float fraction) override;

  IWindow* GetTarget() const override;
  void SetTarget(IWindow* target) override;
  void SetPropertyValuesHolder(IPropertyValuesHolder* holder) override;
  void SetPropertyValuesHolders(IPropertyValuesHolder** holders, int count) override;
  IPropertyValuesHolder* GetPropertyValuesHolderByName(const wchar_t* name) const override;
  IPropertyValuesHolder* GetPropertyValuesHolderByIndex(int index) const override;
  int GetPropertyValuesHolderCount() const override;

 protected:
  IValueAnimator* NewSameKind() const override;
  void CopyRange(const IValueAnimator* src) override;

 private:
  void Apply(IWindow* target, IPropertyValuesHolder* holder, float fraction);
  void ClearHolders();

  SAutoRefPtr<IWindow> m_target;
  std::vector<IPropertyValuesHolder*> m_holders;  // each with a reference
  // Replaced holders stay alive with the animator: script wrappers of them may remain.
  std::vector<IPropertyValuesHolder*> m_retired;
};

}  // namespace KUVO
