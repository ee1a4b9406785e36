// The list box.
#include "SListBox.h"

#include <algorithm>
#include <cctype>
#include <cwchar>

#include "Geometry.h"
#include "LayoutItems.h"

namespace KUVO {

namespace {

// Whether `text` begins with `prefix`, ignoring the case of ASCII letters.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  // An empty prefix matches any text. Each character goes through unsigned char before tolower,
  // which keeps negative char values out of it.
  size_t n = strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; i++)
    if (tolower((unsigned char)text[i]) != tolower((unsigned char)prefix[i])) return false;
  return true;
}

}  // namespace

// -1 clears the selection, and any other index outside the items is refused. Choosing the current
// selection again returns TRUE and raises nothing.
BOOL SListBox::SetCurSel(int nIndex, BOOL bNotifyChange) {
  if (nIndex != -1 && !Valid(nIndex)) return FALSE;
  if (nIndex == m_iSel) return TRUE;
  // This reference keeps the list alive while handlers of the two events run.
  AddRef();
  if (bNotifyChange) {
    EventLBSelChanging evt(this);
    evt.nNewSel = nIndex;
    evt.nOldSel = m_iSel;
    RaiseEvent(&evt, TRUE);
    // A handler may have cancelled, or changed the items.
    if (evt.bCancel || IsDestroyed() || (nIndex != -1 && !Valid(nIndex))) {
      Release();
      return FALSE;
    }
  }
  // The old selection is read after the changing event, because a handler may have moved it.
  int old = m_iSel;
  m_iSel = nIndex;
  // The changed event is raised only if the list outlived the changing handlers.
  if (bNotifyChange && !IsDestroyed()) {
    EventLBSelChanged evt(this);
    evt.nNewSel = nIndex;
    evt.nOldSel = old;
    RaiseEvent(&evt, TRUE);
  }
  Release();
  return TRUE;
}

// This is the row at the top of the scroll. For example, a scroll position of 45 with rows 20 high
// gives row 2.
int SListBox::GetTopIndex() const { return GetScrollPos(TRUE) / m_nItemHeight; }

BOOL SListBox::SetTopIndex(int nIndex) {
  if (!Valid(nIndex)) return FALSE;
  // This scrolls so that the row's top is at the view's top. For example, index 3 with rows 20
  // high goes to 60.
  ScrollTo(TRUE, Product(nIndex, m_nItemHeight), SB_THUMBPOSITION);
  return TRUE;
}

void SListBox::SetItemHeight(int nItemHeight) {
  // Heights of 0 or below are ignored, so the row height is never 0 when GetTopIndex divides by
  // it.
  if (nItemHeight <= 0) return;
  m_nItemHeight = nItemHeight;
  UpdateExtent();
}

long SListBox::GetItemData(int nIndex) const { return Valid(nIndex) ? m_items[nIndex].data : 0; }

BOOL SListBox::SetItemData(int nIndex, long lParam) {
  if (!Valid(nIndex)) return FALSE;
  m_items[nIndex].data = lParam;
  return TRUE;
}

BOOL SListBox::GetIText(int nIndex, BOOL, IStringA* str) const {
  if (!Valid(nIndex) || !str) return FALSE;
  const std::string& text = m_items[nIndex].text;
  str->Assign2(text.c_str(), (int)text.size());
  return TRUE;
}

void SListBox::DeleteAll() {
  m_items.clear();
  // Clearing the items also clears the selection.
  m_iSel = -1;
  UpdateExtent();
}

BOOL SListBox::DeleteString(int nIndex) {
  if (!Valid(nIndex)) return FALSE;
  m_items.erase(m_items.begin() + nIndex);
  // Deleting the selected row clears the selection. Deleting a row above it shifts it up: with
  // selection 5, deleting row 2 leaves it at 4.
  if (m_iSel == nIndex)
    m_iSel = -1;
  else if (m_iSel > nIndex)
    m_iSel--;
  UpdateExtent();
  return TRUE;
}

int SListBox::AddString(const char* lpszItem, int nImage, long lParam) {
  return InsertString(-1, lpszItem, nImage, lParam);
}

int SListBox::InsertString(int nIndex, const char* lpszItem, int nImage, long lParam) {
  // An index out of range, such as the -1 that AddString passes, appends the item; NULL text
  // becomes an empty string.
  if (nIndex < 0 || nIndex > (int)m_items.size()) nIndex = (int)m_items.size();
  m_items.insert(m_items.begin() + nIndex, Item{lpszItem ? lpszItem : "", nImage, lParam});
  // A selection at or after the insert point moves down: with selection 2, inserting at 2 makes it
  // 3. -1 stays -1.
  if (m_iSel >= nIndex) m_iSel++;
  UpdateExtent();
  return nIndex;
}

