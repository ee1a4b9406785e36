// The tree view.
#include "STreeView.h"

#include <algorithm>
#include <cwchar>

namespace KUVO {

// Tells the view what its adapter says of its items. It keeps the view by its window handle, so an
// adapter that keeps it after the view went (or let it go: Detach) reaches nothing.
class STreeView::Observer : public AdapterObserver {
 public:
  explicit Observer(STreeView* view) : m_view(view) {}
  void onBranchChanged(HSTREEITEM) override { Changed(false); }
  // An invalidated branch forces the panels to be filled again. Other changes only relayout with
  // the panels kept, unless a removal asked for a refill.
  void onBranchInvalidated(HSTREEITEM, BOOL, BOOL) override { Changed(true); }
  void onBranchExpandedChanged(HSTREEITEM, BOOL, BOOL) override { Changed(false); }
  void onItemBeforeRemove(HSTREEITEM hItem) override {
    STreeView* view = View();
    if (!view) return;
    // The selection goes with the item (or its subtree); the rows are counted once it is gone.
    ITvAdapter* adapter = view->m_adapter;
    HSTREEITEM sel = view->m_hSel;
    // The selection is cleared without selection events when the removed item is selected or the
    // adapter reports the selection as its descendant.
    if (sel && adapter && (sel == hItem || adapter->IsDecendentItem(hItem, sel))) view->m_hSel = 0;
    view->m_bRowsDirty = true;
    // A handle may come back for a new item once this one is gone: the shown panels are filled
    // again at the next change rather than kept by their handles.
    view->m_bRefill = true;
  }
  void Detach() override { m_view.Reset(); }

