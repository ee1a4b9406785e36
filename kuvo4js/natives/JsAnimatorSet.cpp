/*
 * Forwards each set operation to the framework set made in the constructor, turning script
 * animators into the animators they hold.
 */
#include "JsAnimatorSet.h"

using namespace KUVO;

// InitAnimator makes the new set the held animator, while m_set keeps the reference made by new
// until the destructor.
JsAnimatorSet::JsAnimatorSet(JSContext* ctx) : JsValueAnimator(ctx), m_set(new SAnimatorSet()) { InitAnimator(m_set); }

JsAnimatorSet::~JsAnimatorSet() {
  m_set->Release();  // the base releases its own reference after this
}

// Held turns a null script animator into null, which the set receives as it is.
void JsAnimatorSet::AddAnimator(JsValueAnimator* ani) { m_set->AddAnimator(Held(ani)); }
void JsAnimatorSet::AddAnimatorAfter(JsValueAnimator* ani, JsValueAnimator* after) {
  m_set->AddAnimatorAfter(Held(ani), Held(after));
}
void JsAnimatorSet::AddAnimatorWith(JsValueAnimator* ani, JsValueAnimator* with) {
  m_set->AddAnimatorWith(Held(ani), Held(with));
}
void JsAnimatorSet::RemoveAnimator(JsValueAnimator* ani) { m_set->RemoveAnimator(Held(ani)); }
void JsAnimatorSet::RemoveAllAnimators() { m_set->RemoveAllAnimators(); }
int JsAnimatorSet::GetAnimatorCount() const { return m_set->GetAnimatorCount(); }
IValueAnimator* JsAnimatorSet::GetAnimatorAt(int index) const { return m_set->GetAnimatorAt(index); }
void JsAnimatorSet::SetPlayMode(int mode) { m_set->SetPlayMode((AnimatorSetPlayMode)mode); }
int JsAnimatorSet::GetPlayMode() const { return (int)m_set->GetPlayMode(); }
