// The combo view ("comboview"): a combo over a list view of its own (apart from the host's tree,
// as the framework shows it in a pop-up). Its items are the list view's adapter's: their count,
// and their texts from getItemDesc.
#pragma once
#include "SListView.h"
#include "TComboBase.h"

namespace KUVO {

class SComboView : public TComboBase<IComboView> {
 public:
  SComboView();
  ~SComboView() override;

  IListView* GetListView() override { return m_pListView; }
  BOOL Destroy() override;

 protected:
  int ItemCount() const override;
  std::string ItemText(int iItem) const override;
  int ListCurSel() const override { return m_pListView->GetSel(); }
  void ListSetCurSel(int iSel) override { m_pListView->SetSel(iSel, FALSE); }
  IWindow* DropDownWindow() override { return m_pListView; }

 private:
  SListView* m_pListView;  // one reference
};

}  // namespace KUVO
