// The controls that layouts create by window class name.
#pragma once
#include "kuvo4/SWindow.h"

namespace KUVO {

// A window class that layouts name: its tag, and how to make a window of it (one reference for
// the caller).
struct WindowClassRow {
  typedef SWindow* (*Maker)();
  const wchar_t* name;
  Maker create;
};

// The controls' classes; *count gets their number.
const WindowClassRow* ControlClasses(size_t* count);

}  // namespace KUVO
