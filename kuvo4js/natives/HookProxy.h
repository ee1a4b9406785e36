// The shared part of the message and event hooks: a script function and its `this` that a
// window calls through a plain callback, with the proxy as the callback's user data.
//
// Lifetime: the script object holds one reference, and so does every window the proxy is
// installed on, until the hook is uninstalled from it or the window goes. A record keeps its
// window as Self::Kept does (a reference, or a handle that reads as NULL once the window has
// gone), never as a bare pointer: a script may end or free a hooked window whenever it likes.
// When the script object goes (its finalizer gives up the script's side only), the proxy takes
// itself off every window that is still there and lets go of its records, so no window is left
// to call it.
#pragma once

#include <kuvo4/kuvo4.h>

#include <utility>
#include <vector>

#include "qjsbind.h"

// Self provides: static bool IsInstalledOn(Wnd*, Self*), static void SetHook(Wnd*, Self*) (null:
// clear), and a movable type Kept made from a Wnd*, whose Get() answers that window, or NULL once
// it has gone (or when it could not be kept at all), and whose Is(w) tells whether it keeps `w`.
template <class Self, class Wnd>
class HookProxy : public qjsbind::ScriptCallbacks<Self> {
 public:
  // The function's `this` is kept as cbHandler (passed as it is).
  qjsbind::Value fn;

  void AddRef() { refs_++; }
  void Release() {
    if (--refs_ == 0) delete static_cast<Self*>(this);
  }

  bool InstallHook(Wnd* w, qjsbind::Value& thisObj, qjsbind::Value& func) {
    if (!w || !thisObj.IsObject() || !func.IsFunction()) return false;
    typename Self::Kept kept(w);
    if (!kept.Get()) return false;  // a window that cannot be found again is not hooked
    this->cbHandler = thisObj;
    fn = func;
    Self::SetHook(w, self());
    // Records of windows that have gone meanwhile go now; the window is recorded once.
    Forget([](const Installed& i) { return !i.kept.Get(); });
    for (const Installed& i : installed_)
      if (i.kept.Is(w)) return true;
    installed_.push_back(Installed{std::move(kept)});
    AddRef();
    return true;
  }

  void UninstallHook(Wnd* w) {
    if (w) {
      Self::SetHook(w, nullptr);
      Forget([w](const Installed& i) { return i.kept.Is(w); });
    }
    if (this->ScriptReachable()) {
      fn = qjsbind::Value();
      this->cbHandler = qjsbind::Value();
    }
  }

  // The finalizer's share.
  void DetachScript() {
    this->GiveUpScript();
    Forget([this](const Installed& i) {
      Wnd* w = i.kept.Get();
      if (w && Self::IsInstalledOn(w, self())) Self::SetHook(w, nullptr);
      return true;
    });
    Release();
  }

 protected:
  // Each script value is registered once: the collector's mark step counts every report as a
  // reference, so a value reported twice would look less referenced than it is.
  explicit HookProxy(JSContext* ctx) : qjsbind::ScriptCallbacks<Self>(ctx, qjsbind::CallbackThis::kHandler, {&fn}) {}
  virtual ~HookProxy() = default;

  // Window `hwnd` is ending: the hook ends with it.
  void WindowGone(HWND hwnd) {
    Forget([this, hwnd](const Installed& i) {
      Wnd* w = i.kept.Get();
      if (!w || w->GetHwnd() != hwnd) return !w;
      if (Self::IsInstalledOn(w, self())) Self::SetHook(w, nullptr);
      return true;
    });
  }

 private:
  struct Installed {
    typename Self::Kept kept;
  };

  Self* self() { return static_cast<Self*>(this); }

  // Drops the records that `gone` selects, with their references (the proxy may go with them).
  // What they keep is let go of only once the list is whole again: letting go of a window may end
  // it, and its last messages come back here.
  template <class Pred>
  void Forget(Pred gone) {
    std::vector<Installed> dropped;
    for (auto it = installed_.begin(); it != installed_.end();) {
      if (gone(*it)) {
        dropped.push_back(std::move(*it));
        it = installed_.erase(it);
      } else {
        ++it;
      }
    }
    if (dropped.empty()) return;
    AddRef();
    refs_ -= static_cast<int>(dropped.size());
    dropped.clear();
    Release();
  }

  int refs_ = 1;  // UI thread only
  std::vector<Installed> installed_;
};
