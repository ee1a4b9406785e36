// The views' default item locators.
#include "SItemLocators.h"

#include <algorithm>
#include <climits>

namespace KUVO {

namespace {
// Pixel extents stay within int, however many items there are.
int Extent(long long v) { return (int)std::min<long long>(std::max<long long>(v, 0), INT_MAX); }
}  // namespace

int SListViewItemLocator::GetTotalHeight(int nItems) const { return Extent((long long)nItems * m_nHeight); }

int SListViewItemLocator::Item2Position(int iItem) const { return Extent((long long)iItem * m_nHeight); }

int SListViewItemLocator::Position2Item(int position, int nItems) const {
  if (position < 0) return -1;
  int row = position / m_nHeight;
  return row < nItems ? row : -1;
}

int STileViewItemLocator::GetCountInRow() const { return std::max(1, m_nWidth / m_cx); }

tagRECT STileViewItemLocator::GetItemRect(int iItem) const {
  int perRow = GetCountInRow();
  int left = (iItem % perRow) * m_cx;
  int top = Extent((long long)(iItem / perRow) * m_cy);
  return tagRECT{left, top, Extent((long long)left + m_cx), Extent((long long)top + m_cy)};
}

int STileViewItemLocator::GetTotalHeight(int nItems) const {
  long long perRow = GetCountInRow();
  return Extent((nItems + perRow - 1) / perRow * m_cy);
}

int STileViewItemLocator::Position2Item(int position, int nItems) const {
  if (position < 0) return -1;
  long long first = (long long)(position / m_cy) * GetCountInRow();
  return first < nItems ? (int)first : -1;
}

}  // namespace KUVO
