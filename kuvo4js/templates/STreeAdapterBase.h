// STreeAdapterBase: a tree adapter over an in-memory item store. Each item carries seven user-data
// slots (slot DATA_INDEX_ITEM_EXPANDED holds whether it is expanded) and one value of type T; the
// invisible root STVI_ROOT has user-data slots of its own and is always expanded. The store answers
// the navigation, expansion and visible-order questions of the views; derived adapters answer the
// view questions (the defaults here make no item views).
//
// The composite operations reach items only through the virtual primitives, so an override of a
// primitive changes them consistently. A handle that is not a live item of this store answers 0 and
// changes nothing.
#pragma once
#include <kuvo4/SItemPanel.h>
#include <nollia4/objref.h>
#include <nollia4/sxml.h>

#include "CSTree.h"
#include "TvAdatperImpl.h"

namespace KUVO {

template <class T>
class STreeAdapterBase : public TObjRefImpl<TvAdatperImpl<ITvAdapter>> {
 public:
  static constexpr int kDataSlots = DATA_INDEX_ITEM_LAST + 1;

  struct ItemInfo {
    ULONG_PTR userData[kDataSlots];
    T data;
  };

  // Receives every freed item; calls the free function with the item's value when one is set.
  class TreeDataFreer : public CSTree<ItemInfo>::IDataFreer {
   public:
    typedef void (*FreeFun)(T& data);
    void OnDataFree(ItemInfo& info) override {
      if (m_freeFun) m_freeFun(info.data);
    }
    FreeFun m_freeFun = nullptr;
  };

  STreeAdapterBase() { m_tree.SetDataFreer(&m_treeFreer); }
  ~STreeAdapterBase() override = default;

  // ---- user data and navigation ----
  ULONG_PTR GetItemDataByIndex(HSTREEITEM hItem, DATA_INDEX idx) const override {
    const ULONG_PTR* slots = SlotsOf(hItem, idx);
    return slots ? slots[idx] : 0;
  }
  void SetItemDataByIndex(HSTREEITEM hItem, DATA_INDEX idx, ULONG_PTR data) override {
    if (ULONG_PTR* slots = const_cast<ULONG_PTR*>(SlotsOf(hItem, idx))) slots[idx] = data;
  }
  HSTREEITEM GetParentItem(HSTREEITEM hItem) const override { return m_tree.GetParentItem(hItem); }
  HSTREEITEM GetFirstChildItem(HSTREEITEM hItem) const override { return m_tree.GetChildItem(hItem, true); }
  HSTREEITEM GetLastChildItem(HSTREEITEM hItem) const override { return m_tree.GetChildItem(hItem, false); }
  HSTREEITEM GetPrevSiblingItem(HSTREEITEM hItem) const override { return m_tree.GetPrevSiblingItem(hItem); }
  HSTREEITEM GetNextSiblingItem(HSTREEITEM hItem) const override { return m_tree.GetNextSiblingItem(hItem); }
  BOOL HasChildren(HSTREEITEM hItem) const override { return GetFirstChildItem(hItem) != 0; }

