// The multi-column list view.
#include "SMCListView.h"

#include <cwchar>

namespace KUVO {

SWindow* SMCListView::Header() const {
  return m_swndHeader ? FromIWindow(SWindowMgr::GetWindow(m_swndHeader)) : nullptr;
}

IHeaderCtrl* SMCListView::GetIHeaderCtrl() const {
  SWindow* wnd = Header();
  if (!wnd) return nullptr;
  IObjRef* header = nullptr;
  wnd->QueryInterface(IID_IHeaderCtrl, &header);
  if (!header) return nullptr;
  header->Release();  // the header lives as the view's child; the answer takes no reference
  // Control interfaces begin with IObjRef (single inheritance): the same address.
  return reinterpret_cast<IHeaderCtrl*>(header);
}

int SMCListView::InsertColumn(int nIndex, const char* pszText, int nWidth, UINT fmt, long lParam, BOOL bDpiAware,
                              float fWeight) {
  if (nIndex < 0 || nIndex > (int)m_columns.size()) nIndex = (int)m_columns.size();
  m_columns.insert(m_columns.begin() + nIndex, Column{pszText ? pszText : "", nWidth, fmt, lParam, bDpiAware, fWeight});
  // The header shows the columns: its items follow them.
  if (IHeaderCtrl* header = GetIHeaderCtrl())
    header->InsertItem(nIndex, pszText, nWidth, fmt, lParam, bDpiAware, fWeight);
  return nIndex;
}

void SMCListView::DeleteColumn(int iCol) {
  if (iCol < 0 || iCol >= (int)m_columns.size()) return;
  m_columns.erase(m_columns.begin() + iCol);
  if (IHeaderCtrl* header = GetIHeaderCtrl()) header->DeleteItem(iCol);
}

int SMCListView::SetAttributeW(const wchar_t* pszAttr, const wchar_t* pszValue, BOOL bLoading) {
  int ret = TListView::SetAttributeW(pszAttr, pszValue, bLoading);
  if (!ret) return ret;
  int v = (int)wcstol(pszValue ? pszValue : L"", nullptr, 10);
  if (wcscmp(pszAttr, L"itemHeight") == 0 && m_locator) {
    m_locator->SetItemHeight(v);
    Relayout();
  } else if (wcscmp(pszAttr, L"headerHeight") == 0 && v >= 0) {
    m_nHeaderHeight = v;
    if (SWindow* header = Header()) header->SetPos((L"0,0,-0," + std::to_wstring(v)).c_str());
    Relayout();
  }
  return ret;
}

void SMCListView::OnInitFinished(IXmlNode* pXmlNode) {
  TListView::OnInitFinished(pXmlNode);
  if (m_swndHeader) return;
  SWindow* header = CreateByClass(L"header");
  InsertIChild(header, nullptr);
  header->SetPos((L"0,0,-0," + std::to_wstring(m_nHeaderHeight)).c_str());
  m_swndHeader = header->GetSwnd();
  header->Release();  // the structure holds it
}

}  // namespace KUVO
