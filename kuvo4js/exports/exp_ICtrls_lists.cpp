// Methods of the combo boxes and the list box: IComboBase, IComboBox, IComboView and IListBox.
// The two combo classes define their methods in an order of their own (not the interfaces').
#include "ctrlrows.h"
#include "qjsaddrkinds.h"

using namespace KUVO;
using qjsbind::ClassedPtr;

namespace {

// The text goes into a framework 8-bit string (an SStringA object).
BOOL IComboBase_GetItemText(IComboBase* combo, int iItem, BOOL bRawText, const ClassedPtr<IStringA>& str) {
  // Writes the item's text, raw or not as bRawText says, into the caller's SStringA object and
  // returns the control's BOOL answer. Script reads the text from that string object afterwards.
  return combo->GetItemText(iItem, bRawText, str.get());
}
// The list box's counterpart. It stays under the interface's own name, GetIText, rather than
// GetItemText.
BOOL IListBox_GetIText(IListBox* list, int nIndex, BOOL bRawText, const ClassedPtr<IStringA>& str) {
  return list->GetIText(nIndex, bRawText, str.get());
}

}  // namespace

// Only GetItemText needs a wrapper, to unwrap the script string object. The other rows bind the
// interface methods directly, so their arguments and results convert as the interface declares
// them.
void CtrlRows_IComboBase(qjsbind::JsClass<IComboBase>& k) {
  k.AddFunc("SetCurSel", &IComboBase::SetCurSel)
      .AddFunc("GetCount", &IComboBase::GetCount)
      .AddFunc("GetCurSel", &IComboBase::GetCurSel)
      .AddFunc("FindString", &IComboBase::FindString)
      .AddFunc("DropDown", &IComboBase::DropDown)
      .AddFunc("CloseUp", &IComboBase::CloseUp)
      .AddFunc("IsDropdown", &IComboBase::IsDropdown)
      .AddFunc("SetDropdown", &IComboBase::SetDropdown)
      .AddFunc("GetItemText", &IComboBase_GetItemText);
}

// All six rows bind the interface methods directly. None of them takes a script string object, so
// no wrapper is needed here.
void CtrlRows_IComboBox(qjsbind::JsClass<IComboBox>& k) {
  k.AddFunc("InsertItem", &IComboBox::InsertItem)
      .AddFunc("DeleteString", &IComboBox::DeleteString)
      .AddFunc("ResetContent", &IComboBox::ResetContent)
      .AddFunc("GetListBox", &IComboBox::GetListBox)
      .AddFunc("GetItemData", &IComboBox::GetItemData)
      .AddFunc("SetItemData", &IComboBox::SetItemData);
}

void CtrlRows_IComboView(qjsbind::JsClass<IComboView>& k) { k.AddFunc("GetListView", &IComboView::GetListView); }

// Of the eighteen rows, seventeen bind IListBox's methods directly. GetIText goes through the
// wrapper above, so script passes an SStringA object to be filled.
void CtrlRows_IListBox(qjsbind::JsClass<IListBox>& k) {
  k.AddFunc("GetCount", &IListBox::GetCount)
      .AddFunc("GetCurSel", &IListBox::GetCurSel)
      .AddFunc("SetCurSel", &IListBox::SetCurSel)
      .AddFunc("GetTopIndex", &IListBox::GetTopIndex)
      .AddFunc("SetTopIndex", &IListBox::SetTopIndex)
      .AddFunc("GetItemHeight", &IListBox::GetItemHeight)
      .AddFunc("SetItemHeight", &IListBox::SetItemHeight)
      .AddFunc("GetItemData", &IListBox::GetItemData)
      .AddFunc("SetItemData", &IListBox::SetItemData)
      .AddFunc("GetIText", &IListBox_GetIText)
      .AddFunc("DeleteAll", &IListBox::DeleteAll)
      .AddFunc("DeleteString", &IListBox::DeleteString)
      .AddFunc("AddString", &IListBox::AddString)
      .AddFunc("InsertString", &IListBox::InsertString)
      .AddFunc("EnsureVisible", &IListBox::EnsureVisible)
      .AddFunc("FindString", &IListBox::FindString)
      .AddFunc("SetItemImage", &IListBox::SetItemImage)
      .AddFunc("GetItemImage", &IListBox::GetItemImage);
}
