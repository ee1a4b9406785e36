// SValueAnimator: holds one framework value animator, listens to it and turns its start, end,
// repeat and update reports into calls of the script's callbacks, with the animated value in the
// animator's own type. The base of SPropertyAnimator and SAnimatorSet.
//
// Lifetime: the script object holds one reference, a running callback another. The finalizer gives
// up the script's side only (callbacks freed, no script calls from then on); the last reference
// detaches the listeners and releases the animator, which goes on to its end on its timeline if
// it runs and nothing else holds it. It keeps the animator it holds, and those it held before
// (script wrappers of them may remain), by a reference each; an animator keeps its listeners as
// bare pointers, so it takes itself off the one it holds whenever it lets go of it.
#pragma once

#include <kuvo4/kuvo4.h>
#include <kuvo4/kuvo4_animation.h>

#include <atomic>
#include <vector>

#include "qjsbind.h"

class JsValueAnimator : public qjsbind::ScriptCallbacks<JsValueAnimator>,
                        public KUVO::IAnimatorListener,
                        public KUVO::IAnimatorUpdateListener {
 public:
  // Value types (the module's Ani_* constants).
  enum AniType { Ani_None = 0, Ani_Int, Ani_Float, Ani_Color, Ani_Point, Ani_Size, Ani_Rect, Ani_Unknown = 1000 };

  explicit JsValueAnimator(JSContext* ctx);

  virtual bool CopyFrom(KUVO::IValueAnimator* source);
  // The name in UTF-8 ("animator:<name>").
  virtual bool LoadAniamtor(const char* name);

  void onAnimationStart(KUVO::IValueAnimator*) override;
  void onAnimationEnd(KUVO::IValueAnimator*) override;
  void onAnimationRepeat(KUVO::IValueAnimator*) override;
  void onAnimationUpdate(KUVO::IValueAnimator*) override;

  // Adopts `p` (the caller keeps its own reference): listeners move from the animator held so far,
  // which stays alive (unheard) until this object goes, since script wrappers of it may remain.
  void InitAnimator(KUVO::IValueAnimator* p);
  KUVO::IValueAnimator* GetIValueAnimator() const { return animator; }
  int GetAniType() const { return aniType; }
  float GetFraction() const;
  bool Start(KUVO::ITimelineHandlersMgr* mgr);

  // Sets start and end of the held typed animator; false without one of that type.
  bool SetIntRange(int from, int to);
  bool SetFloatRange(float from, float to);
  bool SetColorRange(unsigned from, unsigned to);
  bool SetPointRange(const POINT& from, const POINT& to);
  bool SetSizeRange(const SIZE& from, const SIZE& to);
  bool SetRectRange(const RECT& from, const RECT& to);

  void AddRef() { m_refs.fetch_add(1); }
  void Release() {
    if (m_refs.fetch_sub(1) == 1) delete this;
  }

  // Script properties onAnimationStart, onAnimationEnd, onAnimationRepeat, onAnimationUpdate.
  qjsbind::Value onStart;
  qjsbind::Value onEnd;
  qjsbind::Value onRepeat;
  qjsbind::Value onUpdate;
  int aniType = Ani_None;
  KUVO::IValueAnimator* animator = nullptr;

 protected:
  virtual ~JsValueAnimator();

 private:
  // The own script object as the callbacks' first argument (undefined without one).
  qjsbind::Value Self() const;
  std::atomic<int> m_refs{1};
  std::vector<KUVO::IValueAnimator*> m_retired;  // each with a reference
};
