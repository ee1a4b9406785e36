// Script classes SPropertyValuesHolder (natives/JsPropertyValuesHolder.h) and SPropertyAnimator
// (natives/JsPropertyAnimator.h).
#include <vector>

#include "../natives/JsPropertyAnimator.h"
#include "animators.h"
#include "exports.h"

using namespace qjsbind;

namespace {

// The holder is built without any context, unlike the animators, and the constructor's arguments
// are ignored.
JsPropertyValuesHolder* NewHolder(ArgList&) { return new JsPropertyValuesHolder(); }
JsPropertyAnimator* NewPropertyAnimator(Context* context) { return new JsPropertyAnimator(context->context()); }

// A holder from script: an SPropertyValuesHolder gives its framework holder, an
// IPropertyValuesHolder its interface; 0, null and undefined none. Anything else is refused.
bool HolderArg(const Value& v, int index, KUVO::IPropertyValuesHolder** out) {
  *out = nullptr;
  // A number counts as none only when it compares equal to 0, so -0 passes as well, while NaN or 1
  // falls through to the class checks and is refused.
  if (v.IsUndefined() || v.IsNull() || (v.IsNumber() && v.ToDouble() == 0)) return true;
  JsProxy<JsPropertyValuesHolder>* s = nullptr;
  // An SPropertyValuesHolder is tried first. One whose native pointer is null still counts, and
  // gives a null holder.
  if (GetSafeThis<JsPropertyValuesHolder>(v.context(), v.get(), &s)) {
    *out = s->ptr ? s->ptr->GetIPropertyValuesHolder() : nullptr;
    return true;
  }
  // Next a bare IPropertyValuesHolder is tried, for example one answered by
  // GetIPropertyValuesHolder.
  JsProxy<KUVO::IPropertyValuesHolder>* i = nullptr;
  if (GetSafeThis<KUVO::IPropertyValuesHolder>(v.context(), v.get(), &i)) {
    *out = i->ptr;
    return true;
  }
  // Returns false after the refusal, so the caller stops before the animator is touched.
  RefuseArg(index, "SPropertyValuesHolder, IPropertyValuesHolder or 0");
  return false;
}

// One array of holders, or up to 16 holders as arguments.
void JsPropertyAnimator_SetPropertyValuesHolders(JsPropertyAnimator* self, ArgList& args) {
  std::vector<KUVO::IPropertyValuesHolder*> list;
  std::vector<Value> elements;  // kept until the call returns: they keep their holders
  // With no arguments, the animator's holders stay as they were.
  if (args.size() == 0) return;
  if (args.size() == 1) {
    const Value& a = args[0];
    // A lone argument that is not array-like returns silently, with no TypeError and no change.
    if (!a.IsObject() || !a.GetProperty("length").IsNumber()) return;  // one holder alone is no list
    if (!ReadElements(a, a.length(), 0, &elements)) return;
    for (const Value& e : elements) {
      KUVO::IPropertyValuesHolder* h;
      // Every element is refused as argument 0, so the error names the array, not the element's
      // position within it.
      if (!HolderArg(e, 0, &h)) return;
      list.push_back(h);
    }
  } else {
    // Here each argument is refused by its own position: for example, a bad third argument reports
    // index 2.
    for (int64_t i = 0; i < args.size(); ++i) {
      KUVO::IPropertyValuesHolder* h;
      if (!HolderArg(args[i], (int)i, &h)) return;
      list.push_back(h);
    }
  }
  // An empty array reaches the animator as null with a count of 0. Entries of 0 reach it as null
  // pointers inside the list.
  self->SetPropertyValuesHolders(list.empty() ? nullptr : list.data(), (int)list.size());
}

}  // namespace

void Exp_SPropertyAnimator(Module* module) {
  {
    JsClass<JsPropertyValuesHolder> k(module, "SPropertyValuesHolder");
    // With no parent, a holder is not an animator, so SAnimatorSet refuses it as a member.
    k.NewClass(0);
    k.AddFunc("GetIPropertyValuesHolder", &JsPropertyValuesHolder::GetIPropertyValuesHolder, KeepsAnimator())
        .AddFunc("SetPropertyName", &JsPropertyValuesHolder::SetPropertyName)
        .AddFunc("GetPropertyName", &JsPropertyValuesHolder::GetPropertyName)
        .AddFunc("SetFloatValues", &JsPropertyValuesHolder::SetFloatValues)
        .AddFunc("SetByteValues", &JsPropertyValuesHolder::SetByteValues)
        .AddFunc("SetIntValues", &JsPropertyValuesHolder::SetIntValues)
        .AddFunc("SetColorRefValues", &JsPropertyValuesHolder::SetColorRefValues)
        .AddFunc("GetAnimatedValue", &JsPropertyValuesHolder::GetAnimatedValue)
        .AddFunc("GetValueType", &JsPropertyValuesHolder::GetValueType)
        .AddFunc("GetValueSize", &JsPropertyValuesHolder::GetValueSize)
        .AddFunc("GetKeyframeCount", &JsPropertyValuesHolder::GetKeyframeCount)
        .AddFunc("SetKeyFrameWeights", &JsPropertyValuesHolder::SetKeyFrameWeights)
        .AddFunc("GetKeyFrameWeights", &JsPropertyValuesHolder::GetKeyFrameWeights);
    k.AddCtor<&NewHolder>(0);
  }
  {
    JsClass<JsPropertyAnimator> k(module, "SPropertyAnimator");
    // With SValueAnimator's class as its parent, a property animator can be a member of an
    // SAnimatorSet.
    k.NewClass(JsClass<JsValueAnimator>::Id());
    k.AddFunc("GetIPropertyAnimator", &JsPropertyAnimator::GetIPropertyAnimator, KeepsAnimator())
        .AddFunc("GetTarget", &JsPropertyAnimator::GetTarget)
        .AddFunc("SetTarget", &JsPropertyAnimator::SetTarget)
        .AddFunc("SetPropertyValuesHolder", &JsPropertyAnimator::SetPropertyValuesHolder)
        .AddFunc("SetPropertyValuesHolders", &JsPropertyAnimator_SetPropertyValuesHolders)
        .AddFunc("GetPropertyValuesHolderByName", &JsPropertyAnimator::GetPropertyValuesHolderByName, KeepsAnimator())
        .AddFunc("GetPropertyValuesHolderByIndex", &JsPropertyAnimator::GetPropertyValuesHolderByIndex, KeepsAnimator())
        .AddFunc("GetPropertyValuesHolderCount", &JsPropertyAnimator::GetPropertyValuesHolderCount);
    k.AddCtor<&NewPropertyAnimator>(1);
  }
}
