// The base of the item views that take an adapter and a locator (list, multi-column list, tile
// and tree views). The view keeps a reference of each, observes the adapter through an observer of
// its own kind (IObserver), and lets the adapter go with its panels when another one comes, when
// it is destroyed and when it ends. The observer keeps the view by its window handle: the adapter
// holds the observer and may outlive the view.
#pragma once
#include "SItemLocators.h"
#include "TItemView.h"

namespace KUVO {

template <class I, class A, class L, class IObserver>
class TAdapterView : public TItemView<I> {
 public:
  // Takes over the locator's reference.
  explicit TAdapterView(L* locator) : m_locator(locator) {}
  ~TAdapterView() override {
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
      m_observer = NewObserver();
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

  BOOL Destroy() override {
    DetachAdapter();
    return TItemView<I>::Destroy();
  }

 protected:
  // Tells the view what its adapter says. It keeps the view by its window handle (no reference
  // back), so the adapter may keep it after the view went; Detach cuts it from the view at once.
  class AdapterObserver : public TObjRefImpl<IObserver> {
   public:
    virtual void Detach() = 0;
  };
  // The observer of a newly taken adapter.
  virtual AdapterObserver* NewObserver() = 0;
  // The adapter is new, or its data changed: what the view keeps of it besides the items (may
  // run script, which may let the view or the adapter go).
  virtual void OnAdapterData() {}
  // The adapter goes: the view forgets its selection and what it counted of the items.
  virtual void ForgetItems() {}

  // Lets the adapter go: the panels it filled, the selection and the observer go with it.
  void DetachAdapter() {
    this->ClearPanels();
    ForgetItems();
    A* adapter = m_adapter;
    AdapterObserver* observer = m_observer;
    m_adapter = nullptr;
    m_observer = nullptr;
    if (observer) observer->Detach();
    if (adapter) {
      adapter->unregisterDataSetObserver(observer);
      adapter->Release();
    }
    if (observer) observer->Release();
  }

  A* m_adapter = nullptr;  // one reference
  L* m_locator;            // one reference, NULL for none

 private:
  AdapterObserver* m_observer = nullptr;
};

}  // namespace KUVO
