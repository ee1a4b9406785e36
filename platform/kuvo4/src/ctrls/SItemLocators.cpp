// The views' default item locators. Positions down the content are never negative: an item before
// the first (a negative index) is at the top; in a tile view its left edge lies before the row's start.
#include "SItemLocators.h"

#include <algorithm>

#include "Geometry.h"

namespace KUVO {

int SListViewItemLocator::GetTotalHeight(int nItems) const { return std::max(0, Product(nItems, m_nHeight)); }

int SListViewItemLocator::Item2Position(int iItem) const { return std::max(0, Product(iItem, m_nHeight)); }

int SListViewItemLocator::Position2Item(int position, int nItems) const {
  if (position < 0) return -1;
  int row = position / m_nHeight;
  return row < nItems ? row : -1;
}

int STileViewItemLocator::GetCountInRow() const { return std::max(1, m_nWidth / m_cx); }

tagRECT STileViewItemLocator::GetItemRect(int iItem) const {
  int perRow = GetCountInRow();
  int left = (iItem % perRow) * m_cx;  // within the view's width
  int top = std::max(0, Product(iItem / perRow, m_cy));
  return tagRECT{left, top, std::max(0, Sum(left, m_cx)), Sum(top, m_cy)};
}

int STileViewItemLocator::GetTotalHeight(int nItems) const {
  int perRow = GetCountInRow();
  // The full rows and a last one partly filled (counted without adding up past INT_MAX items).
  int rows = nItems / perRow + (nItems % perRow > 0 ? 1 : 0);
  return std::max(0, Product(rows, m_cy));
}

int STileViewItemLocator::Position2Item(int position, int nItems) const {
  if (position < 0) return -1;
  // A first item stopped at INT_MAX is past every count.
  int first = Product(position / m_cy, GetCountInRow());
  return first < nItems ? first : -1;
}

}  // namespace KUVO