  // Visible: every ancestor expanded; the item's own state does not count.
  BOOL IsItemVisible(HSTREEITEM hItem) const override {
    if (!IsRootOrItem(hItem)) return FALSE;
    for (HSTREEITEM a = GetParentItem(hItem); a; a = GetParentItem(a))
      if (!IsItemExpanded(a)) return FALSE;
    return TRUE;
  }
  HSTREEITEM GetFirstVisibleItem() const override { return GetFirstChildItem(STVI_ROOT); }
  HSTREEITEM GetLastVisibleItem() const override {
    HSTREEITEM x = GetLastChildItem(STVI_ROOT);
    while (x && IsItemExpanded(x)) {
      HSTREEITEM last = GetLastChildItem(x);
      if (!last) break;
      x = last;
    }
    return x;
  }
  // STVI_ROOT is an ancestor of every item; no item descends from itself.
  BOOL IsDecendentItem(HSTREEITEM hItem, HSTREEITEM hChild) const override {
    for (HSTREEITEM x = GetParentItem(hChild); x; x = GetParentItem(x))
      if (x == hItem) return TRUE;
    return FALSE;
  }
  // The previous sibling itself (not its last visible descendant), else the parent.
  HSTREEITEM GetPrevVisibleItem(HSTREEITEM hItem) const override {
    HSTREEITEM prev = GetPrevSiblingItem(hItem);
    if (prev) return prev;
    HSTREEITEM parent = GetParentItem(hItem);
    return parent == STVI_ROOT ? 0 : parent;
  }
  HSTREEITEM GetNextVisibleItem(HSTREEITEM hItem) const override {
    if (IsItemExpanded(hItem)) {
      HSTREEITEM child = GetFirstChildItem(hItem);
      if (child) return child;
    }
    for (HSTREEITEM x = hItem; x && x != STVI_ROOT; x = GetParentItem(x)) {
      HSTREEITEM next = GetNextSiblingItem(x);
      if (next) return next;
    }
    return 0;
  }

  // ---- expansion ----
  // Expands, collapses or toggles, and tells the observers (old value as it was read).
  void ExpandItem(HSTREEITEM hItem, UINT uCode) override {
    if (!IsRootOrItem(hItem)) return;
    BOOL old = IsItemExpanded(hItem);
    BOOL now;
    switch (uCode) {
      case TVC_EXPAND:
        now = TRUE;
        break;
      case TVC_COLLAPSE:
        now = FALSE;
        break;
      case TVC_TOGGLE:
        now = old == 0 ? TRUE : FALSE;
        break;
      default:
        return;
    }
    if (old == now) return;
    SetItemExpanded(hItem, now);
    this->notifyBranchExpandChanged(hItem, old, now);
  }
  BOOL IsItemExpanded(HSTREEITEM hItem) const override {
    if (hItem == STVI_ROOT) return TRUE;
    return static_cast<BOOL>(static_cast<uint32_t>(GetItemDataByIndex(hItem, DATA_INDEX_ITEM_EXPANDED)));
  }
  // Stores the value (widened with its sign); tells nobody.
  void SetItemExpanded(HSTREEITEM hItem, BOOL bExpanded) override {
    SetItemDataByIndex(hItem, DATA_INDEX_ITEM_EXPANDED, static_cast<ULONG_PTR>(static_cast<LONG_PTR>(bExpanded)));
  }

  // ---- views: defaults ----
  void getView(HSTREEITEM hItem, IWindow* pItem, IXmlNode* xmlTemplate) override {
    getView(hItem, ItemPanelFromWindow(pItem), SXmlNode(xmlTemplate));
  }
  int getViewType(HSTREEITEM hItem) const override { return 0; }
  int getViewTypeCount() const override { return 1; }
  // The item panel's desired size; {0, 0} for a window that is no item panel.
  void getViewDesiredSize(tagSIZE* ret, HSTREEITEM hItem, IWindow* pItem, int wid, int hei) override {
    if (ret) getViewDesiredSize(ret, hItem, ItemPanelFromWindow(pItem), wid, hei);
  }
  BOOL isViewWidthMatchParent() const override { return FALSE; }
  void InitByTemplate(IXmlNode* xmlTemplate) override { InitByTemplate(SXmlNode(xmlTemplate)); }
  HRESULT QueryInterface(REFGUID id, IObjRef** ppObj) override { return E_NOINTERFACE; }

  // The item-panel forms, for native adapters to override.
  virtual void getView(HSTREEITEM hItem, SItemPanel* pItem, SXmlNode xmlTemplate) {}
  virtual void getViewDesiredSize(tagSIZE* ret, HSTREEITEM hItem, SItemPanel* pItem, int wid, int hei) {
    ret->cx = ret->cy = 0;
    if (IWindow* wnd = ItemPanelWindow(pItem)) wnd->GetDesiredSize(ret, wid, hei);
  }
  virtual void InitByTemplate(SXmlNode xmlTemplate) {}

