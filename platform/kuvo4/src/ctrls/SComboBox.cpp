// The combo box.
#include "SComboBox.h"

#include "LayoutItems.h"

namespace KUVO {

// The list box is created here with one reference, which the destructor gives back after
// destroying it.
SComboBox::SComboBox() : m_pList(new SListBox()) {}

SComboBox::~SComboBox() {
  m_pList->Destroy();
  m_pList->Release();
}

// The list box is not in the host's tree, so it is destroyed here along with the combo.
BOOL SComboBox::Destroy() {
  m_pList->Destroy();
  return TComboBase::Destroy();
}

std::string SComboBox::ItemText(int iItem) const {
  SStringA text;
  m_pList->GetIText(iItem, FALSE, &text);
  return std::string(text.c_str(), text.GetLength());
}

int SComboBox::InsertItemW(int iPos, const wchar_t* pszText, int iIcon, long lParam) {
  return InsertItem(iPos, pszText ? detail::ToUtf8(pszText).c_str() : nullptr, iIcon, lParam);
}

int SComboBox::InsertItem(int iPos, const char* pszText, int iIcon, long lParam) {
  return m_pList->InsertString(iPos, pszText, iIcon, lParam);
}

// Whether the item is the selection is read before the deletion changes the list, and a negative
// index never counts as selected; the shown text is emptied only when the selected item goes.
BOOL SComboBox::DeleteString(int iItem) {
  bool selected = iItem >= 0 && iItem == m_pList->GetCurSel();
  if (!m_pList->DeleteString(iItem)) return FALSE;
  if (selected) SetWindowTextA("");
  return TRUE;
}

void SComboBox::ResetContent() {
  m_pList->DeleteAll();
  SetWindowTextA("");
}

// Each listed item is inserted with position -1 before the base finishes its initialisation, and
// the children of class "items" are destroyed afterwards.
void SComboBox::OnInitFinished(IXmlNode* pXmlNode) {
  ReadLayoutItems(pXmlNode,
                  [this](const std::string& text, int icon, long data) { InsertItem(-1, text.c_str(), icon, data); });
  TComboBase::OnInitFinished(pXmlNode);
  DestroyChildrenOfClass(L"items");
}

}  // namespace KUVO
