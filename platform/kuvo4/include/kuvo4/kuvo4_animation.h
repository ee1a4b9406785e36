// The framework's animation engine (headless): the classes behind the animation interfaces that
// kuvo4.h declares. Kept out of kuvo4.h so that code using only the interfaces does not see them.
#pragma once
#include "SAlphaAnimation.h"
#include "SAnimation.h"
#include "SAnimationLoader.h"
#include "SAnimationSet.h"
#include "SAnimatorGroup.h"
#include "SAnimatorSet.h"
#include "SInterpolator.h"
#include "SPropertyAnimator.h"
#include "SPropertyValuesHolder.h"
#include "SRotateAnimation.h"
#include "SScaleAnimation.h"
#include "STimeline.h"
#include "STransformation.h"
#include "STranslateAnimation.h"
#include "STypedAnimators.h"
#include "SValueAnimator.h"
