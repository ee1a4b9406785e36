// Push buttons, check boxes and radio buttons of a layout ("button", "check", "radio").
#pragma once
#include "kuvo4/SWindow.h"

namespace KUVO {

// A push button: pressed by the left button (it takes the capture), clicked when the button is
// released over it, or by Space or Enter while it has the focus. A click raises EVT_CMD.
class SButton : public SWindow {
 public:
  SButton() : SWindow(LiteralClass{L"button"}) {}
  explicit SButton(const wchar_t* pszClassName) : SWindow(pszClassName) {}
  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;
  BOOL IsFocusable() const override;

 protected:
  explicit SButton(LiteralClass cls) : SWindow(cls) {}
  // What a click does (derived buttons change their check state first).
  virtual void OnClick();
};

// Toggles its check state on a click, then raises EVT_CMD.
class SCheckBox : public SButton {
 public:
  SCheckBox() : SButton(LiteralClass{L"check"}) {}

 protected:
  void OnClick() override;
};

// Checks itself on a click (which unchecks the radio buttons of its parent), then raises EVT_CMD.
// A parent of class "radiogroup" raises EVT_RADIOGROUP_CHECK_CHANGED for the newly checked one.
class SRadioBox : public SButton {
 public:
  SRadioBox() : SButton(LiteralClass{L"radio"}) {}
  void SetCheck(BOOL bCheck) override;
  BOOL IsSiblingsAutoGroupped() const override { return TRUE; }

 protected:
  void OnClick() override;
};

}  // namespace KUVO
