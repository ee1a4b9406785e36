// TvAdatperImpl: the observer list of a tree adapter. Views register their observers (each held
// with a reference until it is unregistered or the adapter ends) and the adapter tells them of
// changes, in registration order.
#pragma once
#include <kuvo4/IAdapter.h>

#include <vector>

#include "SList.h"

namespace KUVO {

template <class BaseInterface>
class TvAdatperImpl : public BaseInterface {
 public:
  TvAdatperImpl() = default;
  ~TvAdatperImpl() {
    SPOSITION pos = m_obsList.GetHeadPosition();
    while (pos) m_obsList.GetNext(pos)->Release();
    m_obsList.RemoveAll();
  }

  // A second registration of the same observer changes nothing.
  void registerDataSetObserver(ITvDataSetObserver* observer) override {
    if (!observer || m_obsList.Find(observer)) return;
    if (m_obsList.AddTail(observer)) observer->AddRef();
  }
  void unregisterDataSetObserver(ITvDataSetObserver* observer) override {
    SPOSITION pos = observer ? m_obsList.Find(observer) : nullptr;
    if (!pos) return;
    m_obsList.RemoveAt(pos);
    observer->Release();
  }

  void notifyBranchChanged(HSTREEITEM hBranch) {
    Notify([&](ITvDataSetObserver* o) { o->onBranchChanged(hBranch); });
  }
  void notifyBranchInvalidated(HSTREEITEM hBranch, bool bInvalidParents, bool bInvalidChildren) {
    Notify([&](ITvDataSetObserver* o) {
      o->onBranchInvalidated(hBranch, bInvalidParents ? TRUE : FALSE, bInvalidChildren ? TRUE : FALSE);
    });
  }
  void notifyBranchExpandChanged(HSTREEITEM hBranch, BOOL bExpandedOld, BOOL bExpandedNew) {
    Notify([&](ITvDataSetObserver* o) { o->onBranchExpandedChanged(hBranch, bExpandedOld, bExpandedNew); });
  }
  void notifyItemBeforeRemove(HSTREEITEM hItem) {
    Notify([&](ITvDataSetObserver* o) { o->onItemBeforeRemove(hItem); });
  }

  int GetObserverCount() const { return m_obsList.GetCount(); }

 protected:
  // An observer's reaction may run script that registers or unregisters observers, so the walk
  // goes over a copy of the list, each observer held while it is told.
  template <class F>
  void Notify(F&& tell) {
    if (m_obsList.IsEmpty()) return;
    std::vector<ITvDataSetObserver*> observers;
    observers.reserve(static_cast<size_t>(m_obsList.GetCount()));
    SPOSITION pos = m_obsList.GetHeadPosition();
    while (pos) {
      ITvDataSetObserver* o = m_obsList.GetNext(pos);
      o->AddRef();
      observers.push_back(o);
    }
    for (ITvDataSetObserver* o : observers) tell(o);
    for (ITvDataSetObserver* o : observers) o->Release();
  }

  SList<ITvDataSetObserver*> m_obsList;
};

}  // namespace KUVO