  // ---- the store ----
  // A new collapsed item with the value `data`; 0 when the parent or the insert-after item does
  // not fit (see CSTree::InsertItem). Tells nobody: the caller sends notifyBranchChanged.
  HSTREEITEM InsertItem(const T& data, HSTREEITEM hParent = STVI_ROOT, HSTREEITEM hInsertAfter = STVI_LAST) {
    ItemInfo info{};
    info.data = data;
    return m_tree.InsertItem(info, hParent, hInsertAfter);
  }
  // Removes an item with its subtree (STVI_ROOT: every item; the root's user data stays). With
  // `bNotifyChange` the observers hear of the removal before and of the parent's change after.
  void DeleteItem(HSTREEITEM hItem, BOOL bNotifyChange = TRUE) {
    if (!IsRootOrItem(hItem)) return;
    HSTREEITEM parent = GetParentItem(hItem);
    if (!parent) parent = STVI_ROOT;
    if (bNotifyChange) {
      this->notifyItemBeforeRemove(hItem);
      if (!IsRootOrItem(hItem)) return;  // an observer removed it meanwhile
    }
    m_tree.DeleteItem(hItem);
    if (bNotifyChange) this->notifyBranchChanged(parent);
  }
  void DeleteAllItems() { DeleteItem(STVI_ROOT, TRUE); }

  // The first or the last child (of STVI_ROOT: top-level item); 0 when there is none.
  HSTREEITEM GetChildItem(HSTREEITEM hItem, BOOL bFirst = TRUE) const {
    return bFirst ? GetFirstChildItem(hItem) : GetLastChildItem(hItem);
  }
  HSTREEITEM GetNextSibling(HSTREEITEM hItem) const { return GetNextSiblingItem(hItem); }
  HSTREEITEM GetPrevSibling(HSTREEITEM hItem) const { return GetPrevSiblingItem(hItem); }

  // The item's value (a real item only; T() otherwise).
  T GetItemData(HSTREEITEM hItem) const {
    const ItemInfo* info = m_tree.GetItemPt(hItem);
    return info ? info->data : T();
  }
  void SetItemData(HSTREEITEM hItem, const T& data) {
    if (ItemInfo* info = m_tree.GetItemPt(hItem)) info->data = data;
  }
  // Stores 1 or 0 as the expanded flag; tells nobody.
  void SetItemExpended(HSTREEITEM hItem, bool bExpended) {
    SetItemDataByIndex(hItem, DATA_INDEX_ITEM_EXPANDED, bExpended ? 1 : 0);
  }
  // True for STVI_ROOT; for an item only when its flag is exactly 1.
  bool IsItemExpended(HSTREEITEM hItem) const {
    if (hItem == STVI_ROOT) return true;
    return static_cast<uint32_t>(GetItemDataByIndex(hItem, DATA_INDEX_ITEM_EXPANDED)) == 1;
  }

  // STVI_ROOT or a live item of this store.
  bool IsRootOrItem(HSTREEITEM hItem) const { return hItem == STVI_ROOT || m_tree.IsItem(hItem); }
  bool IsItem(HSTREEITEM hItem) const { return m_tree.IsItem(hItem); }

 protected:
  CSTree<ItemInfo> m_tree;
  TreeDataFreer m_treeFreer;
  ULONG_PTR m_rootUserData[kDataSlots] = {};

 private:
  // The user-data slots of an item or of the root; null for another handle or a slot index
  // outside 0..6.
  const ULONG_PTR* SlotsOf(HSTREEITEM hItem, int idx) const {
    if (idx < 0 || idx >= kDataSlots) return nullptr;
    if (hItem == STVI_ROOT) return m_rootUserData;
    const ItemInfo* info = m_tree.GetItemPt(hItem);
    return info ? info->userData : nullptr;
  }
};

}  // namespace KUVO
