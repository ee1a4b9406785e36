// View animations and interpolators: the framework's animations that windows play on themselves
// (alpha, scale, rotate, translate and sets of them) and the timing curves that animations and
// value animators take. Slot orders are binary contracts: append only.
#pragma once
#include "IObject.h"

namespace KUVO {

enum ZAdjustment : int {
  ZORDER_NORMAL = 0,
  ZORDER_TOP = 1,
  ZORDER_BOTTOM = -1,
};

// Slot 19 after IObject's: the fraction of the animation's curve at an elapsed fraction (0..1).
struct IInterpolator : public IObject {
  virtual float getInterpolation(float input) const = 0;
};

// The state an animation gives its window at one moment: an alpha (0..1) and a 3x3 matrix.
struct ITransformation {
  virtual float GetAlpha() const = 0;
  virtual void SetAlpha(float alpha) = 0;
  virtual const float* GetMatrix() const = 0;  // 9 floats, row-major
  virtual float* GetMatrixW() = 0;
  virtual void Clear() = 0;
};

struct IAnimation;
// Told of an animation's start, end and repeat (windows raise EVT_ANIMATION_* from it). Not counted:
// a listener takes itself off (setAnimationListener(NULL), while the animation still names it)
// before it goes, and a script can set none.
struct IAnimationListener {
  virtual void OnAnimationStart(IAnimation* animation) = 0;
  virtual void OnAnimationStop(IAnimation* animation) = 0;
  virtual void OnAnimationRepeat(IAnimation* animation) = 0;
};

// Slots 19-56 after IObject's. Times are milliseconds; getTransformation takes the current time.
struct IAnimation : public IObject {
  // A new animation with the same settings (one reference for the caller).
  virtual IAnimation* clone() const = 0;
  virtual void copy(const IAnimation* src) = 0;
  virtual void reset() = 0;
  // Ends the animation at once, reporting its end when it had started.
  virtual void cancel() = 0;
  virtual void setInterpolator(IInterpolator* i) = 0;
  virtual void setDuration(long durationMillis) = 0;
  virtual void scaleCurrentDuration(float scale) = 0;
  virtual void setFillBefore(int fillBefore) = 0;
  virtual void setFillAfter(int fillAfter) = 0;
  virtual int getFillBefore() const = 0;
  virtual int getFillAfter() const = 0;
  virtual void setStartOffset(long startOffset) = 0;
  virtual int isFillEnabled() const = 0;
  virtual void setFillEnabled(int fillEnabled) = 0;
  virtual void setStartTime(long startTimeMillis) = 0;
  // Starts at the next frame.
  virtual void start() = 0;
  virtual void startNow() = 0;
  virtual void setRepeatMode(RepeatMode repeatMode) = 0;
  virtual void setRepeatCount(int repeatCount) = 0;
  virtual void setZAdjustment(ZAdjustment zAdjustment) = 0;
  virtual IInterpolator* getInterpolator() const = 0;
  virtual long getStartTime() const = 0;
  virtual long getDuration() const = 0;
  virtual long getStartOffset() const = 0;
  virtual RepeatMode getRepeatMode() const = 0;
  virtual int getRepeatCount() const = 0;
  virtual ZAdjustment getZAdjustment() const = 0;
  virtual void setAnimationListener(IAnimationListener* listener) = 0;
  virtual long computeDurationHint() const = 0;
  // The transformation at `currentTime` with the scale applied to translations; non-zero while the
  // animation goes on.
  virtual int getTransformation(unsigned long currentTime, ITransformation* outTransformation, float scale) = 0;
  virtual int getTransformation(unsigned long currentTime, ITransformation* outTransformation) = 0;
  virtual int hasStarted() const = 0;
  virtual int hasEnded() const = 0;
  virtual void applyTransformation(float interpolatedTime, ITransformation* t) = 0;
  virtual int hasAlpha() const = 0;
  // The size of the window and of its parent, and the scale (percent) of values in pixels.
  virtual void initialize(int width, int height, int parentWidth, int parentHeight, int nScale) = 0;
  virtual void setUserData(ULONG_PTR data) = 0;
  virtual ULONG_PTR getUserData() const = 0;
};

}  // namespace KUVO
