// SPropertyValuesHolder: a key-frame value holder for scripts. Each one makes its own framework
// holder, which it hands to property animators; values and weights come from script arrays. It
// keeps that holder by a reference (the one it was made with) until it ends; each animator given
// the holder takes a reference of its own.
#pragma once

#include <kuvo4/kuvo4.h>
#include <kuvo4/kuvo4_animation.h>

#include "qjsbind.h"

class JsPropertyValuesHolder : public qjsbind::JsThisOwner {
 public:
  JsPropertyValuesHolder();
  ~JsPropertyValuesHolder();

  KUVO::IPropertyValuesHolder* GetIPropertyValuesHolder() const { return m_holder; }
  void SetPropertyName(const char* name);
  const char* GetPropertyName();
  void SetFloatValues(const qjsbind::Value& values);
  void SetByteValues(const qjsbind::Value& values);
  void SetIntValues(const qjsbind::Value& values);
  void SetColorRefValues(const qjsbind::Value& values);
  float GetAnimatedValue(float fraction);
  int GetValueType();
  int GetValueSize();
  int GetKeyframeCount();
  bool SetKeyFrameWeights(const qjsbind::Value& weights);
  bool GetKeyFrameWeights(const qjsbind::Value& weights);

 private:
  KUVO::IPropertyValuesHolder* m_holder;
  KUVO::SStringA m_name;
};
