// The base of the text fields (edit and rich edit): the window text with a selection, a length
// limit, a read-only flag and one step of undo. Typed characters (WM_CHAR) and the editing keys
// change the focused field; the EM_ messages read and set the same state. Every change of the
// text raises EVT_RE_NOTIFY with EN_CHANGE; typing refused by the limit raises EN_MAXTEXT.
// Attributes: "readOnly", "maxBuf" (the limit), "multiLines" (Enter and Tab type themselves).
#pragma once
#include <algorithm>
#include <climits>
#include <cwchar>
#include <string>

#include "TCtrl.h"

namespace KUVO {

template <class Base>
class TEditCtrl : public Base {
 public:
  static constexpr int kDefaultLimit = 32767;

  using Base::Base;

  // A new text (not limited, read-only or not): the caret goes to the start, the undo step goes.
  void SetWindowText(const wchar_t* lpszText) override {
    m_editText = lpszText ? lpszText : L"";
    m_selStart = m_selEnd = 0;
    m_undo.valid = false;
    m_typing = false;
    Changed();
  }
  void SetWindowTextA(const char* lpszText) override { SetWindowText(detail::ToWide(lpszText).c_str()); }
  void GetWindowText(IStringW* pBuf, BOOL) override {
    if (pBuf) pBuf->Assign2(m_editText.c_str(), (int)m_editText.size());
  }
  void GetWindowTextA(IStringA* pBuf, BOOL) override {
    if (!pBuf) return;
    std::string text = detail::ToUtf8(m_editText.c_str());
    pBuf->Assign2(text.c_str(), (int)text.size());
  }
  BOOL IsFocusable() const override { return TRUE; }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override {
    int ret = Base::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
    if (!ret) return ret;
    const wchar_t* v = pszValue ? pszValue : L"";
    if (wcscmp(pszAttr, L"readOnly") == 0)
      m_readOnly = wcstol(v, nullptr, 10) != 0;
    else if (wcscmp(pszAttr, L"maxBuf") == 0)
      SetLimit((int)std::min<long>(std::max<long>(wcstol(v, nullptr, 10), INT_MIN), INT_MAX));
    else if (wcscmp(pszAttr, L"multiLines") == 0)
      m_multiLine = wcstol(v, nullptr, 10) != 0;
    return ret;
  }

  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override {
    LRESULT unused = 0;
    if (!lResult) lResult = &unused;
    switch (uMsg) {
      case WM_CHAR:
        *lResult = 0;
        OnChar((unsigned long)wParam);
        return TRUE;
      case WM_KEYDOWN: {
        BOOL cancelled = Base::SwndProc(uMsg, wParam, lParam, lResult);
        if (cancelled || this->IsDestroyed()) return TRUE;
        return OnKeyDown((UINT)wParam) ? TRUE : FALSE;
      }
      case WM_GETTEXTLENGTH:
        *lResult = Length();
        return TRUE;
      case EM_GETSEL:
        // Only the packed result: the parameters are never written through.
        *lResult = m_selEnd <= 0xffff ? (LRESULT)MAKELPARAM(m_selStart, m_selEnd) : -1;
        return TRUE;
      case EM_SETSEL:
        SetSelection((long)(int)wParam, (long)(int)lParam);
        *lResult = 0;
        return TRUE;
      case EM_GETLINECOUNT:
        *lResult = 1 + std::count(m_editText.begin(), m_editText.end(), L'\n');
        return TRUE;
      case EM_LIMITTEXT:
        SetLimit((int)wParam);
        *lResult = 0;
        return TRUE;
      case EM_GETLIMITTEXT:
        *lResult = m_limit;
        return TRUE;
      case EM_CANUNDO:
        *lResult = m_undo.valid ? TRUE : FALSE;
        return TRUE;
      case EM_UNDO:
      case WM_UNDO:
        *lResult = Undo() ? TRUE : FALSE;
        return TRUE;
      case EM_EMPTYUNDOBUFFER:
        m_undo.valid = false;
        *lResult = 0;
        return TRUE;
      case EM_SETREADONLY:
        m_readOnly = wParam != 0;
        *lResult = TRUE;
        return TRUE;
      case WM_CLEAR:
        if (!m_readOnly) Replace(std::wstring(), true, false);
        *lResult = 0;
        return TRUE;
      default:
        return Base::SwndProc(uMsg, wParam, lParam, lResult);
    }
  }

 protected:
  std::wstring m_editText;  // the window text: edited in place, so the field keeps its own

  long Length() const { return (long)m_editText.size(); }

  // Keeps both ends within the text; a start of -1 takes the selection away, an end below 0 is
  // the end of the text.
  void SetSelection(long nStart, long nEnd) {
    long len = Length();
    if (nStart == -1) {
      m_selStart = m_selEnd;
      return;
    }
    if (nEnd < 0 || nEnd > len) nEnd = len;
    nStart = std::min(std::max(nStart, 0L), len);
    m_selStart = std::min(nStart, nEnd);
    m_selEnd = std::max(nStart, nEnd);
    m_typing = false;
  }

