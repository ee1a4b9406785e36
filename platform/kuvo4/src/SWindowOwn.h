// Whether a window's class keeps one of SWindow's own virtual methods (no class of it overrides
// it), so that a hot path may run SWindow's work without the vtable or skip work it knows is
// empty. GCC gives the function a bound member-function pointer would call; a window whose class
// overrides the method takes the general path.
#pragma once
#include "kuvo4/SWindow.h"

namespace KUVO {
namespace internal {

template <class Method>
struct OwnMethod;
template <class R, class... A>
struct OwnMethod<R (SWindow::*)(A...)> {
  typedef R (*Fn)(SWindow*, A...);
  typedef SWindow Window;
};
template <class R, class... A>
struct OwnMethod<R (SWindow::*)(A...) const> {
  typedef R (*Fn)(const SWindow*, A...);
  typedef const SWindow Window;
};

template <auto kMethod>
inline bool KeepsOwn(typename OwnMethod<decltype(kMethod)>::Window* wnd) {
  typedef typename OwnMethod<decltype(kMethod)>::Fn Fn;
  // Either conversion is GCC's: the function the vtable holds, and the method's own address.
  return (Fn)(wnd->*kMethod) == (Fn)kMethod;
}

}  // namespace internal
}  // namespace KUVO
