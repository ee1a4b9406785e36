// Value animators: a value of one type (int, float, colour, point, size, rect) animated over time
// and reported to listeners each frame; property animators that set a window's properties from
// key-frame value holders; animator sets that play animators together or in sequence. Timelines
// drive them frame by frame. Slot orders are binary contracts: append only.
#pragma once
#include "IAnimation.h"
#include "IAnimatorGroup.h"

namespace KUVO {

struct IAnimatorUpdateListener {
  virtual void onAnimationUpdate(IValueAnimator* pAnimator) = 0;
};

// One frame's work of something that animates. Not counted.
struct ITimelineHandler {
  virtual void OnNextFrame() = 0;
};

// Calls its handlers once per frame while it has any. Handlers may unregister (themselves or
// others) and register from inside OnNextFrame.
struct ITimelineHandlersMgr {
  virtual BOOL RegisterTimelineHandler(ITimelineHandler* pHandler) = 0;
  virtual BOOL UnregisterTimelineHandler(ITimelineHandler* pHandler) = 0;
};

// Slots 19-50 after IObject's. Times are milliseconds.
struct IValueAnimator : public IObject {
  virtual void setDuration(long duration) = 0;
  virtual long getDuration() const = 0;
  // Delay and every repetition; -1 when it repeats forever.
  virtual long getTotalDuration() const = 0;
  virtual void setCurrentPlayTime(long playTime) = 0;
  virtual void setCurrentFraction(float fraction) = 0;
  virtual long getCurrentPlayTime() const = 0;
  virtual long getStartDelay() const = 0;
  virtual void setStartDelay(long startDelay) = 0;
  // -1 repeats forever.
  virtual void setRepeatCount(int value) = 0;
  virtual int getRepeatCount() const = 0;
  virtual void setRepeatMode(RepeatMode value) = 0;
  virtual RepeatMode getRepeatMode() const = 0;
  virtual void addUpdateListener(IAnimatorUpdateListener* listener) = 0;
  virtual void removeAllUpdateListeners() = 0;
  virtual void removeUpdateListener(IAnimatorUpdateListener* listener) = 0;
  // NULL restores the default (accelerate-decelerate). The animator holds a reference.
  virtual void setInterpolator(IInterpolator* value) = 0;
  virtual IInterpolator* getInterpolator() const = 0;
  virtual void addListener(IAnimatorListener* p) = 0;
  virtual void removeListener(IAnimatorListener* p) = 0;
  // NULL runs it on the calling thread's frame timeline.
  virtual void start(ITimelineHandlersMgr* pContainer) = 0;
  // Jumps to the end value and reports the end.
  virtual void end() = 0;
  virtual BOOL isRunning() const = 0;
  virtual BOOL isStarted() const = 0;
  // Plays backwards from where it is (from the end when it is not running).
  virtual void reverse() = 0;
  // Stops where it is and reports the end.
  virtual void cancel() = 0;
  virtual float getAnimatedFraction() const = 0;
  // A new animator with the same settings and range, not running (one reference for the caller).
  virtual IValueAnimator* clone() const = 0;
  virtual void copy(const IValueAnimator* src) = 0;
  // Sets the animated value for an interpolated fraction.
  virtual void onEvaluateValue(float fraction) = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  virtual BOOL isPaused() const = 0;
};

// Value types of key-frame value holders.
enum _PROP_TYPE : int {
  PT_NONE = 0,
  PT_BYTE = 1,
  PT_INT = 2,
  PT_FLOAT = 3,
  PT_COLORREF = 4,
  PT_POINT = 5,
  PT_SIZE = 6,
  PT_RECT = 7,
};

// One animated property: its name, its key-frame values of one type and their weights (the share
// of the animation between neighbouring key frames; equal when none are set).
struct IPropertyValuesHolder : public IObjRef {
  virtual void SetPropertyName(const wchar_t* propertyName) = 0;
  virtual const wchar_t* GetPropertyName() const = 0;
  virtual void SetByteValues(const BYTE* values, int numValues) = 0;
  virtual void SetRectValues(const RECT* values, int numValues) = 0;
  virtual void SetColorRefValues(const unsigned int* values, int numValues) = 0;
  virtual void SetFloatValues(const float* values, int numValues) = 0;
  virtual void SetIntValues(const int* values, int numValues) = 0;
  virtual void SetPointValues(const POINT* values, int numValues) = 0;
  virtual void SetSizeValues(const SIZE* values, int numValues) = 0;
  // Writes GetValueSize() bytes at `value`; non-zero when there are key frames.
  virtual int GetAnimatedValue(float fraction, void* value) const = 0;
  virtual _PROP_TYPE GetValueType() const = 0;
  virtual int GetValueSize() const = 0;
  // Writes key frame `index` at `value`; non-zero when it exists.
  virtual int GetKeyframeValue(int index, void* value) const = 0;
  virtual void ClearValues() = 0;
  virtual BOOL IsValid() const = 0;
  virtual void CopyFrom(const IPropertyValuesHolder* src) = 0;
  virtual int GetKeyframeCount() const = 0;
  // Non-zero when `numWeights` is the number of key frames less one (or 0, for equal shares).
  virtual int SetKeyFrameWeights(const float* weights, int numWeights) = 0;
  // Non-zero when `numWeights` is the number of key frames less one.
  virtual int GetKeyFrameWeights(float* weights, int numWeights) const = 0;
};

// Slots 51-57. Property names a window answers: "left", "top", "width", "height" (int or float),
// "alpha" (byte, int or float, 0..255), "pos" (point), "size" (size), "rect" (rect).
struct IPropertyAnimator : public IValueAnimator {
  virtual IWindow* GetTarget() const = 0;
  // The animator holds one reference on its target: the same target again changes nothing,
  // another releases the previous one, NULL only clears. A target destroyed meanwhile is still
  // answered by GetTarget; its frames move nothing.
  virtual void SetTarget(IWindow* target) = 0;
  // Adds the holder, replacing one of the same name. The animator holds a reference.
  virtual void SetPropertyValuesHolder(IPropertyValuesHolder* holder) = 0;
  // Replaces every holder; null entries are skipped.
  virtual void SetPropertyValuesHolders(IPropertyValuesHolder** holders, int count) = 0;
  virtual IPropertyValuesHolder* GetPropertyValuesHolderByName(const wchar_t* name) const = 0;
  virtual IPropertyValuesHolder* GetPropertyValuesHolderByIndex(int index) const = 0;
  virtual int GetPropertyValuesHolderCount() const = 0;
};

enum AnimatorSetPlayMode : int {
  PLAY_TOGETHER = 0,
  PLAY_SEQUENTIALLY = 1,
};

// Slots 51-59. A set holds a reference on each animator; an animator joins one set once.
struct IAnimatorSet : public IValueAnimator {
  virtual BOOL AddAnimator(IValueAnimator* ani) = 0;
  // Adds `ani` to play once `after` has ended (`after` is added first when it is not there).
  virtual BOOL AddAnimatorAfter(IValueAnimator* ani, IValueAnimator* after) = 0;
  // Adds `ani` to start when `with` starts.
  virtual BOOL AddAnimatorWith(IValueAnimator* ani, IValueAnimator* with) = 0;
  virtual BOOL RemoveAnimator(IValueAnimator* ani) = 0;
  virtual void RemoveAllAnimators() = 0;
  virtual int GetAnimatorCount() const = 0;
  virtual IValueAnimator* GetAnimatorAt(int idx) const = 0;
  virtual void SetPlayMode(AnimatorSetPlayMode mode) = 0;
  virtual AnimatorSetPlayMode GetPlayMode() const = 0;
};

}  // namespace KUVO
