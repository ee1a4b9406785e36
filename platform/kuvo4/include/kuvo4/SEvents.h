// The framework's event structures: SEvtArgs, then each event's own members in declaration order.
// Each structure answers IsClass for its framework class name (kClassName) and carries its event
// id (kEventId). Structures and members are binary contracts: append only.
#pragma once
#include "SEvtArgs.h"

namespace KUVO {

// The id, the class name and the constructor (from the sender) of an event structure.
#define KUVO_EVENT_CLASS(Name, Id, ClassName)             \
  static constexpr int kEventId = Id;                     \
  static constexpr const wchar_t* kClassName = ClassName; \
  explicit Name(IObject* pSender = NULL) : SEvtArgs(pSender, Id, ClassName) {}

// ---- the 65 event structures that scripts narrow events to ----

struct EventMenuCmd : public SEvtArgs {
  KUVO_EVENT_CLASS(EventMenuCmd, EVT_MENU_CMD, L"on_menu_command")
  int menuId = 0;
};

struct EventTimer : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTimer, EVT_TIMER, L"on_timer")
  unsigned int uID = 0;
};

struct EventSwndSize : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndSize, EVT_SIZE, L"on_size")
  tagSIZE szWnd = {};
};

struct EventScroll : public SEvtArgs {
  KUVO_EVENT_CLASS(EventScroll, EVT_SCROLL, L"on_scroll")
  int nSbCode = 0;
  int nPos = 0;
  int bVertical = 0;
};

struct EventSpinValue2String : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSpinValue2String, EVT_SPIN_VALUE2STRING, L"on_spin_valuetostring")
  int bInit = 0;
  int nValue = 0;
  IStringA* strValue = NULL;
};

struct EventSwndStateChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndStateChanged, EVT_STATECHANGED, L"on_state_changed")
  unsigned int dwOldState = 0;
  unsigned int dwNewState = 0;
};

struct EventSwndCaptureChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndCaptureChanged, EVT_CAPTURECHANGED, L"on_capture_changed")
  int bCaptured = 0;
};

struct EventSwndVisibleChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndVisibleChanged, EVT_VISIBLECHANGED, L"on_visible_changed")
  int bVisible = 0;
};

struct EventSwndAnimationStart : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndAnimationStart, EVT_ANIMATION_START, L"on_animation_start")
  IAnimation* pAni = NULL;
};

struct EventSwndAnimationStop : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndAnimationStop, EVT_ANIMATION_STOP, L"on_animation_stop")
  IAnimation* pAni = NULL;
};

struct EventSwndAnimationRepeat : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndAnimationRepeat, EVT_ANIMATION_REPEAT, L"on_animation_repeat")
  IAnimation* pAni = NULL;
};

struct EventKeyDown : public SEvtArgs {
  KUVO_EVENT_CLASS(EventKeyDown, EVT_KEYDOWN, L"on_key_down")
  unsigned int nChar = 0;
  unsigned int nFlags = 0;
  int bCancel = 0;
};

struct EventSwndUpdateTooltip : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndUpdateTooltip, EVT_UPDATE_TOOLTIP, L"on_update_tooltip")
  IStringA* strToolTip = NULL;
  int bUpdated = 0;
};

struct EventRadioGroupCheckChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventRadioGroupCheckChanged, EVT_RADIOGROUP_CHECK_CHANGED, L"on_radiogroup_check_changed")
  IWindow* pChecked = NULL;
};

struct EventItemPanelRclick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelRclick, EVT_ITEMPANEL_RCLICK, L"on_itemparem_rclick")
  unsigned long wParam = 0;
  long lParam = 0;
};

struct EventItemPanelDbclick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelDbclick, EVT_ITEMPANEL_DBCLICK, L"on_itempanel_dbclick")
  unsigned long wParam = 0;
  long lParam = 0;
};

