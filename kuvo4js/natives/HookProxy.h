// The shared part of the message and event hooks: a script function and its `this` that a
// window calls through a plain callback, with the proxy as the callback's user data.
//
// Lifetime: the script object holds one reference, and so does every window the proxy is
// installed on, until the hook is uninstalled from it or the window goes. When the script object
// goes (its finalizer gives up the script's side only), the proxy takes itself off the windows
// that still exist; one still set on a window that it cannot look at any more (not made yet, or
// destroyed) stays alive, empty, until the process ends, so no window ever calls a freed proxy.
#pragma once

#include <kuvo4/kuvo4.h>

#include <vector>

#include "qjsbind.h"

namespace hookproxy {
// Keeps an emptied proxy until the process ends; `free` deletes it then.
void KeepUntilExit(void* proxy, void (*free)(void*));
}  // namespace hookproxy

// Self provides: static bool IsInstalledOn(Wnd*, Self*) and static void SetHook(Wnd*, Self*)
// (null: clear).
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
    this->cbHandler = thisObj;
    fn = func;
    Self::SetHook(w, self());
    for (const Installed& i : installed_)
      if (i.w == w) return true;
    installed_.push_back(Installed{w, w->GetHwnd()});
    AddRef();
    return true;
  }

  void UninstallHook(Wnd* w) {
    if (w) {
      Self::SetHook(w, nullptr);
      Forget([w](const Installed& i) { return i.w == w; });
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
      if (!i.hwnd || !::IsWindow(i.hwnd)) return false;
      if (Self::IsInstalledOn(i.w, self())) Self::SetHook(i.w, nullptr);
      return true;
    });
    if (!installed_.empty()) {
      AddRef();
      hookproxy::KeepUntilExit(self(), [](void* p) { static_cast<HookProxy*>(static_cast<Self*>(p))->ForgetAll(); });
    }
    Release();
  }

 protected:
  // Each script value is registered once: the collector's mark step counts every report as a
  // reference, so a value reported twice would look less referenced than it is.
  explicit HookProxy(JSContext* ctx)
      : qjsbind::ScriptCallbacks<Self>(ctx, qjsbind::CallbackThis::kHandler, {&fn}) {}
  virtual ~HookProxy() = default;

  // A record made before its window existed takes the first window handle the proxy sees.
  void Adopt(HWND hwnd) {
    for (const Installed& i : installed_)
      if (i.hwnd == hwnd) return;
    for (Installed& i : installed_)
      if (!i.hwnd) {
        i.hwnd = hwnd;
        return;
      }
  }
  // Window `hwnd` is going: the hook ends with it.
  void WindowGone(HWND hwnd) {
    Forget([this, hwnd](const Installed& i) {
      if (i.hwnd != hwnd) return false;
      if (Self::IsInstalledOn(i.w, self())) Self::SetHook(i.w, nullptr);
      return true;
    });
  }

 private:
  struct Installed {
    Wnd* w;  // looked at only while its window exists
    HWND hwnd;
  };

  Self* self() { return static_cast<Self*>(this); }

  // Drops the records that `gone` selects, with their references (the proxy may go with them).
  template <class Pred>
  void Forget(Pred gone) {
    int drop = 0;
    for (auto it = installed_.begin(); it != installed_.end();) {
      if (gone(*it)) {
        it = installed_.erase(it);
        drop++;
      } else {
        ++it;
      }
    }
    if (drop == 0) return;
    AddRef();
    refs_ -= drop;
    Release();
  }
  void ForgetAll() {
    int drop = static_cast<int>(installed_.size()) + 1;  // and the keeping reference
    installed_.clear();
    AddRef();
    refs_ -= drop;
    Release();
  }

  int refs_ = 1;  // UI thread only
  std::vector<Installed> installed_;
};