  // Replaces the selection; the inserted text is cut so that the text stays within the limit
  // (or not made longer, when it is already beyond it). FALSE when the limit cut something.
  bool Replace(std::wstring text, bool bCanUndo, bool bTyping) {
    long len = Length();
    long room = std::max(0L, (long)m_limit - (len - (m_selEnd - m_selStart)));
    bool cut = (long)text.size() > room;
    if (cut) text.resize((size_t)room);
    if (text.empty() && m_selStart == m_selEnd) return !cut;
    if (!bCanUndo) {
      m_undo.valid = false;
    } else if (!(bTyping && m_typing && m_undo.valid)) {
      // Consecutive typing is one step.
      m_undo = UndoStep{m_editText, m_selStart, m_selEnd, true};
    }
    m_editText.replace((size_t)m_selStart, (size_t)(m_selEnd - m_selStart), text);
    m_selStart = m_selEnd = m_selStart + (long)text.size();
    m_typing = bTyping;
    Changed();
    return !cut;
  }

  // Goes back to the text before the last change; undoing again redoes it.
  bool Undo() {
    if (!m_undo.valid) return false;
    UndoStep now{m_editText, m_selStart, m_selEnd, true};
    m_editText = m_undo.text;
    m_selStart = std::min(m_undo.selStart, Length());
    m_selEnd = std::min(m_undo.selEnd, Length());
    m_undo = now;
    m_typing = false;
    Changed();
    return true;
  }

  void SetLimit(int nLength) { m_limit = nLength > 0 ? nLength : kDefaultLimit; }

  void Notify(UINT code) {
    EventRENotify evt(this);
    evt.iNotify = code;
    this->RaiseEvent(&evt, TRUE);
  }

  long m_selStart = 0;
  long m_selEnd = 0;  // the caret
  int m_limit = kDefaultLimit;
  bool m_readOnly = false;
  bool m_multiLine = false;

 private:
  struct UndoStep {
    std::wstring text;
    long selStart = 0;
    long selEnd = 0;
    bool valid = false;
  };

  void Changed() {
    this->AddRef();  // a handler may destroy the field
    Notify(EN_CHANGE);
    this->Release();
  }

  void OnChar(unsigned long ch) {
    if (ch == 0x01) {  // Ctrl+A
      SetSelection(0, -1);
      return;
    }
    if (m_readOnly) return;
    if (ch == 0x1a) {  // Ctrl+Z
      Undo();
      return;
    }
    this->AddRef();
    if (ch == L'\b') {
      if (m_selStart == m_selEnd && m_selStart > 0) m_selStart--;
      Replace(std::wstring(), true, false);
    } else if (IsTypable(ch)) {
      std::wstring text(1, ch == L'\r' ? L'\n' : (wchar_t)ch);
      if (!Replace(text, true, true) && !this->IsDestroyed()) Notify(EN_MAXTEXT);
    }
    this->Release();
  }

  bool IsTypable(unsigned long ch) const {
    if (ch == L'\r' || ch == L'\t') return m_multiLine;
    if (ch < 0x20 || ch == 0x7f) return false;
    return ch <= 0x10ffff && !(ch >= 0xd800 && ch <= 0xdfff);
  }

  // The editing keys; FALSE for the others.
  bool OnKeyDown(UINT vk) {
    long len = Length();
    const std::wstring& text = m_editText;
    switch (vk) {
      case VK_LEFT:
        m_selStart = m_selEnd = m_selStart != m_selEnd ? m_selStart : std::max(0L, m_selEnd - 1);
        break;
      case VK_RIGHT:
        m_selStart = m_selEnd = m_selStart != m_selEnd ? m_selEnd : std::min(len, m_selEnd + 1);
        break;
      case VK_HOME: {
        size_t nl = m_selEnd > 0 ? text.rfind(L'\n', (size_t)m_selEnd - 1) : std::wstring::npos;
        m_selStart = m_selEnd = nl == std::wstring::npos ? 0 : (long)nl + 1;
        break;
      }
      case VK_END: {
        size_t nl = text.find(L'\n', (size_t)m_selEnd);
        m_selStart = m_selEnd = nl == std::wstring::npos ? len : (long)nl;
        break;
      }
      case VK_DELETE:
        if (m_readOnly) break;
        if (m_selStart == m_selEnd && m_selEnd < len) m_selEnd++;
        Replace(std::wstring(), true, false);
        return true;
      default:
        return false;
    }
    m_typing = false;
    return true;
  }

  UndoStep m_undo;
  bool m_typing = false;  // the last change was typed: more typing joins its undo step
};

}  // namespace KUVO