struct EventItemPanelClick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelClick, EVT_ITEMPANEL_CLICK, L"on_itempanel_click")
  unsigned long wParam = 0;
  long lParam = 0;
};

struct EventItemPanelRclickUp : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelRclickUp, EVT_ITEMPANEL_RCLICK_UP, L"on_itemparem_rclick_up")
  unsigned long wParam = 0;
  long lParam = 0;
};

struct EventItemPanelClickUp : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelClickUp, EVT_ITEMPANEL_CLICK_UP, L"on_itempanel_click_up")
  unsigned long wParam = 0;
  long lParam = 0;
};

struct EventItemPanelHover : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelHover, EVT_ITEMPANEL_HOVER, L"on_itempanel_hover")
  unsigned long wParam = 0;
  long lParam = 0;
};

struct EventMouseClick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventMouseClick, EVT_MOUSE_CLICK, L"on_mouse_click")
  tagPOINT pt = {};
  unsigned int uFlags = 0;
  _MouseClickId clickId = MOUSE_LBTN_DOWN;
  int bHover = 0;
};

struct EventCtxMenu : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCtxMenu, EVT_CTXMENU, L"on_conext_menu")
  tagPOINT pt = {};
  int bCancel = 0;
};

struct EventSetFocus : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSetFocus, EVT_SETFOCUS, L"on_set_focus")
  unsigned int wndOld = 0;
};

struct EventKillFocus : public SEvtArgs {
  KUVO_EVENT_CLASS(EventKillFocus, EVT_KILLFOCUS, L"on_kill_focus")
  unsigned int wndFocus = 0;
};

struct EventScrollViewOriginChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventScrollViewOriginChanged, EVT_SCROLLVIEW_ORIGINCHANGED, L"on_scrollview_origin_changed")
  tagPOINT ptOldOrigin = {};
  tagPOINT ptNewOrigin = {};
};

struct EventScrollViewSizeChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventScrollViewSizeChanged, EVT_SCROLLVIEW_SIZECHANGED, L"on_scrollview_size_changed")
  tagSIZE szOldViewSize = {};
  tagSIZE szNewViewSize = {};
};

struct EventOfEvent : public SEvtArgs {
  KUVO_EVENT_CLASS(EventOfEvent, EVT_OFEVENT, L"on_event_of_event")
  IEvtArgs* pOrgEvt = NULL;
};

struct EventOfPanel : public SEvtArgs {
  KUVO_EVENT_CLASS(EventOfPanel, EVT_OFPANEL, L"on_event_of_panel")
  IWindow* pPanel = NULL;
  IEvtArgs* pOrgEvt = NULL;
};

struct EventTabSelChanging : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTabSelChanging, EVT_TAB_SELCHANGING, L"on_tab_sel_changing")
  unsigned int uOldSel = 0;
  unsigned int uNewSel = 0;
  int bCancel = 0;
};

struct EventTabSelChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTabSelChanged, EVT_TAB_SELCHANGED, L"on_tab_sel_changed")
  unsigned int uOldSel = 0;
  unsigned int uNewSel = 0;
};

struct EventTabItemHover : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTabItemHover, EVT_TAB_ITEMHOVER, L"on_tab_item_hover")
  int iHover = 0;
};

struct EventTabItemLeave : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTabItemLeave, EVT_TAB_ITEMLEAVE, L"on_tab_item_leave")
  int iLeave = 0;
};

struct EventLBSelChanging : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLBSelChanging, EVT_LB_SELCHANGING, L"on_listbox_sel_changing")
  int nNewSel = 0;
  int nOldSel = 0;
  int bCancel = 0;
};

struct EventLBSelChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLBSelChanged, EVT_LB_SELCHANGED, L"on_listbox_sel_changed")
  int nNewSel = 0;
  int nOldSel = 0;
};

struct EventLBDbClick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLBDbClick, EVT_LB_DBCLICK, L"on_listbox_item_dbclick")
  int nCurSel = 0;
};

