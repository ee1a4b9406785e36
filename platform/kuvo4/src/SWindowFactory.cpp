// The window classes that layouts name: a tag is the class name of the window it makes.
#include <cwchar>

#include "SButton.h"
#include "ctrls/SCtrlFactory.h"

namespace KUVO {

namespace {

struct WindowClass {
  const wchar_t* name;
  SWindow* (*create)();
};

const WindowClass kClasses[] = {
    {L"button", [] { return static_cast<SWindow*>(new SButton()); }},
    {L"check", [] { return static_cast<SWindow*>(new SCheckBox()); }},
    {L"radio", [] { return static_cast<SWindow*>(new SRadioBox()); }},
};

}  // namespace

SWindow* SWindow::CreateByClass(const wchar_t* pszClassName) {
  if (pszClassName)
    for (const WindowClass& c : kClasses)
      if (wcscmp(c.name, pszClassName) == 0) return c.create();
  if (SWindow* control = CreateControlByClass(pszClassName)) return control;
  // An unknown tag is a plain window that keeps its class name.
  return new SWindow(pszClassName && *pszClassName ? pszClassName : L"window");
}

}  // namespace KUVO
