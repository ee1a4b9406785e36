// The header control.
#include "SHeaderCtrl.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

#include "Geometry.h"

namespace KUVO {

namespace {

// NaN, infinite, zero and negative weights all become 0, so a weight either takes a share or takes
// none.
float UsableWeight(float w) { return std::isfinite(w) && w > 0 ? w : 0.0f; }

}  // namespace

std::vector<int> SHeaderCtrl::ShownWidths(bool bMinWidth) const {
  // In the first pass, visible items get their base width (scaled when DPI-aware) and only their
  // weights are summed; hidden items stay at 0.
  std::vector<int> widths(m_items.size(), 0);
  int used = 0;  // widths are never negative: this stops at INT_MAX, where no spare is left anyway
  double totalWeight = 0;
  int scale = GetScale();
  for (size_t i = 0; i < m_items.size(); i++) {
    const Item& it = m_items[i];
    if (!it.visible) continue;
    widths[i] = it.bDpiAware ? Scaled(it.cx, scale) : it.cx;
    used = Sum(used, widths[i]);
    totalWeight += it.fWeight;
  }
  RECT rc;
  GetClientRect(&rc);
  int spare = Diff(RectWidth(rc), used);
  // bMinWidth asks for the base widths alone. With no spare width, or no positive weight, there is
  // nothing to share either.
  if (bMinWidth || spare <= 0 || totalWeight <= 0) return widths;
  // The spare width goes by weight; the last weighted item takes what rounding left. Each share
  // is a part of the spare, so the widths stay within the control's.
  int given = 0;
  size_t last = 0;
  for (size_t i = 0; i < m_items.size(); i++) {
    if (!m_items[i].visible || m_items[i].fWeight <= 0) continue;
    // Take a 300-pixel control with two items of 50 and weights 1 and 2: the spare is 200 and the
    // shares are 66 and 133. That gives 199, so the last item gets the 1 left, and the widths 116
    // and 184 sum to 300.
    int share = (int)(spare * (m_items[i].fWeight / totalWeight));
    widths[i] = Sum(widths[i], share);
    given = Sum(given, share);
    last = i;
  }
  // last is a weighted visible item here, because totalWeight > 0 needs at least one.
  widths[last] = Sum(widths[last], Diff(spare, given));
  return widths;
}

void SHeaderCtrl::ItemsAt(tagPOINT pt, int* pItem, int* pDivider) const {
  *pItem = *pDivider = -1;
  RECT rc;
  GetWindowRect(&rc);
  if (!PtInRect(&rc, pt)) return;
  // Widths are by item index but walked in display order, with x as each item's left edge,
  // starting at the window's left.
  std::vector<int> widths = ShownWidths(false);
  // Measured from each item's left edge: an offset that leaves the int range lies outside the
  // item whatever its width, so stopping it at the range's ends keeps every answer.
  int x = rc.left;
  for (int idx : m_order) {
    int offset = Diff(pt.x, x), width = widths[idx];
    // Later items in the order overwrite earlier answers, which is how a zero-width item's edge
    // (offsets -4 to -1) wins. Hidden items have width 0 and are never the item or the divider.
    if (width > 0 && offset >= 0 && offset < width) *pItem = idx;
    if (m_items[idx].visible && offset >= width - kDividerWidth && offset < width) *pDivider = idx;
    x = Sum(x, width);
  }
}

int SHeaderCtrl::HitTest(tagPOINT pt) const {
  int item, divider;
  ItemsAt(pt, &item, &divider);
  return item;
}

int SHeaderCtrl::InsertItem(int iItem, const char* pszText, int nWidth, UINT fmt, long lParam, BOOL bDpiAware,
                            float fWeight) {
  // A negative or too-large position appends the item.
  if (iItem < 0 || iItem > (int)m_items.size()) iItem = (int)m_items.size();
  m_items.insert(m_items.begin() + iItem, Item{pszText ? pszText : "", std::max(nWidth, 0), fmt, lParam,
                                               bDpiAware ? TRUE : FALSE, UsableWeight(fWeight), ST_NULL, true});
  // Display entries at or after the new index shift up, so they keep naming the same items. The
  // new item takes the display position equal to its index, so order [1,0] with an insert at 1
  // becomes [2,1,0].
  for (int& idx : m_order)
    if (idx >= iItem) idx++;
  m_order.insert(m_order.begin() + std::min<size_t>((size_t)iItem, m_order.size()), iItem);
  return iItem;
}

BOOL SHeaderCtrl::GetItem(int iItem, SHDITEM* pItem) const {
  if (!Valid(iItem) || !pItem) return FALSE;
  const Item& it = m_items[iItem];
  UINT mask = pItem->mask;
  if (mask & SHDI_WIDTH) pItem->cx = it.cx;
  if ((mask & SHDI_TEXT) && pItem->pText) pItem->pText->Assign2(it.text.c_str(), (int)it.text.size());
  if (mask & SHDI_SORTFLAG) pItem->stFlag = it.stFlag;
  if (mask & SHDI_LPARAM) pItem->lParam = it.lParam;
  if (mask & SHDI_FORMAT) pItem->fmt = it.fmt;
  // The display position is where the index sits in m_order.
  if (mask & SHDI_ORDER) pItem->iOrder = (int)(std::find(m_order.begin(), m_order.end(), iItem) - m_order.begin());
  if (mask & SHDI_VISIBLE) pItem->bVisible = it.visible ? TRUE : FALSE;
  if (mask & SHDI_WEIGHT) pItem->fWeight = it.fWeight;
  if (mask & SHDI_DPIAWARE) pItem->bDpiAware = it.bDpiAware;
  return TRUE;
}

BOOL SHeaderCtrl::SetItem(int iItem, const SHDITEM* pItem) {
  if (!Valid(iItem) || !pItem) return FALSE;
  const SHDITEM in = *pItem;
  Item& it = m_items[iItem];
  if ((in.mask & SHDI_TEXT) && in.pText) it.text = in.pText->c_str();
  if (in.mask & SHDI_SORTFLAG) it.stFlag = in.stFlag;
  if (in.mask & SHDI_LPARAM) it.lParam = in.lParam;
  if (in.mask & SHDI_FORMAT) it.fmt = in.fmt;
  if (in.mask & SHDI_VISIBLE) it.visible = in.bVisible != FALSE;
  if (in.mask & SHDI_WEIGHT) it.fWeight = UsableWeight(in.fWeight);
  if (in.mask & SHDI_DPIAWARE) it.bDpiAware = in.bDpiAware ? TRUE : FALSE;
  AddRef();  // the handlers may end the control or change its items
  // The width goes through ChangeWidth only when it differs, which raises both events. The order
  // is applied afterwards, and only if the control and the item outlived those handlers.
  if ((in.mask & SHDI_WIDTH) && in.cx != it.cx) ChangeWidth(iItem, in.cx, true);
  if ((in.mask & SHDI_ORDER) && !IsDestroyed() && Valid(iItem)) MoveItem(iItem, in.iOrder);
  Release();
  return TRUE;
}

void SHeaderCtrl::ChangeWidth(int iItem, int nWidth, bool bDone) {
  EventHeaderItemChanging changing(this);
  changing.iItem = iItem;
  // Handlers of EVT_HEADER_ITEMCHANGING may change nWidth. The result is stored, clamped to 0 or
  // more, unless a handler destroyed the control or removed the item.
  changing.nWidth = std::max(nWidth, 0);
  RaiseEvent(&changing, TRUE);
  if (IsDestroyed() || !Valid(iItem)) return;
  m_items[iItem].cx = std::max(changing.nWidth, 0);
  if (!bDone) return;
  EventHeaderItemChanged changed(this);
  changed.iItem = iItem;
  changed.nWidth = m_items[iItem].cx;
  RaiseEvent(&changed, TRUE);
}

void SHeaderCtrl::MoveItem(int iItem, int iOrder) {
  int from = (int)(std::find(m_order.begin(), m_order.end(), iItem) - m_order.begin());
  // The target is clamped into the display positions, and the event carries display positions, not
  // item indexes. An item missing from the order puts from at the end, so nothing moves.
  int to = std::min(std::max(iOrder, 0), (int)m_order.size() - 1);
  if (from == to || from >= (int)m_order.size()) return;
  m_order.erase(m_order.begin() + from);
  m_order.insert(m_order.begin() + to, iItem);
  EventHeaderItemSwap evt(this);
  evt.iOldIndex = from;
  evt.iNewIndex = to;
  RaiseEvent(&evt, TRUE);
}

int SHeaderCtrl::GetTotalWidth(BOOL bMinWidth) const {
  int total = 0;
  for (int w : ShownWidths(bMinWidth != FALSE)) total = Sum(total, w);
  return total;
}

// True when some visible item has a positive weight, the same condition under which ShownWidths
// spreads the spare width.
BOOL SHeaderCtrl::IsAutoResize() const {
  for (const Item& it : m_items)
    if (it.visible && it.fWeight > 0) return TRUE;
  return FALSE;
}

// The shown width: the base width plus the weight's share, or 0 for a hidden item.
int SHeaderCtrl::GetItemWidth(int iItem) const { return Valid(iItem) ? ShownWidths(false)[iItem] : 0; }

BOOL SHeaderCtrl::DeleteItem(int iItem) {
  if (!Valid(iItem)) return FALSE;
  m_items.erase(m_items.begin() + iItem);
  m_order.erase(std::find(m_order.begin(), m_order.end(), iItem));
  // Higher indexes in the order drop by one. The press and drag state is reset, since its index
  // may now name another item, and the capture taken for a drag is let go.
  for (int& idx : m_order)
    if (idx > iItem) idx--;
  if (m_iResizing >= 0) ReleaseCapture();
  m_iPressed = m_iResizing = -1;
  return TRUE;
}

void SHeaderCtrl::DeleteAllItems() {
  m_items.clear();
  m_order.clear();
  if (m_iResizing >= 0) ReleaseCapture();
  m_iPressed = m_iResizing = -1;
}

void SHeaderCtrl::SetItemSort(int iItem, UINT stFlag) {
  if (Valid(iItem)) m_items[iItem].stFlag = stFlag;
}

void SHeaderCtrl::SetItemVisible(int iItem, BOOL visible) {
  if (Valid(iItem)) m_items[iItem].visible = visible != FALSE;
}

BOOL SHeaderCtrl::IsItemVisible(int iItem) const { return Valid(iItem) && m_items[iItem].visible ? TRUE : FALSE; }

BOOL SHeaderCtrl::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  BOOL ret = TCtrl::SwndProc(uMsg, wParam, lParam, lResult);
  // Nothing below runs once the base handler has ended the control. pt means something only for
  // mouse messages.
  if (IsDestroyed()) return ret;
  const tagPOINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (uMsg) {
    case WM_LBUTTONDOWN: {
      int item, divider;
      ItemsAt(pt, &item, &divider);
      // A divider wins over the item beneath it. The drag remembers the pointer's x and the
      // stored, unscaled width, and captures the mouse so moves outside the control still arrive.
      if (divider >= 0) {
        m_iResizing = divider;
        m_xDragStart = pt.x;
        m_cxDragStart = m_items[divider].cx;
        SetCapture();
      } else {
        m_iPressed = item;
      }
      return TRUE;
    }
    case WM_MOUSEMOVE:
      if (m_iResizing < 0) return ret;
      // The width follows the pointer's travel from the press: a drag that starts at x 200 with
      // width 80 and is now at 230 asks for 110. Only EVT_HEADER_ITEMCHANGING is raised while the
      // pointer moves.
      ChangeWidth(m_iResizing, Sum(m_cxDragStart, Diff(pt.x, m_xDragStart)), false);
      return TRUE;
    case WM_LBUTTONUP: {
      int pressed = m_iPressed, resizing = m_iResizing;
      // The state is cleared before any event, so handlers see no press or drag in progress; the
      // added reference keeps the control alive through them.
      m_iPressed = m_iResizing = -1;
      AddRef();
      if (resizing >= 0) {
        ReleaseCapture();
        ChangeWidth(resizing, Sum(m_cxDragStart, Diff(pt.x, m_xDragStart)), true);
      } else if (pressed >= 0 && pressed == HitTest(pt)) {
        EventHeaderClick evt(this);
        evt.iItem = pressed;
        RaiseEvent(&evt, TRUE);
      }
      Release();
      return TRUE;
    }
    default:
      return ret;
  }
}