struct EventLVSelChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLVSelChanged, EVT_LV_SELCHANGED, L"on_listview_select_changed")
  int iOldSel = 0;
  int iNewSel = 0;
};

struct EventLVSelChanging : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLVSelChanging, EVT_LV_SELCHANGING, L"on_listview_select_changing")
  int iOldSel = 0;
  int iNewSel = 0;
  int bCancel = 0;
};

struct EventTVSelChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTVSelChanged, EVT_TV_SELCHANGED, L"on_treeview_select_changed")
  unsigned long hOldSel = 0;
  unsigned long hNewSel = 0;
};

struct EventTVSelChanging : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTVSelChanging, EVT_TV_SELCHANGING, L"on_treeview_select_changing")
  unsigned long hOldSel = 0;
  unsigned long hNewSel = 0;
  int bCancel = 0;
};

struct EventRENotify : public SEvtArgs {
  KUVO_EVENT_CLASS(EventRENotify, EVT_RE_NOTIFY, L"on_richedit_notify")
  unsigned int iNotify = 0;
  void* pv = NULL;
  int hr = 0;
};

struct EventREMenu : public SEvtArgs {
  KUVO_EVENT_CLASS(EventREMenu, EVT_RE_MENU, L"on_richedit_menu")
  unsigned int uCmd = 0;
};

struct EventSliderPos : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSliderPos, EVT_SLIDER_POS, L"on_slider_pos")
  int nPos = 0;
  _SliderBarAction action = SBA_MOUSE_DOWN;
};

struct EventHeaderClick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventHeaderClick, EVT_HEADER_CLICK, L"on_header_click")
  int iItem = 0;
};

struct EventHeaderItemChanging : public SEvtArgs {
  KUVO_EVENT_CLASS(EventHeaderItemChanging, EVT_HEADER_ITEMCHANGING, L"on_header_item_changing")
  int iItem = 0;
  int nWidth = 0;
};

struct EventHeaderItemChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventHeaderItemChanged, EVT_HEADER_ITEMCHANGED, L"on_header_item_changed")
  int iItem = 0;
  int nWidth = 0;
};

struct EventHeaderItemSwap : public SEvtArgs {
  KUVO_EVENT_CLASS(EventHeaderItemSwap, EVT_HEADER_ITEMSWAP, L"on_header_item_swap")
  int iOldIndex = 0;
  int iNewIndex = 0;
};

struct EventCBSelChange : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCBSelChange, EVT_CB_SELCHANGE, L"on_combobox_sel_change")
  int nCurSel = 0;
};

struct EventCBDropdown : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCBDropdown, EVT_CB_DROPDOWN, L"on_combobox_dropdown")
  void* pDropDown = NULL;
};

struct EventCBBeforeCloseUp : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCBBeforeCloseUp, EVT_CB_BEFORE_CLOSEUP, L"on_combobox_before_closeup")
  int bCloseBlock = 0;
};

struct EventLCSelChanging : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLCSelChanging, EVT_LC_SELCHANGING, L"on_listctrl_sel_changing")
  int nNewSel = 0;
  int nOldSel = 0;
  int bCancel = 0;
};

struct EventLCSelChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLCSelChanged, EVT_LC_SELCHANGED, L"on_listctrl_sel_changed")
  int nNewSel = 0;
  int nOldSel = 0;
};

struct EventLCDbClick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLCDbClick, EVT_LC_DBCLICK, L"on_listctrl_item_dbclick")
  int nCurSel = 0;
};

struct EventLCItemDeleted : public SEvtArgs {
  KUVO_EVENT_CLASS(EventLCItemDeleted, EVT_LC_ITEMDELETED, L"on_listctrl_del_item")
  int nItem = 0;
  long dwData = 0;
};

struct EventCalendarSelDay : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCalendarSelDay, EVT_CALENDAR_SELDAY, L"on_calendar_sel_day")
  unsigned short wOldDay = 0;
  unsigned short wNewDay = 0;
};

