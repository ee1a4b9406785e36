// SPropertyAnimator: a script value animator over a framework property animator that it makes
// itself, with the target window and the key-frame value holders. Its own operations always
// address that property animator, also after LoadAniamtor or CopyFrom replaced the held one,
// which it keeps by a reference (the one it was made with) until it ends.
#pragma once

#include "JsPropertyValuesHolder.h"
#include "JsValueAnimator.h"

class JsPropertyAnimator : public JsValueAnimator {
 public:
  explicit JsPropertyAnimator(JSContext* ctx);

  KUVO::IPropertyAnimator* GetIPropertyAnimator() const { return m_prop; }
  KUVO::IWindow* GetTarget() const { return m_prop->GetTarget(); }
  void SetTarget(KUVO::IWindow* target) { m_prop->SetTarget(target); }
  void SetPropertyValuesHolder(JsPropertyValuesHolder* holder);
  void SetPropertyValuesHolders(KUVO::IPropertyValuesHolder** holders, int count) {
    m_prop->SetPropertyValuesHolders(holders, count);
  }
  KUVO::IPropertyValuesHolder* GetPropertyValuesHolderByName(const char* name) const;
  KUVO::IPropertyValuesHolder* GetPropertyValuesHolderByIndex(int index) const {
    return m_prop->GetPropertyValuesHolderByIndex(index);
  }
  int GetPropertyValuesHolderCount() const { return m_prop->GetPropertyValuesHolderCount(); }

 protected:
  ~JsPropertyAnimator() override;

 private:
  KUVO::SPropertyAnimator* m_prop;
};
