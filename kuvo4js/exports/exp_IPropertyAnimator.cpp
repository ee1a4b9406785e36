// Script classes IPropertyValuesHolder (key-frame value holders) and IPropertyAnimator, as
// non-owning wrappers. Value lists, weights and value buffers are ArrayBuffers or typed arrays that
// hold the count of elements given (0 or null for none): the framework reads and writes only
// memory the script gave it.
#include <kuvo4/kuvo4.h>

#include <vector>

#include "animators.h"
#include "exports.h"

using namespace KUVO;

using qjsbind::ByteView;

namespace {

// The buffer's bytes when it holds `count` elements of `size` bytes; none for a count of 0 or
// less. Refuses a smaller buffer.
template <class T>
const T* Elements(const ByteView& buffer, int count) {
  // A count of 0 or less asks for no elements, so null comes back without the buffer being looked
  // at; callers read that as "clear the values".
  if (count <= 0) return nullptr;
  // Comparing whole elements that fit (size divided by element size) keeps count from being
  // multiplied. Example: a 10-byte buffer holds 2 ints, so a count of 3 is refused and null
  // returned.
  if (!buffer.data() || buffer.size() / sizeof(T) < (size_t)count) {
    qjsbind::RefuseArg(0, "a buffer of count elements");
    return nullptr;
  }
  return reinterpret_cast<const T*>(buffer.data());
}

// A holder with no name answers the empty string; otherwise the wide name is converted to UTF-8.
std::string IPVH_GetPropertyName(IPropertyValuesHolder* h) {
  const wchar_t* name = h->GetPropertyName();
  return name ? std::string(SStrCpCvt::CvtW2A(SStringW(name), CP_UTF8).c_str()) : std::string();
}
void IPVH_SetIntValues(IPropertyValuesHolder* h, const ByteView& v, int n) {
  const int* p = Elements<int>(v, n);
  // Null with a positive count means the buffer was refused, so the holder keeps its old values; a
  // count of 0 or less clears them with null and 0.
  if (p || n <= 0) h->SetIntValues(p, p ? n : 0);
}
void IPVH_SetFloatValues(IPropertyValuesHolder* h, const ByteView& v, int n) {
  const float* p = Elements<float>(v, n);
  if (p || n <= 0) h->SetFloatValues(p, p ? n : 0);
}
void IPVH_SetColorRefValues(IPropertyValuesHolder* h, const ByteView& v, int n) {
  const unsigned* p = Elements<unsigned>(v, n);
  if (p || n <= 0) h->SetColorRefValues(p, p ? n : 0);
}
void IPVH_SetByteValues(IPropertyValuesHolder* h, const ByteView& v, int n) {
  const BYTE* p = Elements<BYTE>(v, n);
  if (p || n <= 0) h->SetByteValues(p, p ? n : 0);
}
// The same buffer check as the setters, but the holder writes the weights into the script's
// buffer.
int IPVH_GetKeyFrameWeights(IPropertyValuesHolder* h, const ByteView& v, int n) {
  const float* p = Elements<float>(v, n);
  // A refused buffer answers 0 without calling the holder.
  if (!p && n > 0) return 0;
  return h->GetKeyFrameWeights(const_cast<float*>(p), p ? n : 0);
}
int IPVH_SetKeyFrameWeights(IPropertyValuesHolder* h, const ByteView& v, int n) {
  const float* p = Elements<float>(v, n);
  if (!p && n > 0) return 0;
  return h->SetKeyFrameWeights(p, p ? n : 0);
}
// The value buffer must take a value of the holder's type.
int IPVH_GetAnimatedValue(IPropertyValuesHolder* h, float fraction, const ByteView& v) {
  // The buffer must be at least the holder's value size. Example: a size of 4 and a 2-byte buffer
  // is refused and answers 0. A size of 0 answers 0 without refusing.
  size_t need = (size_t)h->GetValueSize();
  if (!v.data() || v.size() < need || need == 0) {
    if (need != 0) qjsbind::RefuseArg(1, "a buffer of GetValueSize() bytes");
    return 0;
  }
  return h->GetAnimatedValue(fraction, v.data());
}

// `holders`: an Array (or array-like object) of IPropertyValuesHolder objects, the first `count`
// of them, or 0 for none.
void IPA_SetPropertyValuesHolders(IPropertyAnimator* a, const qjsbind::Value& holders, int count) {
  // Undefined, null or the number 0 all clear the animator's holders.
  if (holders.IsUndefined() || holders.IsNull() || (holders.IsNumber() && holders.ToDouble() == 0)) {
    a->SetPropertyValuesHolders(nullptr, 0);
    return;
  }
  if (!holders.IsObject()) {
    qjsbind::RefuseArg(0, "an Array of IPropertyValuesHolder or 0");
    return;
  }
  // Takes the smaller of the array's length and count, never below 0. Example: length 5 and count
  // 3 passes 3 holders; count -1 passes none.
  int n = holders.length();
  if (count < n) n = count;
  if (n < 0) n = 0;
  std::vector<qjsbind::Value> elements;
  // When the elements cannot be read, the animator is left as it was.
  if (!ReadElements(holders, n, 0, &elements)) return;
  std::vector<IPropertyValuesHolder*> list;
  for (const qjsbind::Value& e : elements) {
    qjsbind::JsProxy<IPropertyValuesHolder>* h = nullptr;
    // Each element must wrap a live holder. One bad element refuses the whole list before anything
    // is set.
    if (!qjsbind::GetSafeThis<IPropertyValuesHolder>(holders.context(), e.get(), &h) || !h->ptr) {
      qjsbind::RefuseArg(0, "an Array of IPropertyValuesHolder or 0");
      return;
    }
    list.push_back(h->ptr);
  }
  // An empty list passes null rather than the address of an empty vector.
  a->SetPropertyValuesHolders(list.empty() ? nullptr : list.data(), n);
}

}  // namespace

