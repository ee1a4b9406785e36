// The tree view ("treeview"): one row per visible item of a tree adapter (items whose ancestors
// are all expanded, in the adapter's visible order), indented by depth. Attributes: "itemHeight"
// (20) and "indent" (16) of the default locator.
#pragma once
#include "TAdapterView.h"

namespace KUVO {

class STreeView : public TAdapterView<ITreeView, ITvAdapter, ITreeViewItemLocator, ITvDataSetObserver> {
 public:
  STreeView();

  void EnsureVisible(HSTREEITEM hItem) override;
  // Handles that the adapter does not know are refused.
  void SetSel(HSTREEITEM hItem, BOOL bNotify) override;
  HSTREEITEM GetSel() const override { return m_hSel; }

  int SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                   BOOL bLoading) override;

 protected:
  void CollectSlots(std::vector<SItemPanels::Slot>& slots) override;
  void FillPanel(const SItemPanels::Slot& slot, SItemPanel* panel) override;
  void OnItemClicked(ULONG_PTR key) override { SetSel((HSTREEITEM)key, TRUE); }
  AdapterObserver* NewObserver() override;
  void ForgetItems() override;

 private:
  class Observer;
  friend class Observer;

  // Whether the adapter knows the item (a real item has a parent, STVI_ROOT for a top-level one).
  bool IsItem(ITvAdapter* adapter, HSTREEITEM hItem) const;
  int Depth(ITvAdapter* adapter, HSTREEITEM hItem) const;
  void ShowSelState(HSTREEITEM hItem, bool selected);

  HSTREEITEM m_hSel = 0;
  int m_nRows = 0;
  bool m_bRowsDirty = true;  // the visible items changed since they were counted
  bool m_bRefill = false;    // items were removed: the shown panels are filled again
};

}  // namespace KUVO
