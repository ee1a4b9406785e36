// The framework's control classes: for each control interface, the window class name of the
// control that implements it, its interface id and the interface it extends. A control answers
// the class test for its class and the classes above it, and the interface query for its
// interface and those above it.
#pragma once
#include "kuvo4/kuvo4.h"

namespace KUVO {

// CtrlClass<I>: kName (the window class name, NULL for ICtrl), Iid(), and Parent (void above ICtrl).
template <class I>
struct CtrlClass;

#define KUVO_CTRL_CLASS(I, ParentI, name, iid)    \
  template <>                                     \
  struct CtrlClass<I> {                           \
    typedef ParentI Parent;                       \
    static constexpr const wchar_t* kName = name; \
    static const GUID& Iid() { return iid; }      \
  };

KUVO_CTRL_CLASS(ICtrl, void, nullptr, IID_ICtrl)
KUVO_CTRL_CLASS(IOsrPanel, ICtrl, L"osrPanel", IID_IOsrPanel)
KUVO_CTRL_CLASS(IItemPanel, IOsrPanel, L"ItemPanel", IID_IItemPanel)
KUVO_CTRL_CLASS(IPanel, ICtrl, L"div", IID_IPanel)
KUVO_CTRL_CLASS(IScrollView, IPanel, L"scrollview", IID_IScrollView)
KUVO_CTRL_CLASS(IImageWnd, ICtrl, L"img", IID_IImageWnd)
KUVO_CTRL_CLASS(IAnimateImgWnd, ICtrl, L"animateimg", IID_IAnimateImgWnd)
KUVO_CTRL_CLASS(IProgress, ICtrl, L"progress", IID_IProg)
KUVO_CTRL_CLASS(IIconWnd, ICtrl, L"icon", IID_IIconWnd)
KUVO_CTRL_CLASS(IStackView, ICtrl, L"stack", IID_IStackView)
KUVO_CTRL_CLASS(IListBox, IPanel, L"listbox", IID_IListBox)
KUVO_CTRL_CLASS(IComboBase, ICtrl, L"combobase", IID_IComboBase)
KUVO_CTRL_CLASS(IComboBox, IComboBase, L"combobox", IID_IComboBox)
KUVO_CTRL_CLASS(IComboView, IComboBase, L"comboview", IID_IComboView)
KUVO_CTRL_CLASS(ITreeCtrl, IPanel, L"treectrl", IID_ITreeCtrl)
KUVO_CTRL_CLASS(IListView, IPanel, L"listview", IID_IListView)
KUVO_CTRL_CLASS(IMcListView, IPanel, L"mclistview", IID_IMcListView)
KUVO_CTRL_CLASS(ITileView, IPanel, L"tileview", IID_ITileView)
KUVO_CTRL_CLASS(ITreeView, IPanel, L"treeview", IID_ITreeView)
KUVO_CTRL_CLASS(IHeaderCtrl, ICtrl, L"header", IID_IHeaderCtrl)
KUVO_CTRL_CLASS(IEdit, ICtrl, L"edit", IID_IEdit)
KUVO_CTRL_CLASS(IRichEdit, IPanel, L"richedit", IID_IRichEdit)
KUVO_CTRL_CLASS(IHotKeyCtrl, ICtrl, L"hotkey", IID_IHotKeyCtrl)
KUVO_CTRL_CLASS(IDateTimePicker, ICtrl, L"dateTimePicker", IID_IDateTimePicker)
KUVO_CTRL_CLASS(ISpinButtonCtrl, ICtrl, L"spinButton", IID_ISpinButtonCtrl)
KUVO_CTRL_CLASS(ITabPage, ICtrl, L"page", IID_ITabPage)
KUVO_CTRL_CLASS(ITabCtrl, ICtrl, L"tabctrl", IID_ITabCtrl)

#undef KUVO_CTRL_CLASS

}  // namespace KUVO
