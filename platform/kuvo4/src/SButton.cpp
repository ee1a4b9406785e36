// Push buttons.
#include "SButton.h"

namespace KUVO {

// Focusable unless the "focusable" attribute is exactly "0"; a button without the attribute is
// focusable.
BOOL SButton::IsFocusable() const {
  const SAttrValue* v = FindAttr(L"focusable");
  return v ? (*v != L"0") : TRUE;
}

BOOL SButton::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  // The base handles the message first; its result decides the key case below.
  BOOL ret = SWindow::SwndProc(uMsg, wParam, lParam, lResult);
  switch (uMsg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The capture sends the release here even when it happens outside the button.
      SetCapture();
      ModifyState(WndState_PushDown, 0, TRUE);
      return TRUE;
    case WM_LBUTTONUP: {
      // A release without a press that began here is passed on untouched.
      if (!(GetState() & WndState_PushDown)) return ret;
      ModifyState(0, WndState_PushDown, TRUE);
      ReleaseCapture();
      POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Clicks only when released over the button while it is enabled and alive.
      if (IsContainPoint(pt, FALSE) && !IsDisabled(TRUE) && !IsDestroyed()) OnClick();
      return TRUE;
    }
    case WM_KEYDOWN:
      if (ret) return ret;  // the key was cancelled by a handler of EVT_KEYDOWN
      if (wParam == VK_SPACE || wParam == VK_RETURN) {
        OnClick();
        return TRUE;
      }
      return FALSE;
    default:
      return ret;
  }
}

// Raises EVT_CMD; check and radio buttons override this.
void SButton::OnClick() { FireCommand(); }

}  // namespace KUVO