struct EventCalendarExChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCalendarExChanged, EVT_CALENDAREX_CHANGED, L"on_calendarex_changed")
  unsigned short iNewDay = 0;
  unsigned short iNewMonth = 0;
  unsigned short iNewYear = 0;
  int nBtnType = 0;
};

struct EventDateTimeChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventDateTimeChanged, EVT_DATETIME_CHANGED, L"on_datetime_changed")
  _SYSTEMTIME newTime = {};
};

struct EventTCSelChanging : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTCSelChanging, EVT_TC_SELCHANGING, L"on_treectrl_sel_changing")
  unsigned long hOldSel = 0;
  unsigned long hNewSel = 0;
  int bCancel = 0;
};

struct EventTCSelChanged : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTCSelChanged, EVT_TC_SELCHANGED, L"on_treectrl_sel_changed")
  unsigned long hOldSel = 0;
  unsigned long hNewSel = 0;
};

struct EventTCCheckState : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTCCheckState, EVT_TC_CHECKSTATE, L"on_treectrl_item_check")
  unsigned long hItem = 0;
  unsigned int uCheckState = 0;
};

struct EventTCExpand : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTCExpand, EVT_TC_EXPAND, L"on_treectrl_item_expand")
  unsigned long hItem = 0;
  int bCollapsed = 0;
};

struct EventTCDbClick : public SEvtArgs {
  KUVO_EVENT_CLASS(EventTCDbClick, EVT_TC_DBCLICK, L"on_treectrl_item_dbclick")
  unsigned long hItem = 0;
  int bCancel = 0;
};

struct EventSplitPaneMoved : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSplitPaneMoved, EVT_SPLIT_PANE_MOVED, L"on_split_pane_moved")
  tagRECT rcPane = {};
};

struct EventSelectMenu : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSelectMenu, EVT_SELECTMENU, L"on_select_menu")
  unsigned int nMenuId = 0;
  void* pMenu = NULL;
};

struct EventPopMenu : public SEvtArgs {
  KUVO_EVENT_CLASS(EventPopMenu, EVT_POPMENU, L"on_pop_menu")
  unsigned int nMenuIndex = 0;
  void* pMenu = NULL;
};

struct EventSetHotKey : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSetHotKey, EVT_HOT_KEY_SET, L"on_hot_key_set_event")
  unsigned short vKey = 0;
  unsigned short wModifiers = 0;
};

// ---- events the framework raises that scripts read through IEvtArgs alone ----

struct EventCmd : public SEvtArgs {
  KUVO_EVENT_CLASS(EventCmd, EVT_CMD, L"on_command")
};

struct EventInit : public SEvtArgs {
  KUVO_EVENT_CLASS(EventInit, EVT_INIT, L"on_init")
};

struct EventExit : public SEvtArgs {
  KUVO_EVENT_CLASS(EventExit, EVT_EXIT, L"on_exit")
};

struct EventSwndCreate : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndCreate, EVT_CREATE, L"on_create")
};

struct EventSwndInitFinish : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndInitFinish, EVT_INIT_FINISH, L"on_init_finish")
};

struct EventSwndDestroy : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndDestroy, EVT_DESTROY, L"on_destroy")
};

struct EventSwndPos : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndPos, EVT_POS, L"on_pos")
};

struct EventSwndMouseHover : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndMouseHover, EVT_MOUSE_HOVER, L"on_mouse_hover")
};

struct EventSwndMouseLeave : public SEvtArgs {
  KUVO_EVENT_CLASS(EventSwndMouseLeave, EVT_MOUSE_LEAVE, L"on_mouse_leave")
};

struct EventItemPanelLeave : public SEvtArgs {
  KUVO_EVENT_CLASS(EventItemPanelLeave, EVT_ITEMPANEL_LEAVE, L"on_itempanel_leave")
};

#undef KUVO_EVENT_CLASS

}  // namespace KUVO
