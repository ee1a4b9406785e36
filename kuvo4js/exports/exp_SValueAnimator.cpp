// Script classes SValueAnimator (natives/JsValueAnimator.h) and SAnimatorGroup
// (natives/JsAnimatorGroup.h).
#include "../natives/JsAnimatorGroup.h"
#include "../natives/JsValueAnimator.h"
#include "animators.h"
#include "exports.h"

using namespace qjsbind;

namespace {

JsValueAnimator* NewValueAnimator(Context* context) { return new JsValueAnimator(context->context()); }
JsAnimatorGroup* NewAnimatorGroup(Context* context) { return new JsAnimatorGroup(context->context()); }

// The structure a POINT, SIZE or RECT object (or one of its C-forms) holds; refuses anything else.
template <class S>
const S* StructArg(const ArgList& args, int index, const char* what) {
  // Refused both when the value is not an object of class S and when it is one whose native
  // pointer is null.
  JsProxy<S>* h = nullptr;
  if (!GetSafeThis<S>(args.context(), args[index].get(), &h) || !h->ptr) {
    RefuseArg(index, what);
    return nullptr;
  }
  return h->ptr;
}

// 0 (the thread's own timeline) is the only timeline a script can name.
bool JsValueAnimator_Start(JsValueAnimator* self, const Value& mgr) {
  // Start runs only after NoneGiven accepts the argument; a refused timeline answers false without
  // starting anything.
  return NoneGiven(mgr, 0, "0 (the thread's timeline)") && self->Start(nullptr);
}

// The first two arguments in the held animator's value type; false without two arguments or
// without a typed animator.
bool JsValueAnimator_SetRange(JsValueAnimator* self, ArgList& args) {
  // Fewer than two arguments answer false, with no TypeError.
  if (args.size() < 2) return false;
  switch (self->GetAniType()) {
    case JsValueAnimator::Ani_Int:
      // The ends are converted, not checked: a non-number argument gives whatever ToInt32 makes of
      // it, with no refusal.
      return self->SetIntRange(args[0].ToInt32(), args[1].ToInt32());
    case JsValueAnimator::Ani_Float:
      return self->SetFloatRange((float)args[0].ToDouble(), (float)args[1].ToDouble());
    case JsValueAnimator::Ani_Color:
      // Colors are read unsigned, so a value with the top byte set keeps that byte instead of
      // turning negative.
      return self->SetColorRange(args[0].ToUint32(), args[1].ToUint32());
    case JsValueAnimator::Ani_Point: {
      const tagPOINT* a = StructArg<tagPOINT>(args, 0, "POINT");
      // The second end is looked at only when the first one passed, so at most one TypeError is
      // raised per call.
      const tagPOINT* b = a ? StructArg<tagPOINT>(args, 1, "POINT") : nullptr;
      return a && b && self->SetPointRange(*a, *b);
    }
    case JsValueAnimator::Ani_Size: {
      const tagSIZE* a = StructArg<tagSIZE>(args, 0, "SIZE");
      const tagSIZE* b = a ? StructArg<tagSIZE>(args, 1, "SIZE") : nullptr;
      return a && b && self->SetSizeRange(*a, *b);
    }
    case JsValueAnimator::Ani_Rect: {
      const tagRECT* a = StructArg<tagRECT>(args, 0, "RECT");
      const tagRECT* b = a ? StructArg<tagRECT>(args, 1, "RECT") : nullptr;
      return a && b && self->SetRectRange(*a, *b);
    }
    // Ani_None, Ani_Unknown and any other type answer false.
    default:
      return false;
  }
}

}  // namespace

void Exp_SValueAnimator(Module* module) {
  {
    JsClass<JsValueAnimator> k(module, "SValueAnimator");
    // SValueAnimator has no parent of its own; SAnimatorSet and SPropertyAnimator both name it as
    // their parent.
    k.NewClass(0);
    // The script-side names differ from the fields: onAnimationStart sets onStart, and so on for
    // End, Repeat and Update.
    k.AddGetSet("cbHandler", &JsValueAnimator::cbHandler)
        .AddGetSet("onAnimationStart", &JsValueAnimator::onStart)
        .AddGetSet("onAnimationEnd", &JsValueAnimator::onEnd)
        .AddGetSet("onAnimationRepeat", &JsValueAnimator::onRepeat)
        .AddGetSet("onAnimationUpdate", &JsValueAnimator::onUpdate)
        .AddFunc("LoadAniamtor", &JsValueAnimator::LoadAniamtor)
        .AddFunc("CopyFrom", &JsValueAnimator::CopyFrom)
        .AddFunc("GetIValueAnimator", &JsValueAnimator::GetIValueAnimator, KeepsAnimator())
        .AddFunc("GetAniType", &JsValueAnimator::GetAniType)
        .AddFunc("GetFraction", &JsValueAnimator::GetFraction)
        .AddFunc("Start", &JsValueAnimator_Start)
        .AddFunc("SetRange", &JsValueAnimator_SetRange);
    k.AddCtor<&NewValueAnimator>(1);
  }
  {
    JsClass<JsAnimatorGroup> k(module, "SAnimatorGroup");
    // SAnimatorGroup sits under IAnimatorGroup, not SValueAnimator, so it is not one of the
    // Animator values SAnimatorSet takes.
    k.NewClass(JsClass<KUVO::IAnimatorGroup>::Id());
    k.AddGetSet("cbHandler", &JsAnimatorGroup::cbHandler)
        .AddGetSet("onAnimatorGroupEnd", &JsAnimatorGroup::onAnimatorGroupEnd);
    k.AddCtor<&NewAnimatorGroup>(1);
  }
}