// Registers both classes. The holder sits directly under IObjRef and the animator under
// IValueAnimator, so it also answers IValueAnimator's methods.
void Exp_IPropertyAnimator(qjsbind::Module* module) {
  {
    qjsbind::JsClass<IPropertyValuesHolder> k(module, "IPropertyValuesHolder");
    k.NewClass(qjsbind::JsClass<IObjRef>::Id());
    k.AddFunc("SetPropertyName", &IPropertyValuesHolder::SetPropertyName)
        .AddFunc("GetPropertyName", &IPVH_GetPropertyName)
        .AddFunc("SetIntValues", &IPVH_SetIntValues)
        .AddFunc("SetFloatValues", &IPVH_SetFloatValues)
        .AddFunc("SetColorRefValues", &IPVH_SetColorRefValues)
        .AddFunc("SetByteValues", &IPVH_SetByteValues)
        .AddFunc("GetValueType", &IPropertyValuesHolder::GetValueType)
        .AddFunc("GetValueSize", &IPropertyValuesHolder::GetValueSize)
        .AddFunc("GetKeyFrameWeights", &IPVH_GetKeyFrameWeights)
        .AddFunc("SetKeyFrameWeights", &IPVH_SetKeyFrameWeights)
        .AddFunc("GetKeyframeCount", &IPropertyValuesHolder::GetKeyframeCount)
        .AddFunc("GetAnimatedValue", &IPVH_GetAnimatedValue);
  }
  {
    qjsbind::JsClass<IPropertyAnimator> k(module, "IPropertyAnimator");
    k.NewClass(qjsbind::JsClass<IValueAnimator>::Id());
    k.AddFunc("SetTarget", &IPropertyAnimator::SetTarget)
        .AddFunc("GetTarget", &IPropertyAnimator::GetTarget)
        .AddFunc("SetPropertyValuesHolder", &IPropertyAnimator::SetPropertyValuesHolder)
        .AddFunc("SetPropertyValuesHolders", &IPA_SetPropertyValuesHolders)
        .AddFunc("GetPropertyValuesHolderByName", &IPropertyAnimator::GetPropertyValuesHolderByName, KeepsAnimator())
        .AddFunc("GetPropertyValuesHolderByIndex", &IPropertyAnimator::GetPropertyValuesHolderByIndex, KeepsAnimator())
        .AddFunc("GetPropertyValuesHolderCount", &IPropertyAnimator::GetPropertyValuesHolderCount);
  }
}
