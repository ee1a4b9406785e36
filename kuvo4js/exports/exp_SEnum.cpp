// The module's named constants: framework event ids, tree item handles, and the platform values that
// scripts pass by name.
#include "exports.h"
#include "qjsbind.h"

using namespace qjsbind;

namespace {

// One exported integer: name is a string literal and is the name the script sees, and value goes
// out as a 32-bit integer.
struct IntConst {
  const char* name;
  // Every value in both integer tables is non-negative and at most 10000000, so int32_t holds each
  // one unchanged.
  int32_t value;
};

// Export order is the table order (not sorted by value).
const IntConst kEvents[] = {
    {"EVT_INIT", 8000}, {"EVT_EXIT", 8001}, {"EVT_TIMER", 8002},
    {"EVT_SETFOCUS", 8100}, {"EVT_KILLFOCUS", 8101}, {"EVT_CREATE", 8102}, {"EVT_INIT_FINISH", 8103},
    {"EVT_DESTROY", 8104}, {"EVT_SIZE", 8105}, {"EVT_VISIBLECHANGED", 8106}, {"EVT_STATECHANGED", 8107},
    {"EVT_MOUSE_CLICK", 8109}, {"EVT_UPDATE_TOOLTIP", 8110}, {"EVT_ANIMATION_START", 8111},
    {"EVT_ANIMATION_STOP", 8112}, {"EVT_ANIMATION_REPEAT", 8113}, {"EVT_POS", 8114},
    {"EVT_KEYDOWN", 8200}, {"EVT_MOUSE_HOVER", 9000}, {"EVT_MOUSE_LEAVE", 9001},
    {"EVT_CMD", 10000}, {"EVT_MENU_CMD", 10001}, {"EVT_CTXMENU", 10002},
    {"EVT_SCROLLVIEW_ORIGINCHANGED", 10003}, {"EVT_SCROLLVIEW_SIZECHANGED", 10004}, {"EVT_SCROLL", 10005},
    {"EVT_OFEVENT", 10006}, {"EVT_OFPANEL", 10007}, {"EVT_ITEMPANEL_CLICK", 10008},
    {"EVT_ITEMPANEL_RCLICK", 10009}, {"EVT_ITEMPANEL_CLICK_UP", 10010}, {"EVT_ITEMPANEL_RCLICK_UP", 10011},
    {"EVT_ITEMPANEL_DBCLICK", 10012}, {"EVT_ITEMPANEL_HOVER", 10013}, {"EVT_ITEMPANEL_LEAVE", 10014},
    {"EVT_RADIOGROUP_CHECK_CHANGED", 10100},
    {"EVT_TAB_SELCHANGING", 11000}, {"EVT_TAB_SELCHANGED", 11001}, {"EVT_TAB_ITEMHOVER", 11002},
    {"EVT_TAB_ITEMLEAVE", 11003},
    {"EVT_LB_SELCHANGING", 12000}, {"EVT_LB_SELCHANGED", 12001}, {"EVT_LB_DBCLICK", 12002},
    {"EVT_LC_SELCHANGING", 13000}, {"EVT_LC_SELCHANGED", 13001}, {"EVT_LC_ITEMDELETED", 13002},
    {"EVT_LC_DBCLICK", 13003},
    {"EVT_TV_SELCHANGING", 14000}, {"EVT_TV_SELCHANGED", 14001},
    {"EVT_TC_SELCHANGING", 15000}, {"EVT_TC_SELCHANGED", 15001}, {"EVT_TC_EXPAND", 15002},
    {"EVT_TC_CHECKSTATE", 15003}, {"EVT_TC_DBCLICK", 15004}, {"EVT_CB_BEFORE_CLOSEUP", 15005},
    {"EVT_LV_SELCHANGING", 15100}, {"EVT_LV_SELCHANGED", 15101}, {"EVT_LV_ITEMCLICK", 15102},
    {"EVT_RE_NOTIFY", 16000}, {"EVT_RE_MENU", 16001},
    {"EVT_SLIDER_POS", 17000},
    {"EVT_HEADER_CLICK", 18000}, {"EVT_HEADER_ITEMCHANGING", 18001}, {"EVT_HEADER_ITEMCHANGED", 18002},
    {"EVT_HEADER_ITEMSWAP", 18003}, {"EVT_HEADER_RELAYOUT", 18004},
    {"EVT_CB_SELCHANGE", 19000}, {"EVT_CB_DROPDOWN", 19001},
    {"EVT_CALENDAR_SELDAY", 20000}, {"EVT_CALENDAR_SETDATE", 20001}, {"EVT_CALENDAREX_CHANGED", 20002},
    {"EVT_DATETIME_CHANGED", 20003},
    {"EVT_SPIN_VALUE2STRING", 21000}, {"EVT_SPLIT_PANE_MOVED", 22000}, {"EVT_HOT_KEY_SET", 23000},
    {"EVT_IMAGE_ANI_START", 22100}, {"EVT_IMAGE_ANI_STOP", 22101}, {"EVT_IMAGE_ANI_REPEAT", 22102},
    {"EVT_SELECTMENU", 22150}, {"EVT_POPMENU", 22151},
    {"EVT_EXTERNAL_BEGIN", 10000000},
};

// Tree item handles do not fit in 32 bits: they go out as doubles.
struct FloatConst {
  const char* name;
  // Held as a double because a value such as 4294901760 is above the int32 limit of 2147483647, so
  // JS_NewInt32 could not carry it.
  double value;
};
// These are the handles a script passes back as HSTREEITEM arguments. STVI_ROOT is the one the
// STvAdapter checks accept where a method takes the root.
const FloatConst kTreeItems[] = {
    {"STVI_ROOT", 4294901760.0}, {"STVI_FIRST", 4294901761.0}, {"STVI_LAST", 4294901762.0},
};

// A value may appear under two names here: MB_ICONSTOP and MB_ICONERROR are both 16, and
// SW_SHOWMAXIMIZED and SW_MAXIMIZE are both 3. So a script cannot map a value back to a single
// name.
const IntConst kOthers[] = {
    {"TVC_COLLAPSE", 1}, {"TVC_EXPAND", 2}, {"TVC_TOGGLE", 3},
    {"WndState_Normal", 0}, {"WndState_Hover", 1}, {"WndState_PushDown", 2}, {"WndState_Check", 4},
    {"WndState_Invisible", 8}, {"WndState_Disable", 16},
    {"kAniNone", 0}, {"kFadeInOut", 1}, {"kMoveInOut", 2}, {"kPushInOut", 3},
    {"MB_OK", 0}, {"MB_OKCANCEL", 1}, {"MB_YESNO", 4}, {"MB_YESNOCANCEL", 3}, {"MB_RETRYCANCEL", 5},
    {"MB_ICONWARNING", 48}, {"MB_ICONINFORMATION", 64}, {"MB_ICONQUESTION", 32}, {"MB_ICONSTOP", 16},
    {"MB_ICONERROR", 16},
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
    {"SW_SHOW", 5}, {"SW_HIDE", 0}, {"SW_SHOWDEFAULT", 10}, {"SW_SHOWNORMAL", 1}, {"SW_SHOWNOACTIVATE", 4},
    {"SW_SHOWMAXIMIZED", 3}, {"SW_SHOWMINIMIZED", 2}, {"SW_RESTORE", 9}, {"SW_MAXIMIZE", 3},
    {"SW_MINIMIZE", 6},
    {"WM_INITDIALOG", 272}, {"WM_CREATE", 1}, {"WM_DESTROY", 2}, {"WM_CLOSE", 16}, {"WM_COMMAND", 273},
    {"WM_SYSCOMMAND", 274},
    {"MOUSE_LBTN_DOWN", 0}, {"MOUSE_LBTN_UP", 1}, {"MOUSE_LBTN_DBCLICK", 2}, {"MOUSE_RBTN_DOWN", 3},
    {"MOUSE_RBTN_UP", 4}, {"MOUSE_RBTN_DBCLICK", 5}, {"MOUSE_MBTN_DOWN", 6}, {"MOUSE_MBTN_UP", 7},
    {"MOUSE_MBTN_DBCLICK", 8},
    {"MK_CONTROL", 8}, {"MK_LBUTTON", 1}, {"MK_RBUTTON", 2}, {"MK_MBUTTON", 16}, {"MK_SHIFT", 4},
    {"RepeatMode_Restart", 1}, {"RepeatMode_Reverse", 2},
    {"GSW_FIRSTCHILD", 0}, {"GSW_LASTCHILD", 1}, {"GSW_PREVSIBLING", 2}, {"GSW_NEXTSIBLING", 3},
    {"GSW_OWNER", 5}, {"GSW_PARENT", 4},
    {"Ani_None", 0}, {"Ani_Int", 1}, {"Ani_Float", 2}, {"Ani_Color", 3}, {"Ani_Point", 4}, {"Ani_Size", 5},
    {"Ani_Rect", 6}, {"Ani_Unknown", 1000},
    {"CP_UTF8", 65001}, {"CP_ACP", 0}, {"CP_OEMCP", 1}, {"CP_MACCP", 2},
    {"SBA_MOUSE_DOWN", 0}, {"SBA_MOUSE_MOVING", 1}, {"SBA_MOUSE_UP", 2},
};

// Guards the table size: adding or removing an event row without changing 81 here stops the build,
// so a dropped or duplicated line cannot go unnoticed.
static_assert(sizeof(kEvents) / sizeof(kEvents[0]) == 81, "event id count");
// The same guard for kOthers; kTreeItems has no such check.
static_assert(sizeof(kOthers) / sizeof(kOthers[0]) == 83, "named value count");

}  // namespace

// Exports every constant of the three tables straight onto the module, with no class or object
// around them, so scripts import each one by name.
void Exp_SEnum(Module* module) {
  JSContext* ctx = module->context();
  // Each event id goes out as an int32; the largest, EVT_EXTERNAL_BEGIN at 10000000, is well
  // within that range.
  for (const IntConst& c : kEvents) module->Export(c.name, JS_NewInt32(ctx, c.value));
  // The tree handles take the float path, since each one is above 2147483647.
  for (const FloatConst& c : kTreeItems) module->Export(c.name, __JS_NewFloat64(ctx, c.value));
  // kOthers goes last, through the same int32 path as the events.
  for (const IntConst& c : kOthers) module->Export(c.name, JS_NewInt32(ctx, c.value));
}