void SHeaderCtrl::OnInitFinished(IXmlNode* pXmlNode) {
  TCtrl::OnInitFinished(pXmlNode);
  // The children of class "items" are destroyed, and the layout's items node is then read
  // directly.
  DestroyChildrenOfClass(L"items");
  IXmlNode* items = pXmlNode ? pXmlNode->Child(L"items", TRUE) : nullptr;
  for (IXmlNode* node = items ? items->FirstChild() : nullptr; node; node = node->NextSibling()) {
    const wchar_t* tag = node->Name();
    // Children other than item are skipped. The text comes from text= or else from the node's
    // text, and the width defaults to 50. A weight that is negative or not a number ends as 0
    // through InsertItem.
    if (!tag || wcscmp(tag, L"item") != 0) continue;
    IXmlAttr* text = node->Attribute(L"text");
    IXmlAttr* width = node->Attribute(L"width");
    IXmlAttr* weight = node->Attribute(L"weight");
    IXmlAttr* sort = node->Attribute(L"sort");
    IXmlAttr* visible = node->Attribute(L"visible");
    int i = InsertItem(-1, detail::ToUtf8(text ? text->Value() : node->Text()).c_str(), width ? width->AsInt(50) : 50,
                       0, 0, FALSE, weight ? (float)wcstod(weight->Value(), nullptr) : 0.0f);
    // sort and visible are set on the inserted item directly, so no event is raised.
    if (sort) m_items[i].stFlag = (UINT)sort->AsInt(ST_NULL);
    if (visible) m_items[i].visible = visible->AsInt(1) != 0;
  }
}

}  // namespace KUVO
