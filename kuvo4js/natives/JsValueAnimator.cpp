/*
 * Connects a framework value animator to script callbacks. InitAnimator adopts an animator: it
 * takes a reference, registers this object as both listener kinds and records the value type in
 * aniType. The animator it held before is unhooked and retired. LoadAniamtor and CopyFrom obtain a
 * new animator and hand it to InitAnimator. The typed range setters and onAnimationUpdate both
 * depend on the animator's class. The listener callbacks reach script only through Invoke, and
 * only while the script side is reachable.
 */
#include "JsValueAnimator.h"

using namespace KUVO;

namespace {

// The order matches AniType. Index i gives type i + 1, so "ColorAnimator" at index 2 yields
// Ani_Color, 3.
const wchar_t* const kTypedClasses[] = {L"IntAnimator",   L"FloatAnimator", L"ColorAnimator",
                                        L"PointAnimator", L"SizeAnimator",  L"RectAnimator"};

// The animator as the class of its name, NULL when it is another kind.
template <class A>
A* Typed(IValueAnimator* a, const wchar_t* cls) {
  // The class name is checked before dynamic_cast, so an animator of another class gives nullptr
  // even when the cast would succeed.
  return a && a->IsClass(cls) ? dynamic_cast<A*>(a) : nullptr;
}

}  // namespace

JsValueAnimator::JsValueAnimator(JSContext* ctx)
    : ScriptCallbacks(ctx, qjsbind::CallbackThis::kHandlerOrSelf, {&onStart, &onEnd, &onRepeat, &onUpdate}) {}

JsValueAnimator::~JsValueAnimator() {
  // Moves the held animator into m_retired, so the loop below releases it along with the earlier
  // ones.
  InitAnimator(nullptr);
  for (IValueAnimator* a : m_retired) a->Release();
}

void JsValueAnimator::InitAnimator(IValueAnimator* p) {
  if (animator) {
    // Listeners are removed before the animator is kept aside, so it no longer calls into this
    // object.
    animator->removeListener(this);
    animator->removeUpdateListener(this);
    m_retired.push_back(animator);
    animator = nullptr;
  }
  if (!p) {
    aniType = Ani_None;
    return;
  }
  // The caller keeps its own reference; this one belongs to the held animator and is later handed
  // to m_retired.
  p->AddRef();
  animator = p;
  p->addUpdateListener(this);
  p->addListener(this);
  // Stays Ani_Unknown when no typed class matches. onAnimationUpdate then passes an empty value.
  aniType = Ani_Unknown;
  for (int i = 0; i < 6; ++i)
    if (p->IsClass(kTypedClasses[i])) {
      aniType = i + 1;
      break;
    }
}

bool JsValueAnimator::LoadAniamtor(const char* name) {
  SApplication* app = SApplication::getSingletonPtr();
  if (!app || !name) return false;
  SStringA local = SStrCpCvt::CvtA2A(SStringA(name), CP_UTF8, CP_ACP);
  IValueAnimator* loaded = app->LoadValueAnimator(local.c_str());
  if (!loaded) return false;
  InitAnimator(loaded);
  // Drops the loader's reference, leaving the one InitAnimator took.
  loaded->Release();
  return true;
}

bool JsValueAnimator::CopyFrom(IValueAnimator* source) {
  if (!source) return false;
  IValueAnimator* copy = source->clone();
  if (!copy) return false;
  InitAnimator(copy);
  // The clone's creation reference is dropped for the same reason: InitAnimator holds its own.
  copy->Release();
  return true;
}

// Without an animator the fraction is 0.
float JsValueAnimator::GetFraction() const { return animator ? animator->getAnimatedFraction() : 0.f; }

bool JsValueAnimator::Start(ITimelineHandlersMgr* mgr) {
  if (!animator) return false;
  animator->start(mgr);
  return true;
}

bool JsValueAnimator::SetIntRange(int from, int to) {
  auto* a = Typed<SIntAnimator>(animator, L"IntAnimator");
  if (!a) return false;
  // The comma operator sets both ends in one statement.
  a->m_from = from, a->m_to = to;
  return true;
}
bool JsValueAnimator::SetFloatRange(float from, float to) {
  auto* a = Typed<SFloatAnimator>(animator, L"FloatAnimator");
  if (!a) return false;
  a->m_from = from, a->m_to = to;
  return true;
}
bool JsValueAnimator::SetColorRange(unsigned from, unsigned to) {
  auto* a = Typed<SColorAnimator>(animator, L"ColorAnimator");
  if (!a) return false;
  a->SetRange(from, to);
  return true;
}
bool JsValueAnimator::SetPointRange(const POINT& from, const POINT& to) {
  auto* a = Typed<SPointAnimator>(animator, L"PointAnimator");
  if (!a) return false;
  a->m_from = from, a->m_to = to;
  return true;
}
bool JsValueAnimator::SetSizeRange(const SIZE& from, const SIZE& to) {
  auto* a = Typed<SSizeAnimator>(animator, L"SizeAnimator");
  if (!a) return false;
  a->m_from = from, a->m_to = to;
  return true;
}
bool JsValueAnimator::SetRectRange(const RECT& from, const RECT& to) {
  auto* a = Typed<SRectAnimator>(animator, L"RectAnimator");
  if (!a) return false;
  a->m_from = from, a->m_to = to;
  return true;
}

qjsbind::Value JsValueAnimator::Self() const { return jsThis; }

// The own script object is read only while it exists.
void JsValueAnimator::onAnimationStart(IValueAnimator*) {
  if (ScriptReachable()) Invoke(onStart, Self());
}
void JsValueAnimator::onAnimationEnd(IValueAnimator*) {
  if (ScriptReachable()) Invoke(onEnd, Self());
}
void JsValueAnimator::onAnimationRepeat(IValueAnimator*) {
  if (ScriptReachable()) Invoke(onRepeat, Self());
}

void JsValueAnimator::onAnimationUpdate(IValueAnimator*) {
  if (!ScriptReachable() || !onUpdate.IsFunction()) return;
  // aniType was read from the held animator's class when it was adopted (InitAnimator).
  IValueAnimator* a = animator;
  // Each static_cast relies on aniType having been set by IsClass on this same animator, in
  // InitAnimator.
  switch (aniType) {
    case Ani_Int:
      return (void)Invoke(onUpdate, Self(), static_cast<SIntAnimator*>(a)->m_value);
    case Ani_Float:
      return (void)Invoke(onUpdate, Self(), (double)static_cast<SFloatAnimator*>(a)->m_value);
    case Ani_Color:
      // The color is passed as a double number, not as an integer.
      return (void)Invoke(onUpdate, Self(), (double)static_cast<SColorAnimator*>(a)->m_value);
    case Ani_Point:
      return (void)Invoke(onUpdate, Self(), static_cast<SPointAnimator*>(a)->m_value);
    case Ani_Size:
      return (void)Invoke(onUpdate, Self(), static_cast<SSizeAnimator*>(a)->m_value);
    case Ani_Rect:
      return (void)Invoke(onUpdate, Self(), static_cast<SRectAnimator*>(a)->m_value);
    default:
      break;
  }
  // Ani_None, Ani_Unknown and any other type arrive here and get a default qjsbind::Value as the
  // value.
  Invoke(onUpdate, Self(), qjsbind::Value());
}
