/*
 * Gives scripts a property animator that it creates itself, and passes target and value-holder
 * calls on to it. Holder names are converted from UTF-8 to wide strings.
 */
#include "JsPropertyAnimator.h"

using namespace KUVO;

JsPropertyAnimator::JsPropertyAnimator(JSContext* ctx) : JsValueAnimator(ctx), m_prop(new SPropertyAnimator(nullptr)) {
  // The base takes its own reference here, while m_prop keeps the one from new.
  InitAnimator(m_prop);
}

JsPropertyAnimator::~JsPropertyAnimator() {
  m_prop->Release();  // the base releases its own reference after this
}

void JsPropertyAnimator::SetPropertyValuesHolder(JsPropertyValuesHolder* holder) {
  // A null holder leaves the current holders unchanged.
  if (!holder) return;
  m_prop->SetPropertyValuesHolder(holder->GetIPropertyValuesHolder());
}

IPropertyValuesHolder* JsPropertyAnimator::GetPropertyValuesHolderByName(const char* name) const {
  if (!name) return nullptr;
  SStringW wide = SStrCpCvt::CvtA2W(SStringA(name), CP_UTF8);
  return m_prop->GetPropertyValuesHolderByName(wide.c_str());
}