void SListBox::EnsureVisible(int nIndex) {
  if (!Valid(nIndex)) return;
  ScrollTo(TRUE, PosShowingCell(nIndex, m_nItemHeight, GetScrollPos(TRUE), ClientHeight()), SB_THUMBPOSITION);
}

int SListBox::FindString(int nFindAfter, const char* pszItem) const {
  int n = (int)m_items.size();
  if (!pszItem || n == 0) return -1;
  // The search starts after nFindAfter and wraps around; any value out of range starts at 0. With
  // 5 items and nFindAfter 3, rows 4, 0, 1, 2 and 3 are tried in that order.
  int start = (nFindAfter < -1 || nFindAfter >= n) ? 0 : nFindAfter + 1;
  for (int k = 0; k < n; k++) {
    int i = (start + k) % n;
    if (StartsWithNoCase(m_items[i].text, pszItem)) return i;
  }
  return -1;
}

BOOL SListBox::SetItemImage(int nIndex, int iImage) {
  if (!Valid(nIndex)) return FALSE;
  m_items[nIndex].image = iImage;
  return TRUE;
}

int SListBox::GetItemImage(int nIndex) { return Valid(nIndex) ? m_items[nIndex].image : -1; }

// The scroll range is the row count times the row height, against the client height.
void SListBox::UpdateExtent() { SetContentExtent(TRUE, Product(GetCount(), m_nItemHeight), ClientHeight()); }

void SListBox::UpdateChildrenPosition() {
  TPanel<IListBox>::UpdateChildrenPosition();
  // A new size changes the client height, so the scroll range is worked out again.
  UpdateExtent();
}

int SListBox::ItemFromPoint(POINT pt) const {
  RECT rc;
  GetWindowRect(&rc);
  if (!PtInRect(&rc, pt)) return -1;
  int row = CellAt(pt.y, rc.top, GetScrollPos(TRUE), m_nItemHeight);
  // A point below the last row hits no item.
  return row < GetCount() ? row : -1;
}

BOOL SListBox::SwndProc(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT* lResult) {
  // The base proc runs first; for WM_KEYDOWN its answer tells whether a handler took the key.
  BOOL ret = TPanel<IListBox>::SwndProc(uMsg, wParam, lParam, lResult);
  switch (uMsg) {
    case WM_LBUTTONDOWN: {
      int item = ItemFromPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      // A click is taken even when it lands on no row.
      if (item >= 0 && !IsDestroyed()) SetCurSel(item, TRUE);
      return TRUE;
    }
    case WM_LBUTTONDBLCLK: {
      int item = ItemFromPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (item >= 0 && !IsDestroyed()) {
        EventLBDbClick evt(this);
        evt.nCurSel = item;
        RaiseEvent(&evt, TRUE);
      }
      return TRUE;
    }
    case WM_KEYDOWN: {
      if (ret) return ret;  // cancelled by a handler of EVT_KEYDOWN
      int step = wParam == VK_UP ? -1 : wParam == VK_DOWN ? 1 : 0;
      if (!step || m_items.empty()) return FALSE;
      // With no selection, the move starts at row 0. Otherwise it is clamped to the rows: up from
      // row 0 stays at 0, and SetCurSel then raises nothing.
      int next = std::min(std::max(m_iSel < 0 ? 0 : m_iSel + step, 0), (int)m_items.size() - 1);
      AddRef();
      // The list shows the selection only when the move was not refused and the list survived its
      // handlers.
      if (SetCurSel(next, TRUE) && !IsDestroyed()) EnsureVisible(m_iSel);
      Release();
      return TRUE;
    }
    default:
      return ret;
  }
}

int SListBox::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                           BOOL bLoading) {
  int ret = TPanel<IListBox>::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
  if (!ret) return ret;
  // The value is parsed for both attributes, and a missing one reads as 0; SetItemHeight ignores
  // 0, and "curSel" is set without events.
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  if (wcscmp(pszAttr, L"itemHeight") == 0)
    SetItemHeight(v);
  else if (wcscmp(pszAttr, L"curSel") == 0)
    SetCurSel(v, FALSE);
  return ret;
}

void SListBox::OnInitFinished(IXmlNode* pXmlNode) {
  TPanel<IListBox>::OnInitFinished(pXmlNode);
  // Each item listed in the layout is appended in order.
  ReadLayoutItems(pXmlNode,
                  [this](const std::string& text, int icon, long data) { AddString(text.c_str(), icon, data); });
  // "curSel" is applied again now that the items exist, since setting it on an empty list is
  // refused.
  if (const SAttrValue* sel = FindAttr(L"curSel")) SetCurSel((int)wcstol(sel->c_str(), nullptr, 10), FALSE);
  DestroyChildrenOfClass(L"items");
}

}  // namespace KUVO
