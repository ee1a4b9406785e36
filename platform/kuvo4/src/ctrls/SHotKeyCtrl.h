// The hot-key field ("hotkey"): one virtual key with its HOTKEYF_* modifiers. Typed into while
// focused: the Shift, Control and Alt keys are held between their key-down and key-up, any other
// key sets the hot key with the held modifiers (after the rule) and raises EVT_HOT_KEY_SET;
// Backspace alone clears it. SetHotKey raises nothing.
#pragma once
#include "TCtrl.h"

namespace KUVO {

class SHotKeyCtrl : public TCtrl<IHotKeyCtrl> {
 public:
  void SetRule(WORD wInvComb, WORD wModifiers) override;
  void SetHotKey(WORD wKey, WORD wModifiers) override;
  void GetHotKey(WORD* wKey, WORD* wModifers) const override;

  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;
  BOOL IsFocusable() const override { return TRUE; }

 private:
  // The modifiers after the rule: a forbidden combination gets the rule's modifiers.
  WORD ApplyRule(WORD wModifiers) const;
  void TypeKey(WORD vk);

  WORD m_wKey = 0;
  WORD m_wModifiers = 0;
  WORD m_wInvComb = 0;
  WORD m_wRuleModifiers = 0;
  WORD m_wHeld = 0;  // modifiers whose key is down
};

}  // namespace KUVO
