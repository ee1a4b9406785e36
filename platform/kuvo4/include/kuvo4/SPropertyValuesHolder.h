// The framework's key-frame value holder: the key frames of one property, of one value type, and
// their weights. Values between key frames are interpolated per field.
#pragma once
#include <string>
#include <vector>

#include "IValueAnimator.h"

namespace KUVO {

class KUVO_EXPORT SPropertyValuesHolder : public TObjRefImpl<IPropertyValuesHolder> {
 public:
  // The widest value (RECT): the size of a buffer that takes any animated value.
  static constexpr int kMaxValueSize = (int)sizeof(RECT);

  explicit SPropertyValuesHolder(const wchar_t* name = nullptr);

  void SetPropertyName(const wchar_t* propertyName) override;
  const wchar_t* GetPropertyName() const override;
  void SetByteValues(const BYTE* values, int numValues) override;
  void SetRectValues(const RECT* values, int numValues) override;
  void SetColorRefValues(const unsigned int* values, int numValues) override;
  void SetFloatValues(const float* values, int numValues) override;
  void SetIntValues(const int* values, int numValues) override;
  void SetPointValues(const POINT* values, int numValues) override;
  void SetSizeValues(const SIZE* values, int numValues) override;
  int GetAnimatedValue(float fraction, void* value) const override;
  _PROP_TYPE GetValueType() const override;
  int GetValueSize() const override;
  int GetKeyframeValue(int index, void* value) const override;
  void ClearValues() override;
  BOOL IsValid() const override;
  void CopyFrom(const IPropertyValuesHolder* src) override;
  int GetKeyframeCount() const override;
  int SetKeyFrameWeights(const float* weights, int numWeights) override;
  int GetKeyFrameWeights(float* weights, int numWeights) const override;

  // The size of one value of a type (0 for PT_NONE).
  static int SizeOf(_PROP_TYPE type);

 private:
  void SetValues(_PROP_TYPE type, const void* values, int numValues);

  bool m_named = false;
  std::wstring m_name;
  _PROP_TYPE m_type = PT_NONE;
  int m_count = 0;
  std::vector<unsigned char> m_values;  // m_count values of SizeOf(m_type) bytes
  std::vector<float> m_weights;         // empty, or m_count - 1 shares
};

}  // namespace KUVO
