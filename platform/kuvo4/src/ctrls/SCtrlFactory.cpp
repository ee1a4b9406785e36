// The controls that layouts create by window class name: one row per control class.
#include "SCtrlFactory.h"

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

// This is instantiated once per control class, so each row can hold a plain function pointer that
// makes a new window of that class as an SWindow*.
template <class C>
SWindow* Make() {
  return new C();
}

// Each row pairs the tag that layouts use with the maker of its class, so a new control needs only
// a row here and its include.
const WindowClassRow kControls[] = {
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

// The count is taken from the array's size, so it follows rows that are added or removed with no
// other change. The returned table is static and lasts as long as the program.
const WindowClassRow* ControlClasses(size_t* count) {
  *count = sizeof kControls / sizeof kControls[0];
  return kControls;
}

}  // namespace KUVO
