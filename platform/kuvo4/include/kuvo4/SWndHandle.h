// A window kept by its handle: what keeps a window it does not own (an owner, a target, the view
// an observer reports to) keeps this, and finds the window again each time it needs it.
#pragma once
#include "IWindow.h"
#include "SWindowTree.h"

namespace KUVO {

// Reads as NULL once the window has been destroyed or has ended, whoever ended it, and on any
// thread but the window's own (a window belongs to the thread that made it). Holds no reference,
// so a window and what it keeps may point at each other. Handles are counted up across the
// process and passed over while in use, so a handle that has gone names no other window until the
// count wraps (2^32 windows later).
class SWndHandle {
 public:
  SWndHandle() = default;
  explicit SWndHandle(const IWindow* wnd) : m_swnd(wnd ? wnd->GetSwnd() : 0) {}
  SWndHandle& operator=(const IWindow* wnd) {
    m_swnd = wnd ? wnd->GetSwnd() : 0;
    return *this;
  }

  IWindow* Get() const { return m_swnd ? SWindowTree::ForThread().GetWindow(m_swnd) : nullptr; }
  // The window as one of the framework's classes (SWindow, a control class), NULL when it has gone
  // or is another kind.
  template <class T>
  T* As() const {
    return dynamic_cast<T*>(Get());
  }
  SWND swnd() const { return m_swnd; }
  // Whether a window was kept (it may have gone since).
  bool IsSet() const { return m_swnd != 0; }
  void Reset() { m_swnd = 0; }

 private:
  SWND m_swnd = 0;
};

}  // namespace KUVO
