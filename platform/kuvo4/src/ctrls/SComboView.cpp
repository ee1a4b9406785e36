// The combo view.
#include "SComboView.h"

#include <algorithm>

namespace KUVO {

SComboView::SComboView() : m_pListView(new SListView()) {}

SComboView::~SComboView() {
  m_pListView->Destroy();
  m_pListView->Release();
}

BOOL SComboView::Destroy() {
  m_pListView->Destroy();
  return TComboBase::Destroy();
}

// The adapter holds a reference for the call, and a negative count gives 0, so a missing or empty
// adapter means no items.
int SComboView::ItemCount() const {
  ILvAdapter* adapter = m_pListView->GetAdapter();
  if (!adapter) return 0;
  adapter->AddRef();
  int n = std::max(0, adapter->getCount());
  adapter->Release();
  return n;
}

// Without an adapter the text is empty; otherwise the item's description is converted to UTF-8.
std::string SComboView::ItemText(int iItem) const {
  ILvAdapter* adapter = m_pListView->GetAdapter();
  if (!adapter) return std::string();
  SStringW desc;
  adapter->AddRef();
  adapter->getItemDesc(iItem, &desc);
  adapter->Release();
  return detail::ToUtf8(desc.c_str());
}

}  // namespace KUVO
