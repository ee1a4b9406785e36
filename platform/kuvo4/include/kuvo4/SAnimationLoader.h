// Animation and animator resources: XML read through the application's resource providers.
//
// Type "animator" ("animator:<name>", or a bare name): the root element is named after the
// animator class - IntAnimator, FloatAnimator, ColorAnimator, PointAnimator, SizeAnimator,
// RectAnimator, PropertyAnimator (children <holder name=".." type="int|float|byte|color|point|
// size|rect" values="v;v;.." weights="w;w;.."/>) or set (child animators; ordering="together" or
// "sequentially") - with duration, startDelay, repeatCount (-1 forever), repeatMode ("restart",
// "reverse"), interpolator (a name) and from/to in the value's text form: 10, 1.5, #rrggbbaa
// (or #rrggbb), "x,y", "cx,cy", "l,t,r,b".
//
// Type "anim" ("anim:<name>", or a bare name): alpha, scale, rotate, translate or set elements with
// their ranges and the timing attributes of SAnimation.
#pragma once
#include "IValueAnimator.h"

namespace KUVO {

struct KUVO_EXPORT SAnimationLoader {
  // One reference for the caller, or NULL.
  static IValueAnimator* LoadValueAnimator(const char* resId);
  static IAnimation* LoadAnimation(const char* resId);
  static IValueAnimator* ValueAnimatorFromXml(IXmlNode* node);
  static IAnimation* AnimationFromXml(IXmlNode* node);
  // A colour's text (#rrggbbaa or #rrggbb) as 0xAABBGGRR; false when it is none.
  static bool ParseColor(const wchar_t* text, unsigned* out);
};

}  // namespace KUVO
