// The multi-column list view.
#include "SMCListView.h"

#include <cwchar>

#include "SHeaderCtrl.h"

namespace KUVO {

namespace {

// The view's header: a click on one of its items also goes to the view (found by handle: the
// header may outlive it).
class SMcHeader : public SHeaderCtrl {
 public:
  // The view is kept by handle, so a header that outlives it finds nothing.
  explicit SMcHeader(SWND view) : m_swndView(view) {}

  BOOL FireEvent(IEvtArgs* evt) override {
    // The header handles the event itself first; only a click on a header that is still alive is
    // then passed on.
    BOOL handled = SHeaderCtrl::FireEvent(evt);
    if (evt && evt->GetID() == EVT_HEADER_CLICK && !IsDestroyed()) {
      int item = static_cast<EventHeaderClick*>(evt)->iItem;
      SWindow* view = FromIWindow(SWindowMgr::GetWindow(m_swndView));
      // A handle that no longer names a multi-column view is skipped.
      if (auto* mc = dynamic_cast<SMCListView*>(view)) mc->OnColumnClick(item);
    }
    return handled;
  }

 private:
  SWND m_swndView;
};

// Both sort arrows are cleared from every column before the clicked one gets its new arrow.
constexpr UINT kSortFlags = HDF_SORTUP | HDF_SORTDOWN;

}  // namespace

SWindow* SMCListView::Header() const {
  // The header is found by handle. It is NULL before OnInitFinished has made it, and after it has
  // gone.
  return m_swndHeader ? FromIWindow(SWindowMgr::GetWindow(m_swndHeader)) : nullptr;
}

IHeaderCtrl* SMCListView::GetIHeaderCtrl() const {
  SWindow* wnd = Header();
  if (!wnd) return nullptr;
  IObjRef* header = nullptr;
  wnd->QueryInterface(IID_IHeaderCtrl, &header);
  if (!header) return nullptr;
  header->Release();  // the header lives as the view's child; the answer takes no reference
  // The query answered the interface as its IObjRef base: the cast back to it.
  return static_cast<IHeaderCtrl*>(header);
}

int SMCListView::InsertColumn(int nIndex, const char* pszText, int nWidth, UINT fmt, long lParam, BOOL bDpiAware,
                              float fWeight) {
  // An index out of range appends the column.
  if (nIndex < 0 || nIndex > (int)m_columns.size()) nIndex = (int)m_columns.size();
  m_columns.insert(m_columns.begin() + nIndex, Column{pszText ? pszText : "", nWidth, fmt, lParam, bDpiAware, fWeight});
  // The header shows the columns: its items follow them.
  if (IHeaderCtrl* header = GetIHeaderCtrl())
    header->InsertItem(nIndex, pszText, nWidth, fmt, lParam, bDpiAware, fWeight);
  // The adapter is asked again for the names and visibility of every column.
  OnAdapterData();
  return nIndex;
}

void SMCListView::DeleteColumn(int iCol) {
  if (iCol < 0 || iCol >= (int)m_columns.size()) return;
  m_columns.erase(m_columns.begin() + iCol);
  if (IHeaderCtrl* header = GetIHeaderCtrl()) header->DeleteItem(iCol);
  OnAdapterData();
}

void SMCListView::OnAdapterData() {
  // Both the adapter and the view are held while script answers run, and the loop stops if another
  // adapter is set meanwhile.
  IMcAdapter* adapter = m_adapter;
  if (!adapter || IsDestroyed()) return;
  adapter->AddRef();
  AddRef();
  // Script answers may add or remove columns meanwhile: every step looks at the count again.
  for (int i = 0; i < (int)m_columns.size() && m_adapter == adapter; i++) {
    SStringW name;
    adapter->GetColumnName(i, &name);
    // The answer may have removed columns, so the index is checked again.
    if (i >= (int)m_columns.size()) break;
    // An empty name keeps the column's current text.
    if (!name.IsEmpty()) m_columns[i].text = SStrCpCvt::CvtW2A(name, CP_UTF8).c_str();
    BOOL visible = adapter->IsColumnVisible(i);
    if (i < (int)m_columns.size()) m_columns[i].visible = visible != FALSE;
    if (IHeaderCtrl* header = GetIHeaderCtrl())
      if (i < (int)header->GetItemCount()) header->SetItemVisible(i, visible);
  }
  if (m_adapter == adapter && !m_columns.empty()) {
    std::vector<int> widths;
    // Hidden columns pass a width of 0. For example, widths 100, 80 (hidden) and 50 give {100, 0,
    // 50}.
    for (const Column& c : m_columns) widths.push_back(c.visible ? c.width : 0);
    adapter->SetColumnsWidth(widths.data(), (int)widths.size());
  }
  Release();
  adapter->Release();
}

void SMCListView::OnColumnClick(int hit) {
  IMcAdapter* adapter = m_adapter;
  if (!adapter || IsDestroyed()) return;
  // Clicks outside the columns, or on a hidden column, are ignored.
  if (hit < 0 || hit >= (int)m_columns.size() || !m_columns[hit].visible) return;
  std::vector<UINT> fmts;
  for (int i = 0; i < (int)m_columns.size(); i++) {
    UINT fmt = m_columns[i].fmt & ~kSortFlags;
    // This toggles the clicked column: a column sorted up turns down, and any other state turns
    // up. The other columns lose their arrows.
    if (i == hit) fmt |= (m_columns[i].fmt & HDF_SORTUP) ? HDF_SORTDOWN : HDF_SORTUP;
    fmts.push_back(fmt);
  }
  adapter->AddRef();
  AddRef();
  // The adapter decides whether to sort. The new formats are kept only if it sorted, its adapter
  // is still set, and the column count did not change meanwhile.
  BOOL sorted = adapter->OnSort(hit, fmts.data(), (int)fmts.size());
  if (sorted && m_adapter == adapter && fmts.size() == m_columns.size()) {
    IHeaderCtrl* header = GetIHeaderCtrl();
    for (size_t i = 0; i < fmts.size(); i++) {
      m_columns[i].fmt = fmts[i];
      // The header shows the arrow of the column sorted by.
      if (header && i < header->GetItemCount())
        header->SetItemSort((int)i, (fmts[i] & HDF_SORTUP) ? ST_UP : (fmts[i] & HDF_SORTDOWN) ? ST_DOWN : ST_NULL);
    }
    Relayout(true);
  }
  Release();
  adapter->Release();
}

int SMCListView::SetAttribute(const wchar_t* pszAttr, size_t nameSize, const wchar_t* pszValue, size_t valueSize,
                              BOOL bLoading) {
  int ret = TListView::SetAttribute(pszAttr, nameSize, pszValue, valueSize, bLoading);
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
  // The header is made only once.
  if (m_swndHeader) return;
  // The header gets the view's handle, not a pointer to it.
  SWindow* header = new SMcHeader(GetSwnd());
  InsertIChild(header, nullptr);
  header->SetPos((L"0,0,-0," + std::to_wstring(m_nHeaderHeight)).c_str());
  // The view keeps its header only by handle, too.
  m_swndHeader = header->GetSwnd();
  header->Release();  // the structure holds it
}

}  // namespace KUVO