 private:
  STreeView* View() const { return m_view.As<STreeView>(); }
  void Changed(bool refill) {
    STreeView* view = View();
    if (!view) return;
    view->m_bRowsDirty = true;
    // A pending refill from a removal is used up here, so it applies to exactly one relayout.
    refill = refill || view->m_bRefill;
    view->m_bRefill = false;
    view->Relayout(refill);
  }
  SWndHandle m_view;
};

STreeView::STreeView() : TAdapterView(new STreeViewItemLocator(20, 16)) {}

STreeView::AdapterObserver* STreeView::NewObserver() { return new Observer(this); }

void STreeView::ForgetItems() {
  // Resets the view to an empty count marked dirty, so the next CollectSlots recounts the rows
  // from the adapter.
  m_hSel = 0;
  m_nRows = 0;
  m_bRowsDirty = true;
  m_bRefill = false;
}

bool STreeView::IsItem(ITvAdapter* adapter, HSTREEITEM hItem) const {
  // A handle the adapter doesn't know has parent 0 and so fails; 0 and STVI_ROOT are never items.
  return hItem && hItem != STVI_ROOT && adapter->GetParentItem(hItem) != 0;
}

int STreeView::Depth(ITvAdapter* adapter, HSTREEITEM hItem) const {
  int depth = 0;
  // The 4096 limit bounds the walk when an adapter's parent chain never reaches the root.
  for (HSTREEITEM p = adapter->GetParentItem(hItem); p && p != STVI_ROOT && depth < 4096; p = adapter->GetParentItem(p))
    depth++;
  return depth;
}

void STreeView::CollectSlots(std::vector<SItemPanels::Slot>& slots) {
  ITvAdapter* adapter = m_adapter;
  ITreeViewItemLocator* loc = m_locator;
  if (!adapter || !loc) {
    m_nRows = 0;
    SetContentExtent(TRUE, 0, 0);
    return;
  }
  // These references keep the adapter and locator alive while their calls run.
  adapter->AddRef();
  loc->AddRef();
  int height = loc->GetItemHeight();
  if (m_bRowsDirty) {
    m_bRowsDirty = false;
    int rows = 0;
    // Counting walks every visible item, so it runs only when marked dirty. The cap of 1<<30
    // bounds both the loop and the row count, and the extent below is capped the same way.
    for (HSTREEITEM h = adapter->GetFirstVisibleItem(); h && rows < (1 << 30); h = adapter->GetNextVisibleItem(h))
      rows++;
    m_nRows = rows;
  }
  int page = ClientHeight();
  int width = ClientWidth();
  SetContentExtent(TRUE, std::min(Product(m_nRows, height), 1 << 30), page);
  int pos = GetScrollPos(TRUE);
  int types = std::max(1, adapter->getViewTypeCount());
  bool matchParent = adapter->isViewWidthMatchParent() != FALSE;
  int row = 0;
  // Example: with height 20, scroll 50 and page 100, row 2 (40..60) is the first kept and row 7
  // (140..160) the last. Row 8 starts 110 below the scroll position, so the loop stops there.
  for (HSTREEITEM h = adapter->GetFirstVisibleItem(); h && page > 0; h = adapter->GetNextVisibleItem(h), row++) {
    int top = Product(row, height), bottom = Sum(top, height);
    if (bottom <= pos) continue;
    if (Diff(top, pos) >= page) break;
    // Full-width views ignore depth. Otherwise the panel starts depth times the indent from the
    // left, and its right edge never falls left of that start.
    int indent = matchParent ? 0 : Product(Depth(adapter, h), loc->GetIndent());
    RECT rc = {indent, top, std::max(indent, width), bottom};
    int type = adapter->getViewType(h);
    // Out-of-range view types fall back to type 0.
    if (type < 0 || type >= types) type = 0;
    slots.push_back(SItemPanels::Slot{h, type, ContentToHost(rc)});
  }
  loc->Release();
  adapter->Release();
}

void STreeView::FillPanel(const SItemPanels::Slot& slot, SItemPanel* panel) {
  ITvAdapter* adapter = m_adapter;
  if (!adapter) return;
  // The selection state is applied before getView, so the adapter fills a panel that is already
  // marked.
  ShowSelected(panel, slot.key == m_hSel);
  adapter->AddRef();
  adapter->getView(slot.key, panel, Template());
  adapter->Release();
}

void STreeView::ShowSelState(HSTREEITEM hItem, bool selected) {
  if (hItem) TAdapterView::ShowSelState(hItem, selected);
}

void STreeView::SetSel(HSTREEITEM hItem, BOOL bNotify) {
  if (hItem == m_hSel) return;
  if (hItem && (!m_adapter || !IsItem(m_adapter, hItem))) return;
  AddRef();
  if (bNotify) {
    EventTVSelChanging evt(this);
    evt.hOldSel = m_hSel;
    evt.hNewSel = hItem;
    RaiseEvent(&evt, TRUE);
    // A handler may have cancelled, or changed the items or the selection.
    if (evt.bCancel || IsDestroyed() || hItem == m_hSel || (hItem && (!m_adapter || !IsItem(m_adapter, hItem)))) {
      Release();
      return;
    }
  }
  HSTREEITEM old = m_hSel;
  m_hSel = hItem;
  // Both the old and the new panel are restyled; ShowSelState skips handle 0, as when nothing was
  // or will be selected.
  ShowSelState(old, false);
  ShowSelState(hItem, true);
  if (bNotify && !IsDestroyed()) {
    EventTVSelChanged evt(this);
    evt.hOldSel = old;
    evt.hNewSel = hItem;
    RaiseEvent(&evt, TRUE);
  }
  Release();
}

void STreeView::EnsureVisible(HSTREEITEM hItem) {
  ITvAdapter* adapter = m_adapter;
  if (!adapter || !m_locator || !IsItem(adapter, hItem)) return;
  adapter->AddRef();
  std::vector<HSTREEITEM> parents;
  for (HSTREEITEM p = adapter->GetParentItem(hItem); p && p != STVI_ROOT && parents.size() < 4096;
       p = adapter->GetParentItem(p))
    parents.push_back(p);
  // Ancestors expand from the top down, and only those not already expanded are asked to expand.
  for (auto it = parents.rbegin(); it != parents.rend(); ++it)
    if (!adapter->IsItemExpanded(*it)) adapter->ExpandItem(*it, TVC_EXPAND);
  int row = 0;
  HSTREEITEM h = adapter->GetFirstVisibleItem();
  // The row is found by walking the adapter's visible order; h ends as null when the item has no
  // row.
  while (h && h != hItem) {
    h = adapter->GetNextVisibleItem(h);
    row++;
  }
  adapter->Release();
  if (!h || !m_locator) return;
  // Rows are recounted and laid out before scrolling, so the extent covers the item's row.
  m_bRowsDirty = true;
  Relayout();
  int height = m_locator->GetItemHeight();
  int top = Product(row, height), bottom = Sum(top, height), pos = GetScrollPos(TRUE), page = ClientHeight();
  // Scrolls the least amount: up to the row's top if it starts above the view, or until its bottom
  // meets the view's bottom if it ends below.
  if (top < pos)
    ScrollTo(TRUE, top, SB_THUMBPOSITION);
  else if (bottom > Sum(pos, page))
    ScrollTo(TRUE, Diff(bottom, page), SB_THUMBPOSITION);
}

int STreeView::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                            BOOL bLoading) {
  int ret = TAdapterView::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  // Values go to the locator without range checks, and text that isn't a number gives 0.
  if (!ret || !m_locator) return ret;
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  if (wcscmp(pszAttr, L"itemHeight") == 0) {
    m_locator->SetItemHeight(v);
    Relayout();
  } else if (wcscmp(pszAttr, L"indent") == 0) {
    m_locator->SetIndent(v);
    Relayout();
  }
  return ret;
}

}  // namespace KUVO
