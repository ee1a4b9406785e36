// The framework's view animation: timing (start time or offset, duration, repeats, fill rules),
// the interpolator and the listener, over a transformation that a derived class applies for an
// interpolated time. Attributes (InitFromXml, SetAttribute): duration, startOffset, repeatCount
// (-1 forever), repeatMode ("restart", "reverse"), fillBefore, fillAfter, fillEnabled,
// interpolator (a name), zAdjustment.
#pragma once
#include <vector>

#include "IAnimation.h"
#include "SInterpolator.h"
#include "SObjectImpl.h"
#include "STransformation.h"
#include "SValueAnimator.h"

namespace KUVO {

class KUVO_EXPORT SAnimation : public TObjRefImpl<TObjectImpl<IAnimation>> {
 public:
  // A value in pixels, or relative to the window's own size ("50%") or to its parent's ("50%p").
  struct Dimension {
    enum Kind { Absolute, Self, Parent } kind = Absolute;
    float value = 0;
    static Dimension Parse(const wchar_t* text);
    float Resolve(int size, int parentSize) const;
  };

  SAnimation();
  ~SAnimation() override;

  int GetObjectType() const override { return SOT_Animation; }
  int SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) override;

  IAnimation* clone() const override;
  void copy(const IAnimation* src) override;
  void reset() override;
  void cancel() override;
  void setInterpolator(IInterpolator* i) override;
  void setDuration(long durationMillis) override;
  void scaleCurrentDuration(float scale) override;
  void setFillBefore(int fillBefore) override { m_fillBefore = fillBefore != 0; }
  void setFillAfter(int fillAfter) override { m_fillAfter = fillAfter != 0; }
  int getFillBefore() const override { return m_fillBefore; }
  int getFillAfter() const override { return m_fillAfter; }
  void setStartOffset(long startOffset) override { m_startOffset = ClampMillis(startOffset); }
  int isFillEnabled() const override { return m_fillEnabled; }
  void setFillEnabled(int fillEnabled) override { m_fillEnabled = fillEnabled != 0; }
  void setStartTime(long startTimeMillis) override;
  void start() override { setStartTime(-1); }
  void startNow() override;
  void setRepeatMode(RepeatMode repeatMode) override;
  void setRepeatCount(int repeatCount) override { m_repeatCount = repeatCount < -1 ? -1 : repeatCount; }
  void setZAdjustment(ZAdjustment zAdjustment) override { m_zAdjustment = zAdjustment; }
  IInterpolator* getInterpolator() const override { return m_interp; }
  long getStartTime() const override { return m_startTime; }
  long getDuration() const override { return m_duration; }
  long getStartOffset() const override { return m_startOffset; }
  RepeatMode getRepeatMode() const override { return m_repeatMode; }
  int getRepeatCount() const override { return m_repeatCount; }
  ZAdjustment getZAdjustment() const override { return m_zAdjustment; }
  void setAnimationListener(IAnimationListener* listener) override { m_listener = listener; }
  long computeDurationHint() const override;
  int getTransformation(unsigned long currentTime, ITransformation* outTransformation, float scale) override;
  int getTransformation(unsigned long currentTime, ITransformation* outTransformation) override;
  int hasStarted() const override { return m_started; }
  int hasEnded() const override { return m_ended; }
  void applyTransformation(float, ITransformation*) override {}
  int hasAlpha() const override { return 0; }
  void initialize(int width, int height, int parentWidth, int parentHeight, int nScale) override;
  void setUserData(ULONG_PTR data) override { m_userData = data; }
  ULONG_PTR getUserData() const override { return m_userData; }
  // ---- the stand-in's own ----
  // The listener set last, NULL for none: one animation played on several windows tells the
  // player that started it last, and each player takes off only itself.
  IAnimationListener* GetAnimationListener() const { return m_listener; }

 protected:
  // A new animation of the same class (one reference), for clone.
  virtual SAnimation* NewSameKind() const = 0;
  // Copies the parameters of an animation of the same class.
  virtual void CopyParams(const IAnimation*) {}

  long m_duration = 0;
  long m_startOffset = 0;
  long m_startTime = -1;  // -1: the first frame's time
  int m_repeatCount = 0;
  int m_repeated = 0;
  RepeatMode m_repeatMode = RepeatMode_Restart;
  ZAdjustment m_zAdjustment = ZORDER_NORMAL;
  bool m_fillBefore = true;
  bool m_fillAfter = false;
  bool m_fillEnabled = false;
  bool m_started = false;
  bool m_ended = false;
  bool m_cycleFlip = false;
  bool m_canceled = false;
  bool m_initialized = false;
  int m_width = 0, m_height = 0, m_parentWidth = 0, m_parentHeight = 0;
  float m_scale = 1.f;  // of pixel values
  IInterpolator* m_interp = nullptr;
  std::vector<IInterpolator*> m_oldInterps;  // replaced ones, each with a reference
  IAnimationListener* m_listener = nullptr;  // not counted: see IAnimationListener
  ULONG_PTR m_userData = 0;
};

}  // namespace KUVO
