// Events: the event-argument interface, the event ids and the enumerations that events carry.
// Slot orders are binary contracts: append only.
#pragma once
#include "IObject.h"

namespace KUVO {

// Event ids.
enum {
  EVT_INIT = 8000,
  EVT_EXIT = 8001,
  EVT_TIMER = 8002,
  EVT_SETFOCUS = 8100,
  EVT_KILLFOCUS = 8101,
  EVT_CREATE = 8102,
  EVT_INIT_FINISH = 8103,
  EVT_DESTROY = 8104,
  EVT_SIZE = 8105,
  EVT_VISIBLECHANGED = 8106,
  EVT_STATECHANGED = 8107,
  EVT_CAPTURECHANGED = 8108,
  EVT_MOUSE_CLICK = 8109,
  EVT_UPDATE_TOOLTIP = 8110,
  EVT_ANIMATION_START = 8111,
  EVT_ANIMATION_STOP = 8112,
  EVT_ANIMATION_REPEAT = 8113,
  EVT_POS = 8114,
  EVT_KEYDOWN = 8200,
  EVT_MOUSE_HOVER = 9000,
  EVT_MOUSE_LEAVE = 9001,
  EVT_CMD = 10000,
  EVT_MENU_CMD = 10001,
  EVT_CTXMENU = 10002,
  EVT_SCROLLVIEW_ORIGINCHANGED = 10003,
  EVT_SCROLLVIEW_SIZECHANGED = 10004,
  EVT_SCROLL = 10005,
  EVT_OFEVENT = 10006,
  EVT_OFPANEL = 10007,
  EVT_ITEMPANEL_CLICK = 10008,
  EVT_ITEMPANEL_RCLICK = 10009,
  EVT_ITEMPANEL_CLICK_UP = 10010,
  EVT_ITEMPANEL_RCLICK_UP = 10011,
  EVT_ITEMPANEL_DBCLICK = 10012,
  EVT_ITEMPANEL_HOVER = 10013,
  EVT_ITEMPANEL_LEAVE = 10014,
  EVT_RADIOGROUP_CHECK_CHANGED = 10100,
  EVT_TAB_SELCHANGING = 11000,
  EVT_TAB_SELCHANGED = 11001,
  EVT_TAB_ITEMHOVER = 11002,
  EVT_TAB_ITEMLEAVE = 11003,
  EVT_LB_SELCHANGING = 12000,
  EVT_LB_SELCHANGED = 12001,
  EVT_LB_DBCLICK = 12002,
  EVT_LC_SELCHANGING = 13000,
  EVT_LC_SELCHANGED = 13001,
  EVT_LC_ITEMDELETED = 13002,
  EVT_LC_DBCLICK = 13003,
  EVT_TV_SELCHANGING = 14000,
  EVT_TV_SELCHANGED = 14001,
  EVT_TC_SELCHANGING = 15000,
  EVT_TC_SELCHANGED = 15001,
  EVT_TC_EXPAND = 15002,
  EVT_TC_CHECKSTATE = 15003,
  EVT_TC_DBCLICK = 15004,
  EVT_CB_BEFORE_CLOSEUP = 15005,
  EVT_LV_SELCHANGING = 15100,
  EVT_LV_SELCHANGED = 15101,
  EVT_LV_ITEMCLICK = 15102,
  EVT_RE_NOTIFY = 16000,
  EVT_RE_MENU = 16001,
  EVT_SLIDER_POS = 17000,
  EVT_HEADER_CLICK = 18000,
  EVT_HEADER_ITEMCHANGING = 18001,
  EVT_HEADER_ITEMCHANGED = 18002,
  EVT_HEADER_ITEMSWAP = 18003,
  EVT_HEADER_RELAYOUT = 18004,
  EVT_CB_SELCHANGE = 19000,
  EVT_CB_DROPDOWN = 19001,
  EVT_CALENDAR_SELDAY = 20000,
  EVT_CALENDAR_SETDATE = 20001,
  EVT_CALENDAREX_CHANGED = 20002,
  EVT_DATETIME_CHANGED = 20003,
  EVT_SPIN_VALUE2STRING = 21000,
  EVT_SPLIT_PANE_MOVED = 22000,
  EVT_IMAGE_ANI_START = 22100,
  EVT_IMAGE_ANI_STOP = 22101,
  EVT_IMAGE_ANI_REPEAT = 22102,
  EVT_SELECTMENU = 22150,
  EVT_POPMENU = 22151,
  EVT_HOT_KEY_SET = 23000,
  EVT_EXTERNAL_BEGIN = 10000000,
};

// Which button did what (EventMouseClick::clickId).
enum _MouseClickId : int {
  MOUSE_LBTN_DOWN = 0,
  MOUSE_LBTN_UP = 1,
  MOUSE_LBTN_DBCLICK = 2,
  MOUSE_RBTN_DOWN = 3,
  MOUSE_RBTN_UP = 4,
  MOUSE_RBTN_DBCLICK = 5,
  MOUSE_MBTN_DOWN = 6,
  MOUSE_MBTN_UP = 7,
  MOUSE_MBTN_DBCLICK = 8,
};

// What moved a slider's thumb (EventSliderPos::action).
enum _SliderBarAction : int {
  SBA_MOUSE_DOWN = 0,
  SBA_MOUSE_MOVING = 1,
  SBA_MOUSE_UP = 2,
};

// Slots from 19 on (after IObject's). GetID answers the event id, GetObjectClass the event's
// framework class name ("on_command", "on_menu_command", ...).
struct IEvtArgs : public IObject {
  // The object that raised the event.
  virtual IObject* Sender() = 0;
  // The id and name of the window where the event started.
  virtual int IdFrom() const = 0;
  virtual void SetIdFrom(int id) = 0;
  virtual const wchar_t* NameFrom() const = 0;
  virtual void SetNameFrom(const wchar_t* name) = 0;
  // While set, the event goes on from the window to its parents and its host.
  virtual BOOL IsBubbleUp() const = 0;
  virtual void SetBubbleUp(BOOL bBubbleUp) = 0;
  // How many handlers have handled the event.
  virtual UINT HandleCount() const = 0;
  virtual void IncreaseHandleCount() = 0;
  // What the raiser attached to the event (a timer's user data), NULL when nothing.
  virtual void* Data() = 0;
};

}  // namespace KUVO
