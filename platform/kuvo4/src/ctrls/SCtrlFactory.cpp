// The controls that layouts create by window class name: one row per control class.
#include "SCtrlFactory.h"

#include <cwchar>
#include <string_view>
#include <unordered_map>

#include "SAnimateImgWnd.h"
#include "SComboBox.h"
#include "SComboView.h"
#include "SDateTimePicker.h"
#include "SEdit.h"
#include "SHeaderCtrl.h"
#include "SHotKeyCtrl.h"
#include "SIconWnd.h"
#include "SImageWnd.h"
#include "SItemPanel.h"
#include "SListBox.h"
#include "SListView.h"
#include "SMCListView.h"
#include "SPanel.h"
#include "SProgress.h"
#include "SRichEdit.h"
#include "SScrollView.h"
#include "SSpinButtonCtrl.h"
#include "SStackView.h"
#include "STabCtrl.h"
#include "STabPage.h"
#include "STileView.h"
#include "STreeCtrl.h"
#include "STreeView.h"

namespace KUVO {

namespace {

template <class C>
SWindow* Make() {
  return new C();
}

struct ControlClass {
  const wchar_t* name;
  SWindow* (*create)();
};

const ControlClass kControls[] = {
    {L"div", &Make<SPanel>},
    {L"scrollview", &Make<SScrollView>},
    {L"osrPanel", &Make<SOsrPanel>},
    {L"ItemPanel", &Make<SItemPanel>},
    {L"img", &Make<SImageWnd>},
    {L"animateimg", &Make<SAnimateImgWnd>},
    {L"progress", &Make<SProgress>},
    {L"icon", &Make<SIconWnd>},
    {L"stack", &Make<SStackView>},
    {L"listbox", &Make<SListBox>},
    {L"combobox", &Make<SComboBox>},
    {L"comboview", &Make<SComboView>},
    {L"treectrl", &Make<STreeCtrl>},
    {L"listview", &Make<SListView>},
    {L"mclistview", &Make<SMCListView>},
    {L"tileview", &Make<STileView>},
    {L"treeview", &Make<STreeView>},
    {L"header", &Make<SHeaderCtrl>},
    {L"edit", &Make<SEdit>},
    {L"richedit", &Make<SRichEdit>},
    {L"hotkey", &Make<SHotKeyCtrl>},
    {L"dateTimePicker", &Make<SDateTimePicker>},
    {L"spinButton", &Make<SSpinButtonCtrl>},
    {L"tabctrl", &Make<STabCtrl>},
    {L"page", &Make<STabPage>},
};

}  // namespace

SWindow* CreateControlByClass(const wchar_t* pszClassName) {
  if (!pszClassName) return nullptr;
  // Looked up by hash: a layout asks once per element.
  static const auto* byName = [] {
    auto* m = new std::unordered_map<std::wstring_view, SWindow* (*)()>();
    for (const ControlClass& c : kControls) m->emplace(c.name, c.create);
    return m;
  }();
  auto it = byName->find(pszClassName);
  return it == byName->end() ? nullptr : it->second();
}

}  // namespace KUVO
