/*
 * Implements the base animation: it reads timing attributes, copies settings between animations
 * and turns a frame time into a transformation. getTransformation maps the time to a fraction t of
 * the current cycle using the start time, the start offset and the duration. It then applies the
 * fill rules, the reverse flip and the interpolator, and fires the listener's start, repeat and
 * stop callbacks. A start time of -1 means the next frame's time is taken, and -2 means cancelled;
 * reset and setStartTime clear the run state. Replaced interpolators stay referenced until
 * destruction.
 */
#include "kuvo4/SAnimation.h"

#include <cwchar>
#include <string>

#include "kuvo4/STimeline.h"

namespace KUVO {

namespace {

// Only "1" or a case-insensitive "true" counts as true; any other value, and null, is false.
bool Bool(const wchar_t* v) { return v && (wcscmp(v, L"1") == 0 || wcscasecmp(v, L"true") == 0); }

}  // namespace

// A plain number is kept as it is; "50%" becomes 0.5 of kind Self and "50%p" 0.5 of kind Parent,
// so "25%p" later resolves against a parent of 200 to 50. A non-finite number becomes 0.
SAnimation::Dimension SAnimation::Dimension::Parse(const wchar_t* text) {
  Dimension d;
  if (!text) return d;
  wchar_t* end = nullptr;
  float v = wcstof(text, &end);
  d.value = std::isfinite(v) ? v : 0.f;
  if (end && *end == L'%') {
    d.kind = end[1] == L'p' ? Parent : Self;
    d.value /= 100.f;
  }
  return d;
}

// Self and Parent scale the stored fraction by the matching size; any other kind returns the value
// unchanged.
float SAnimation::Dimension::Resolve(int size, int parentSize) const {
  switch (kind) {
    case Self:
      return value * (float)size;
    case Parent:
      return value * (float)parentSize;
    default:
      return value;
  }
}

SAnimation::SAnimation() {}

// Each AddRef taken in setInterpolator is matched here by one Release, for the current
// interpolator and for every replaced one.
SAnimation::~SAnimation() {
  if (m_interp) m_interp->Release();
  for (IInterpolator* i : m_oldInterps) i->Release();
}

// Recognized names set the matching property, and every pair, known or not, still reaches the base
// class. Numbers are read in base 10, so unparsable text gives 0. An unknown interpolator name
// leaves the current one in place.
int SAnimation::SetAttributeW(const wchar_t* a, const wchar_t* v, BOOL bLoading) {
  if (a && v) {
    std::wstring n = a;
    if (n == L"duration") setDuration(wcstol(v, nullptr, 10));
    if (n == L"startOffset") setStartOffset(wcstol(v, nullptr, 10));
    if (n == L"repeatCount") setRepeatCount((int)wcstol(v, nullptr, 10));
    // Any value other than "reverse" selects restart.
    if (n == L"repeatMode") setRepeatMode(wcscasecmp(v, L"reverse") == 0 ? RepeatMode_Reverse : RepeatMode_Restart);
    if (n == L"fillBefore") setFillBefore(Bool(v));
    if (n == L"fillAfter") setFillAfter(Bool(v));
    if (n == L"fillEnabled") setFillEnabled(Bool(v));
    if (n == L"zAdjustment") setZAdjustment((ZAdjustment)wcstol(v, nullptr, 10));
    if (n == L"interpolator") {
      if (SInterpolator* i = SInterpolator::CreateByName(v)) {
        setInterpolator(i);
        i->Release();
      }
    }
  }
  return TObjRefImpl<TObjectImpl<IAnimation>>::SetAttributeW(a, v, bLoading);
}

// Null when NewSameKind gives nothing; otherwise the new object of the same derived kind receives
// this animation's settings through copy.
IAnimation* SAnimation::clone() const {
  SAnimation* made = NewSameKind();
  if (made) made->copy(this);
  return made;
}

// Null and self-copy do nothing. The shared timing is always copied, but CopyParams runs only when
// both object class names match, so kind-specific parameters never cross between kinds.
void SAnimation::copy(const IAnimation* src) {
  if (!src || src == this) return;
  setDuration(src->getDuration());
  setStartOffset(src->getStartOffset());
  setRepeatCount(src->getRepeatCount());
  setRepeatMode(src->getRepeatMode());
  setZAdjustment(src->getZAdjustment());
  setFillBefore(src->getFillBefore());
  setFillAfter(src->getFillAfter());
  setFillEnabled(src->isFillEnabled());
  setInterpolator(src->getInterpolator());
  if (src->GetObjectClass() && GetObjectClass() && wcscmp(src->GetObjectClass(), GetObjectClass()) == 0)
    CopyParams(src);
}

// Clears the run state but keeps the timing; a start time of -1 makes the next frame begin a fresh
// cycle.
void SAnimation::reset() {
  m_started = m_ended = m_cycleFlip = m_canceled = false;
  m_repeated = 0;
  m_startTime = -1;
}

// The stop callback fires only for a run that started and has not yet ended, so cancelling twice
// reports once.
void SAnimation::cancel() {
  if (m_started && !m_ended) {
    m_ended = true;
    if (m_listener) m_listener->OnAnimationStop(this);
  }
  m_canceled = true;
  m_startTime = -2;  // never starts again until restarted
}

// One replaced stays alive with the animation: script wrappers of it may remain.
void SAnimation::setInterpolator(IInterpolator* i) {
  // Passing the current interpolator again is a no-op, so it takes no extra reference.
  if (i == m_interp) return;
  if (i) i->AddRef();
  if (m_interp) m_oldInterps.push_back(m_interp);
  m_interp = i;
}

void SAnimation::setDuration(long d) { m_duration = ClampMillis(d); }

// A negative or non-finite scale is ignored. A scale of 0.5 turns duration 300 and offset 100 into
// 150 and 50.
void SAnimation::scaleCurrentDuration(float scale) {
  if (!std::isfinite(scale) || scale < 0) return;
  m_duration = ClampMillis(MillisOf((double)m_duration * scale));
  m_startOffset = ClampMillis(MillisOf((double)m_startOffset * scale));
}

// -1 starts at the next frame's time; other times count from the steady clock's origin.
void SAnimation::setStartTime(long t) {
  // Unlike setDuration, setting the start time also clears the started, ended, flip, cancel and
  // repeat state.
  m_startTime = t == -1 ? -1 : ClampMillis(t);
  m_started = m_ended = m_cycleFlip = m_canceled = false;
  m_repeated = 0;
}

void SAnimation::startNow() { setStartTime((long)STimeline::Now()); }

void SAnimation::setRepeatMode(RepeatMode mode) {
  // Values other than restart and reverse leave the mode as it was.
  if (mode == RepeatMode_Restart || mode == RepeatMode_Reverse) m_repeatMode = mode;
}

// -1 for endless repeats. The offset counts once per cycle because every repeat re-adds it: offset
// 100, duration 300 and repeatCount 2 give 400 × 3 = 1200.
long SAnimation::computeDurationHint() const {
  if (m_repeatCount < 0) return -1;
  return MillisOf(((double)m_startOffset + (double)m_duration) * ((double)m_repeatCount + 1));
}

void SAnimation::initialize(int width, int height, int parentWidth, int parentHeight, int nScale) {
  m_width = width;
  m_height = height;
  m_parentWidth = parentWidth;
  m_parentHeight = parentHeight;
  // nScale is a percentage: 150 gives 1.5, and zero or less gives 1.
  m_scale = nScale > 0 ? (float)nScale / 100.f : 1.f;
  m_initialized = true;
}

int SAnimation::getTransformation(unsigned long currentTime, ITransformation* out, float scale) {
  // Only a positive finite scale replaces m_scale before the other overload runs.
  if (std::isfinite(scale) && scale > 0) m_scale = scale;
  return getTransformation(currentTime, out);
}

// Example: start 1000, offset 100, duration 400 and now 1300 give begin 1100 and t = 0.5. A zero
// duration gives t 0 before begin and 1 from begin on, so it expires on the first frame at or past
// begin.
int SAnimation::getTransformation(unsigned long currentTime, ITransformation* out) {
  if (m_startTime == -2) return 0;  // cancelled
  // Times beyond the clamp count as its end; the arithmetic is in double.
  long now = currentTime > (unsigned long)kMaxAnimationMillis ? kMaxAnimationMillis : (long)currentTime;
  // The first frame after a start or repeat fixes the cycle's start time.
  if (m_startTime == -1) m_startTime = now;
  double begin = (double)m_startTime + (double)m_startOffset;
  float t;
  if (m_duration != 0)
    t = (float)(((double)now - begin) / (double)m_duration);
  else
    t = (double)now < begin ? 0.f : 1.f;
  // Expiry is decided before any clamping, so a late frame still ends the cycle, and a cancel ends
  // it at once.
  bool expired = t >= 1.f || m_canceled;
  bool more = !expired;
  // Without fill enabled, t is clamped first, so the test below always passes and every frame
  // applies. With fill enabled, a frame before the start applies only with fillBefore, and one
  // past the end only with fillAfter.
  if (!m_fillEnabled) t = t < 0 ? 0 : t > 1 ? 1 : t;
  if ((t >= 0 || m_fillBefore) && (t <= 1 || m_fillAfter)) {
    if (!m_started) {
      m_started = true;
      if (m_listener) m_listener->OnAnimationStart(this);
    }
    if (m_fillEnabled) t = t < 0 ? 0 : t > 1 ? 1 : t;
    // In reverse mode every other cycle runs from 1 back to 0.
    if (m_cycleFlip) t = 1.f - t;
    float it = m_interp ? m_interp->getInterpolation(t) : t;
    if (out) applyTransformation(it, out);
  }
  if (expired) {
    // repeatCount 0 ends after the first cycle, and 2 ends once m_repeated reaches 2, after three
    // cycles. A negative count never increments m_repeated, so it never matches and repeats
    // without end.
    if (m_repeatCount == m_repeated || m_canceled) {
      if (!m_ended) {
        m_ended = true;
        if (m_listener) m_listener->OnAnimationStop(this);
      }
    } else {
      if (m_repeatCount > 0) m_repeated++;
      if (m_repeatMode == RepeatMode_Reverse) m_cycleFlip = !m_cycleFlip;
      // The next frame starts the next cycle at its own time, with the offset applied again.
      m_startTime = -1;
      more = true;
      if (m_listener) m_listener->OnAnimationRepeat(this);
    }
  }
  // Nonzero while more frames are needed, which includes the frame that starts a repeat.
  return more;
}

}  // namespace KUVO
