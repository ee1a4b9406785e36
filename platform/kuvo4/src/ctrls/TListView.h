// The base of the views whose items are positions of a list adapter: the list view, the
// multi-column list view and the tile view. The view keeps a reference of its adapter and of its
// locator, observes the adapter, asks it for the count once per layout and for the panels of the
// items that show, and keeps the selected position (-1 for none) within the count.
#pragma once
#include <algorithm>
#include <climits>

#include "SItemLocators.h"
#include "TItemView.h"

namespace KUVO {

// Where item i is in the content, for the two kinds of list locators.
inline RECT LocatorItemRect(IListViewItemLocator* loc, int iItem, int width) {
  int top = loc->Item2Position(iItem);  // within 0..INT_MAX, as the bottom stays
  return RECT{0, top, width, (int)std::min<long long>((long long)top + loc->GetItemHeight(), INT_MAX)};
}
inline RECT LocatorItemRect(ITileViewItemLocator* loc, int iItem, int) { return loc->GetItemRect(iItem); }
inline void LocatorSetWidth(IListViewItemLocator*, int) {}
inline void LocatorSetWidth(ITileViewItemLocator* loc, int width) { loc->SetTileViewWidth(width); }

template <class I, class A, class L>
class TListView : public TItemView<I> {
 public:
  // Takes over the locator's reference.
  explicit TListView(L* locator) : m_locator(locator) {}
  ~TListView() override {
    DetachAdapter();
    if (m_locator) m_locator->Release();
  }

  BOOL SetAdapter(A* adapter) override {
    if (adapter == m_adapter) return TRUE;
    this->AddRef();
    this->LeaveHovered();
    DetachAdapter();
    if (adapter && !this->IsDestroyed()) {
      adapter->AddRef();
      m_adapter = adapter;
      m_observer = new Observer(this);
      adapter->registerDataSetObserver(m_observer);
      adapter->AddRef();  // the template step runs script
      adapter->InitByTemplate(this->Template());
      if (m_adapter == adapter && !this->IsDestroyed()) OnAdapterData();
      adapter->Release();
    }
    this->Relayout();
    this->Release();
    return TRUE;
  }
  A* GetAdapter() const override { return m_adapter; }

  // Only a live locator of the view's kind is taken.
  void SetItemLocator(L* locator) override {
    if (locator == m_locator || (locator && !LiveLocators<L>::Has(locator))) return;
    if (locator) locator->AddRef();
    L* old = m_locator;
    m_locator = locator;
    if (old) old->Release();
    this->Relayout();
  }
  L* GetItemLocator() const override { return m_locator; }

  void EnsureVisible(int iItem) override {
    if (!m_locator || iItem < 0 || iItem >= m_nCount) return;
    RECT rc = LocatorItemRect(m_locator, iItem, this->ClientWidth());
    int page = this->ClientHeight() - ContentTop();
    int pos = this->GetScrollPos(TRUE);
    if (rc.top < pos)
      this->ScrollTo(TRUE, rc.top, SB_THUMBPOSITION);
    else if (rc.bottom > pos + page)
      this->ScrollTo(TRUE, rc.bottom - page, SB_THUMBPOSITION);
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

  BOOL Destroy() override {
    DetachAdapter();
    return TItemView<I>::Destroy();
  }

 protected:
  // Pixels above the first row (a header).
  virtual int ContentTop() const { return 0; }
  // The adapter is new, or its data changed: what the view keeps of it besides the rows (may run
  // script, which may let the view or the adapter go).
  virtual void OnAdapterData() {}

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
    int page = std::max(0, this->ClientHeight() - ContentTop());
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
    if (iItem == m_iSel)
      panel->ModifyState(WndState_Check, 0);
    else
      panel->ModifyState(0, WndState_Check);
    adapter->AddRef();
    adapter->getView(iItem, panel, this->Template());
    adapter->Release();
  }

  void OnItemClicked(ULONG_PTR key) override { SetSel((int)key, TRUE); }

 private:
  // Tells the view what its adapter says of its data; it holds no reference back, so the
  // adapter may keep it after the view went.
  class Observer : public TObjRefImpl<ILvDataSetObserver> {
   public:
    explicit Observer(TListView* view) : m_view(view) {}
    void onDataSetChanged() override {
      if (!m_view) return;
      TListView* view = m_view;
      view->AddRef();
      view->OnAdapterData();
      if (m_view) m_view->Relayout(true);
      view->Release();
    }
    void onDataSetInvalidated() override {
      if (!m_view) return;
      TListView* view = m_view;
      view->AddRef();
      view->LeaveHovered();
      if (m_view) {  // the hovered panel's handlers may have let the adapter go
        view->ClearPanels();
        view->OnAdapterData();
      }
      if (m_view) m_view->Relayout(true);
      view->Release();
    }
    void onItemDataChanged(int iItem) override {
      if (m_view) m_view->RefillItem((ULONG_PTR)iItem);
    }
    void Detach() { m_view = nullptr; }

   private:
    TListView* m_view;
  };

  void ShowSelState(int iItem, bool selected) {
    if (iItem < 0) return;
    if (SItemPanel* panel = this->m_panels.Find((ULONG_PTR)iItem)) {
      if (selected)
        panel->ModifyState(WndState_Check, 0);
      else
        panel->ModifyState(0, WndState_Check);
      this->RefillItem((ULONG_PTR)iItem);
    }
  }

  // Lets the adapter go: the panels it filled, the selection and the observer go with it.
  void DetachAdapter() {
    this->ClearPanels();
    m_iSel = -1;
    m_nCount = 0;
    A* adapter = m_adapter;
    Observer* observer = m_observer;
    m_adapter = nullptr;
    m_observer = nullptr;
    if (observer) observer->Detach();
    if (adapter) {
      adapter->unregisterDataSetObserver(observer);
      adapter->Release();
    }
    if (observer) observer->Release();
  }

 protected:
  A* m_adapter = nullptr;  // one reference
  L* m_locator;            // one reference, NULL for none
  Observer* m_observer = nullptr;
  int m_nCount = 0;
  int m_iSel = -1;
};

}  // namespace KUVO
