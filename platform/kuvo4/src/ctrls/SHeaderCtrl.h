// The header control ("header"): items side by side in display order from the control's left
// edge, each as wide as its width (scaled when DPI-aware) plus its weight's share of the spare
// width. A click on an item raises EVT_HEADER_CLICK; dragging the last 4 pixels of an item
// resizes it (EVT_HEADER_ITEMCHANGING while it moves, EVT_HEADER_ITEMCHANGED when let go). The
// layout may list the items: <items><item width="80" weight="1" sort="1" visible="0">Name</item>
// </items> (or text="...").
#pragma once
#include <string>
#include <vector>

#include "TCtrl.h"

namespace KUVO {

class SHeaderCtrl : public TCtrl<IHeaderCtrl> {
 public:
  static constexpr int kDividerWidth = 4;

  int HitTest(tagPOINT pt) const override;
  int InsertItem(int iItem, const char* pszText, int nWidth, UINT fmt, long lParam, BOOL bDpiAware,
                 float fWeight) override;
  BOOL GetItem(int iItem, SHDITEM* pItem) const override;
  BOOL SetItem(int iItem, const SHDITEM* pItem) override;
  UINT GetItemCount() const override { return (UINT)m_items.size(); }
  int GetTotalWidth(BOOL bMinWidth = FALSE) const override;
  BOOL IsAutoResize() const override;
  int GetItemWidth(int iItem) const override;
  BOOL DeleteItem(int iItem) override;
  void DeleteAllItems() override;
  void SetItemSort(int iItem, UINT stFlag) override;
  void SetItemVisible(int iItem, BOOL visible) override;
  BOOL IsItemVisible(int iItem) const override;

  BOOL SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) override;
  void OnInitFinished(IXmlNode* pXmlNode) override;

 private:
  struct Item {
    std::string text;
    int cx;
    UINT fmt;
    long lParam;
    BOOL bDpiAware;
    float fWeight;
    UINT stFlag;
    bool visible;
  };
  bool Valid(int iItem) const { return iItem >= 0 && iItem < (int)m_items.size(); }
  // The widths of the items (by index) as shown: 0 for hidden ones.
  std::vector<int> ShownWidths(bool bMinWidth) const;
  // Sets an item's width through EVT_HEADER_ITEMCHANGING; with bDone, EVT_HEADER_ITEMCHANGED too.
  void ChangeWidth(int iItem, int nWidth, bool bDone);
  // Moves an item to another display position and raises EVT_HEADER_ITEMSWAP.
  void MoveItem(int iItem, int iOrder);
  // The visible item under a point of the host, and the item whose right edge (the last
  // kDividerWidth pixels before it) is under it; -1 for none. A zero-width item's edge lies over
  // the end of the item before it, and wins, so that it can be dragged open again.
  void ItemsAt(tagPOINT pt, int* pItem, int* pDivider) const;

  std::vector<Item> m_items;
  std::vector<int> m_order;  // item indexes in display order
  int m_iPressed = -1;       // the item a left button went down on
  int m_iResizing = -1;      // the item whose divider is dragged
  int m_xDragStart = 0;
  int m_cxDragStart = 0;
};

}  // namespace KUVO
