// The framework's header control: the captions over a list's columns, one item per column with a
// text, a width, a sort flag, a display order and visibility. Items are named by their index (the
// order of insertion); the display order may differ. Slot orders are binary contracts: append
// only.
#pragma once
#include "ICtrls.h"

namespace KUVO {

// Which fields of an SHDITEM a call reads or writes.
enum {
  SHDI_WIDTH = 0x0001,
  SHDI_TEXT = 0x0002,
  SHDI_SORTFLAG = 0x0004,
  SHDI_LPARAM = 0x0008,
  SHDI_FORMAT = 0x0010,
  SHDI_ORDER = 0x0020,
  SHDI_VISIBLE = 0x0040,
  SHDI_WEIGHT = 0x0080,
  SHDI_DPIAWARE = 0x0100,
  SHDI_ALL = 0x01ff,
};

// Sort flags of a header item.
enum {
  ST_NULL = 0,
  ST_UP = 1,
  ST_DOWN = 2,
};

// One header item, as GetItem and SetItem read and write the fields that `mask` names.
struct SHDITEM {
  UINT mask;
  int cx;           // the width as set (before DPI scaling)
  IStringA* pText;  // GetItem fills it (when not NULL); SetItem takes its text
  UINT stFlag;      // ST_*
  long lParam;
  UINT fmt;
  int iOrder;  // the display position
  BOOL bVisible;
  float fWeight;   // share of the width beyond the items' own (0: none)
  BOOL bDpiAware;  // the width scales with the window
};

struct IHeaderCtrl : public ICtrl {
  // The index of the visible item under a point of the host, -1 when none.
  virtual int HitTest(tagPOINT pt) const = 0;
  // Inserts at iItem (beyond the end, or negative, appends) at the same display position; the new
  // item's index. A width below 0 is 0; a weight that is no positive number is 0.
  virtual int InsertItem(int iItem, const char* pszText, int nWidth, UINT fmt, long lParam, BOOL bDpiAware,
                         float fWeight) = 0;
  // FALSE for an index that names no item or no structure.
  virtual BOOL GetItem(int iItem, SHDITEM* pItem) const = 0;
  // A new width raises EVT_HEADER_ITEMCHANGING (whose nWidth a handler may change) and
  // EVT_HEADER_ITEMCHANGED; a new display position EVT_HEADER_ITEMSWAP.
  virtual BOOL SetItem(int iItem, const SHDITEM* pItem) = 0;
  virtual UINT GetItemCount() const = 0;
  // The width of the visible items: their own widths with bMinWidth, else with the header's spare
  // width shared out by weight.
  virtual int GetTotalWidth(BOOL bMinWidth = FALSE) const = 0;
  // Whether any item takes a share of the spare width.
  virtual BOOL IsAutoResize() const = 0;
  // The item's shown width (0 when hidden or no item).
  virtual int GetItemWidth(int iItem) const = 0;
  virtual BOOL DeleteItem(int iItem) = 0;
  virtual void DeleteAllItems() = 0;
  virtual void SetItemSort(int iItem, UINT stFlag) = 0;
  virtual void SetItemVisible(int iItem, BOOL visible) = 0;
  virtual BOOL IsItemVisible(int iItem) const = 0;
};

}  // namespace KUVO
