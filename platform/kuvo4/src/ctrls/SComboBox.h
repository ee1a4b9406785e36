// The combo box ("combobox"): a combo over a list box of its own, which lives apart from the
// host's tree (the framework shows it in a pop-up). The layout may list the items as the list
// box's do: <items><item text="..." icon="1" data="7"/></items>.
#pragma once
#include "SListBox.h"
#include "TComboBase.h"

namespace KUVO {

class SComboBox : public TComboBase<IComboBox> {
 public:
  SComboBox();
  ~SComboBox() override;

  long GetItemData(UINT iItem) const override { return m_pList->GetItemData(Index(iItem)); }
  BOOL SetItemData(UINT iItem, long lParam) override { return m_pList->SetItemData(Index(iItem), lParam); }
  int InsertItemW(int iPos, const wchar_t* pszText, int iIcon, long lParam) override;
  int InsertItem(int iPos, const char* pszText, int iIcon, long lParam) override;
  BOOL DeleteString(int iItem) override;
  void ResetContent() override;
  IListBox* GetListBox() override { return m_pList; }

  BOOL Destroy() override;
  void OnInitFinished(IXmlNode* pXmlNode) override;

 protected:
  int ItemCount() const override { return m_pList->GetCount(); }
  std::string ItemText(int iItem) const override;
  int ListCurSel() const override { return m_pList->GetCurSel(); }
  void ListSetCurSel(int iSel) override { m_pList->SetCurSel(iSel, FALSE); }
  IWindow* DropDownWindow() override { return m_pList; }

 private:
  // An unsigned index beyond int is no item.
  static int Index(UINT iItem) { return iItem > 0x7FFFFFFFu ? -1 : (int)iItem; }

  SListBox* m_pList;  // one reference
};

}  // namespace KUVO
