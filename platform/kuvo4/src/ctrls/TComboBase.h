// The base of the combo boxes: an edit field (the window's text) over a drop-down list that a
// derived combo keeps (a list box, a list view). Selecting an item puts its text in the field and
// raises EVT_CB_SELCHANGE; a click on the combo drops the list down or closes it up. Attributes:
// "dropDown" (a list-only combo, whose text is always the selected item's) and "curSel".
#pragma once
#include <cctype>
#include <cstring>
#include <cwchar>
#include <string>

#include "TCtrl.h"

namespace KUVO {

template <class I>
class TComboBase : public TCtrl<I> {
 public:
  int GetCurSel() const override { return ListCurSel(); }
  int GetCount() const override { return ItemCount(); }
  BOOL SetCurSel(int iSel) override {
    if (iSel < -1 || iSel >= ItemCount()) return FALSE;
    if (iSel == ListCurSel()) return TRUE;
    this->AddRef();
    ListSetCurSel(iSel);
    this->SetWindowTextA(iSel >= 0 ? ItemText(iSel).c_str() : "");
    EventCBSelChange evt(this);
    evt.nCurSel = iSel;
    this->RaiseEvent(&evt, TRUE);
    this->Release();
    return TRUE;
  }
  BOOL GetItemTextW(int iItem, BOOL, IStringW* str) const override {
    if (!str || iItem < 0 || iItem >= ItemCount()) return FALSE;
    std::wstring text = detail::ToWide(ItemText(iItem).c_str());
    str->Assign2(text.c_str(), (int)text.size());
    return TRUE;
  }
  BOOL GetItemText(int iItem, BOOL, IStringA* str) const override {
    if (!str || iItem < 0 || iItem >= ItemCount()) return FALSE;
    std::string text = ItemText(iItem);
    str->Assign2(text.c_str(), (int)text.size());
    return TRUE;
  }
  int FindStringW(const wchar_t* pszFind, int nAfter, BOOL bPartMatch) override {
    if (!pszFind) return -1;
    return FindString(detail::ToUtf8(pszFind).c_str(), nAfter, bPartMatch);
  }
  // From the item after nAfter round to it; ASCII letters match in either case.
  int FindString(const char* pszFind, int nAfter, BOOL bPartMatch) override {
    int n = ItemCount();
    if (!pszFind || n <= 0) return -1;
    size_t len = strlen(pszFind);
    int start = (nAfter < -1 || nAfter >= n) ? 0 : nAfter + 1;
    for (int k = 0; k < n; k++) {
      int i = (start + k) % n;
      std::string text = ItemText(i);
      if (bPartMatch ? text.size() < len : text.size() != len) continue;
      bool same = true;
      for (size_t c = 0; c < len && same; c++)
        same = tolower((unsigned char)text[c]) == tolower((unsigned char)pszFind[c]);
      if (same) return i;
    }
    return -1;
  }
  void DropDown() override {
    if (m_bDropped) return;
    m_bDropped = true;
    EventCBDropdown evt(this);
    evt.pDropDown = DropDownWindow();
    this->RaiseEvent(&evt, TRUE);
  }
  void CloseUp() override {
    if (!m_bDropped) return;
    this->AddRef();
    EventCBBeforeCloseUp evt(this);
    this->RaiseEvent(&evt, TRUE);
    if (!evt.bCloseBlock) m_bDropped = false;
    this->Release();
  }
  BOOL IsDropdown() const override { return m_bDropdown ? TRUE : FALSE; }
  void SetDropdown(BOOL bDropdown) override {
    m_bDropdown = bDropdown != FALSE;
    if (m_bDropdown) {
      int sel = ListCurSel();
      this->SetWindowTextA(sel >= 0 ? ItemText(sel).c_str() : "");
    }
  }

  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override {
    BOOL ret = TCtrl<I>::SwndProc(uMsg, wParam, lParam, lResult);
    if (uMsg != WM_LBUTTONDOWN || this->IsDestroyed()) return ret;
    if (m_bDropped)
      CloseUp();
    else
      DropDown();
    return TRUE;
  }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override {
    int ret = TCtrl<I>::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
    if (ret && wcscmp(pszAttr, L"dropDown") == 0) SetDropdown(pszValue && wcscmp(pszValue, L"0") != 0);
    return ret;
  }
  void OnInitFinished(IXmlNode* pXmlNode) override {
    TCtrl<I>::OnInitFinished(pXmlNode);
    if (const SAttrValue* sel = this->FindAttr(L"curSel")) SetCurSel((int)wcstol(sel->c_str(), nullptr, 10));
  }

  // Whether the list is down (the framework shows it in a pop-up).
  bool IsDroppedDown() const { return m_bDropped; }

 protected:
  virtual int ItemCount() const = 0;
  virtual std::string ItemText(int iItem) const = 0;
  virtual int ListCurSel() const = 0;
  virtual void ListSetCurSel(int iSel) = 0;
  virtual IWindow* DropDownWindow() = 0;

  bool m_bDropdown = false;
  bool m_bDropped = false;
};

}  // namespace KUVO
