// The base of the views whose items are positions of a list adapter: the list view, the
// multi-column list view and the tile view. The view asks its adapter (TAdapterView.h) for the
// count once per layout and for the panels of the items that show, and keeps the selected
// position (-1 for none) within the count.
#pragma once
#include <algorithm>
#include <climits>

#include "TAdapterView.h"

namespace KUVO {

// Where item i is in the content, for the two kinds of list locators.
inline RECT LocatorItemRect(IListViewItemLocator* loc, int iItem, int width) {
  int top = loc->Item2Position(iItem);
  return RECT{0, top, width, Sum(top, loc->GetItemHeight())};
}
inline RECT LocatorItemRect(ITileViewItemLocator* loc, int iItem, int) { return loc->GetItemRect(iItem); }
inline void LocatorSetWidth(IListViewItemLocator*, int) {}
inline void LocatorSetWidth(ITileViewItemLocator* loc, int width) { loc->SetTileViewWidth(width); }

template <class I, class A, class L>
class TListView : public TAdapterView<I, A, L, ILvDataSetObserver> {
 public:
  typedef TAdapterView<I, A, L, ILvDataSetObserver> Base;
  explicit TListView(L* locator) : Base(locator) {}

  void EnsureVisible(int iItem) override {
    if (!m_locator || iItem < 0 || iItem >= m_nCount) return;
    RECT rc = LocatorItemRect(m_locator, iItem, this->ClientWidth());
    int page = Diff(this->ClientHeight(), ContentTop());
    int pos = this->GetScrollPos(TRUE);
    if (rc.top < pos)
      this->ScrollTo(TRUE, rc.top, SB_THUMBPOSITION);
    else if (rc.bottom > Sum(pos, page))
      this->ScrollTo(TRUE, Diff(rc.bottom, page), SB_THUMBPOSITION);
  }

  // Positions outside the adapter's count are refused.
  void SetSel(int iItem, BOOL bNotify) override {
    if (iItem < -1 || iItem >= m_nCount || iItem == m_iSel) return;
    this->AddRef();
    if (bNotify) {
      EventLVSelChanging evt(this);
      evt.iOldSel = m_iSel;
      evt.iNewSel = iItem;
      this->RaiseEvent(&evt, TRUE);
      // A handler may have cancelled, or changed the items or the selection.
      if (evt.bCancel || this->IsDestroyed() || iItem >= m_nCount || iItem == m_iSel) {
        this->Release();
        return;
      }
    }
    int old = m_iSel;
    m_iSel = iItem;
    ShowSelState(old, false);
    ShowSelState(iItem, true);
    if (bNotify && !this->IsDestroyed()) {
      EventLVSelChanged evt(this);
      evt.iOldSel = old;
      evt.iNewSel = iItem;
      this->RaiseEvent(&evt, TRUE);
    }
    this->Release();
  }
  int GetSel() const override { return m_iSel; }

 protected:
  using Base::m_adapter;
  using Base::m_locator;

  // Pixels above the first row (a header).
  virtual int ContentTop() const { return 0; }
  void ForgetItems() override {
    m_iSel = -1;
    m_nCount = 0;
  }

  void CollectSlots(std::vector<SItemPanels::Slot>& slots) override {
    A* adapter = m_adapter;
    L* loc = m_locator;
    if (!adapter || !loc) {
      m_nCount = 0;
      this->SetContentExtent(TRUE, 0, 0);
      return;
    }
    adapter->AddRef();
    loc->AddRef();
    int width = this->ClientWidth();
    int page = std::max(0, Diff(this->ClientHeight(), ContentTop()));
    LocatorSetWidth(loc, width);
    m_nCount = std::max(0, adapter->getCount());
    if (m_iSel >= m_nCount) m_iSel = -1;
    int types = std::max(1, adapter->getViewTypeCount());
    this->SetContentExtent(TRUE, loc->GetTotalHeight(m_nCount), page);
    int pos = this->GetScrollPos(TRUE);
    int first = loc->Position2Item(pos, m_nCount);
    for (int i = first; i >= 0 && i < m_nCount && page > 0; i++) {
      RECT rc = LocatorItemRect(loc, i, width);
      if (rc.top - pos >= page) break;
      int type = adapter->getItemViewType(i, i == m_iSel ? WndState_Check : 0);
      if (type < 0 || type >= types) type = 0;
      slots.push_back(SItemPanels::Slot{(ULONG_PTR)i, type, this->ContentToHost(rc, ContentTop())});
    }
    loc->Release();
    adapter->Release();
  }

  void FillPanel(const SItemPanels::Slot& slot, SItemPanel* panel) override {
    A* adapter = m_adapter;
    if (!adapter) return;
    int iItem = (int)slot.key;
    this->ShowSelected(panel, iItem == m_iSel);
    adapter->AddRef();
    adapter->getView(iItem, panel, this->Template());
    adapter->Release();
  }

  void OnItemClicked(ULONG_PTR key) override { SetSel((int)key, TRUE); }

 private:
  // Tells the view what its adapter says of its data. It keeps the view by its window handle, so
  // an adapter that keeps it after the view went (or let it go: Detach) reaches nothing.
  class Observer : public Base::AdapterObserver {
   public:
    explicit Observer(TListView* view) : m_view(view) {}
    void onDataSetChanged() override {
      TListView* view = View();
      if (!view) return;
      view->AddRef();
      view->OnAdapterData();
      if (View()) view->Relayout(true);
      view->Release();
    }
    void onDataSetInvalidated() override {
      TListView* view = View();
      if (!view) return;
      view->AddRef();
      view->LeaveHovered();
      if (View()) {  // the hovered panel's handlers may have let the adapter go
        view->ClearPanels();
        view->OnAdapterData();
      }
      if (View()) view->Relayout(true);
      view->Release();
    }
    void onItemDataChanged(int iItem) override {
      if (TListView* view = View()) view->RefillItem((ULONG_PTR)iItem);
    }
    void Detach() override { m_view.Reset(); }

   private:
    TListView* View() const { return m_view.template As<TListView>(); }
    SWndHandle m_view;
  };
  typename Base::AdapterObserver* NewObserver() override { return new Observer(this); }

  void ShowSelState(int iItem, bool selected) {
    if (iItem >= 0) Base::ShowSelState((ULONG_PTR)iItem, selected);
  }

 protected:
  int m_nCount = 0;
  int m_iSel = -1;
};

}  // namespace KUVO
