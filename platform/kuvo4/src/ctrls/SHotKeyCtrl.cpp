// The hot-key field.
#include "SHotKeyCtrl.h"

namespace KUVO {

namespace {

// The modifier a key stands for, 0 for other keys.
WORD ModifierOfKey(WPARAM vk) {
  switch (vk) {
    case VK_SHIFT:
      return HOTKEYF_SHIFT;
    case VK_CONTROL:
      return HOTKEYF_CONTROL;
    case VK_MENU:
      return HOTKEYF_ALT;
    default:
      return 0;
  }
}

// The HKCOMB_* flag of a set of modifiers (HOTKEYF_EXT aside).
WORD CombinationOf(WORD wModifiers) {
  // The index is the Shift, Control and Alt bits (1, 2 and 4), and masking keeps it within the 8
  // entries. For example, Control with Alt gives 6, which is HKCOMB_CA.
  static const WORD kComb[8] = {HKCOMB_NONE, HKCOMB_S, HKCOMB_C, HKCOMB_SC, HKCOMB_A, HKCOMB_SA, HKCOMB_CA, HKCOMB_SCA};
  return kComb[wModifiers & (HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT)];
}

}  // namespace

void SHotKeyCtrl::SetRule(WORD wInvComb, WORD wModifiers) {
  m_wInvComb = wInvComb;
  m_wRuleModifiers = wModifiers;
}

void SHotKeyCtrl::SetHotKey(WORD wKey, WORD wModifiers) {
  m_wKey = wKey;
  m_wModifiers = wModifiers;
}

void SHotKeyCtrl::GetHotKey(WORD* wKey, WORD* wModifers) const {
  if (wKey) *wKey = m_wKey;
  if (wModifers) *wModifers = m_wModifiers;
}

WORD SHotKeyCtrl::ApplyRule(WORD wModifiers) const {
  // For example, with HKCOMB_NONE forbidden and the rule's modifiers set to HOTKEYF_CONTROL, a
  // bare key is stored as Control plus that key.
  return (m_wInvComb & CombinationOf(wModifiers)) ? m_wRuleModifiers : wModifiers;
}

void SHotKeyCtrl::TypeKey(WORD vk) {
  // Backspace with a modifier held is stored as the key itself. The event is raised even when the
  // value is unchanged.
  if (vk == VK_BACK && m_wHeld == 0) {
    m_wKey = m_wModifiers = 0;
  } else {
    m_wKey = vk;
    m_wModifiers = ApplyRule(m_wHeld);
  }
  EventSetHotKey evt(this);
  evt.vKey = m_wKey;
  evt.wModifiers = m_wModifiers;
  RaiseEvent(&evt, TRUE);
}

BOOL SHotKeyCtrl::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  switch (uMsg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // System key-downs, which are typed with Alt, go to the base as WM_KEYDOWN. EVT_KEYDOWN
      // handlers therefore see them and can cancel them, and a cancelled key is still consumed.
      BOOL cancelled = TCtrl::SwndProc(WM_KEYDOWN, wParam, lParam, lResult);
      if (cancelled || IsDestroyed()) return TRUE;
      if (WORD mod = ModifierOfKey(wParam))
        m_wHeld |= mod;
      else
        TypeKey((WORD)wParam);
      return TRUE;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Only the released modifier leaves the held set; the release of any other key leaves the
      // set unchanged.
      m_wHeld &= ~ModifierOfKey(wParam);
      return TRUE;
    case WM_CHAR:
    case WM_SYSCHAR:
      return TRUE;  // the key-down set it
    default:
      return TCtrl::SwndProc(uMsg, wParam, lParam, lResult);
  }
}

}  // namespace KUVO
