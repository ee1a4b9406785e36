// Events from script through the real launcher: the 65 event classes and their casts, their
// fields read and written over the live event, events raised by real input reaching SConnect
// slots, named global handlers and the host's onEvt with bubbling and "handled", cancelling from
// a slot, event slots, timers' events, bad input, and teardown with slots alive.
//
// The probe module raises any event structure with known field values and reports what the
// framework sees of it afterwards (probe_module.cpp states the preset values).
#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"

using app1::ExpectClean;
using app1::Failures;
using app1::Finished;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;

namespace {

// The event classes: script class, framework class name, event id, fields (name:type) in the
// order the class shows them; RO for read-only fields. Types: i int, u unsigned int, w unsigned
// short, l long, ul unsigned long, p untyped pointer, pt POINT, sz SIZE, rc RECT, st SYSTEMTIME,
// str IStringA, wnd IWindow, evt IEvtArgs, ani IAnimation, click mouse-click id, sba slider action.
const char kClasses[] = R"JS(
const RO = true;
const CLASSES = [
  ["EventMenuCmd", "on_menu_command", k.EVT_MENU_CMD, "menuId:i"],
  ["EventTimer", "on_timer", k.EVT_TIMER, "uID:u"],
  ["EventSwndSize", "on_size", k.EVT_SIZE, "szWnd:sz"],
  ["EventScroll", "on_scroll", k.EVT_SCROLL, "nSbCode:i nPos:i bVertical:i"],
  ["EventSpinValue2String", "on_spin_valuetostring", k.EVT_SPIN_VALUE2STRING, "bInit:i nValue:i strValue:str"],
  ["EventSwndStateChanged", "on_state_changed", k.EVT_STATECHANGED, "dwOldState:u dwNewState:u"],
  ["EventSwndCaptureChanged", "on_capture_changed", 8108, "bCaptured:i"],
  ["EventSwndVisibleChanged", "on_visible_changed", k.EVT_VISIBLECHANGED, "bVisible:i"],
  ["EventSwndAnimationStart", "on_animation_start", k.EVT_ANIMATION_START, "pAni:ani"],
  ["EventSwndAnimationStop", "on_animation_stop", k.EVT_ANIMATION_STOP, "pAni:ani"],
  ["EventSwndAnimationRepeat", "on_animation_repeat", k.EVT_ANIMATION_REPEAT, "pAni:ani"],
  ["EventKeyDown", "on_key_down", k.EVT_KEYDOWN, "nChar:u nFlags:u bCancel:i"],
  ["EventSwndUpdateTooltip", "on_update_tooltip", k.EVT_UPDATE_TOOLTIP, "strToolTip:str bUpdated:i"],
  ["EventRadioGroupCheckChanged", "on_radiogroup_check_changed", k.EVT_RADIOGROUP_CHECK_CHANGED, "pChecked:wnd"],
  ["EventItemPanelRclick", "on_itemparem_rclick", k.EVT_ITEMPANEL_RCLICK, "wParam:ul lParam:l"],
  ["EventItemPanelDbclick", "on_itempanel_dbclick", k.EVT_ITEMPANEL_DBCLICK, "wParam:ul lParam:l"],
  ["EventItemPanelClick", "on_itempanel_click", k.EVT_ITEMPANEL_CLICK, "wParam:ul lParam:l"],
  ["EventItemPanelRclickUp", "on_itemparem_rclick_up", k.EVT_ITEMPANEL_RCLICK_UP, "wParam:ul lParam:l"],
  ["EventItemPanelClickUp", "on_itempanel_click_up", k.EVT_ITEMPANEL_CLICK_UP, "wParam:ul lParam:l"],
  ["EventItemPanelHover", "on_itempanel_hover", k.EVT_ITEMPANEL_HOVER, "wParam:ul lParam:l"],
  ["EventMouseClick", "on_mouse_click", k.EVT_MOUSE_CLICK, "pt:pt uFlags:u clickId:click bHover:i", RO],
  ["EventCtxMenu", "on_conext_menu", k.EVT_CTXMENU, "pt:pt bCancel:i"],
  ["EventSetFocus", "on_set_focus", k.EVT_SETFOCUS, "wndOld:u"],
  ["EventKillFocus", "on_kill_focus", k.EVT_KILLFOCUS, "wndFocus:u"],
  ["EventScrollViewOriginChanged", "on_scrollview_origin_changed", k.EVT_SCROLLVIEW_ORIGINCHANGED,
   "ptOldOrigin:pt ptNewOrigin:pt"],
  ["EventScrollViewSizeChanged", "on_scrollview_size_changed", k.EVT_SCROLLVIEW_SIZECHANGED,
   "szOldViewSize:sz szNewViewSize:sz"],
  ["EventOfEvent", "on_event_of_event", k.EVT_OFEVENT, "pOrgEvt:evt"],
  ["EventOfPanel", "on_event_of_panel", k.EVT_OFPANEL, "pPanel:wnd pOrgEvt:evt"],
  ["EventTabSelChanging", "on_tab_sel_changing", k.EVT_TAB_SELCHANGING, "uOldSel:u uNewSel:u bCancel:i"],
  ["EventTabSelChanged", "on_tab_sel_changed", k.EVT_TAB_SELCHANGED, "uOldSel:u uNewSel:u"],
  ["EventTabItemHover", "on_tab_item_hover", k.EVT_TAB_ITEMHOVER, "iHover:i"],
  ["EventTabItemLeave", "on_tab_item_leave", k.EVT_TAB_ITEMLEAVE, "iLeave:i"],
  ["EventLBSelChanging", "on_listbox_sel_changing", k.EVT_LB_SELCHANGING, "nNewSel:i nOldSel:i bCancel:i"],
  ["EventLBSelChanged", "on_listbox_sel_changed", k.EVT_LB_SELCHANGED, "nNewSel:i nOldSel:i"],
  ["EventLBDbClick", "on_listbox_item_dbclick", k.EVT_LB_DBCLICK, "nCurSel:i"],
  ["EventLVSelChanged", "on_listview_select_changed", k.EVT_LV_SELCHANGED, "iOldSel:i iNewSel:i"],
  ["EventLVSelChanging", "on_listview_select_changing", k.EVT_LV_SELCHANGING, "iOldSel:i iNewSel:i bCancel:i"],
  ["EventTVSelChanged", "on_treeview_select_changed", k.EVT_TV_SELCHANGED, "hOldSel:ul hNewSel:ul"],
  ["EventTVSelChanging", "on_treeview_select_changing", k.EVT_TV_SELCHANGING, "hOldSel:ul hNewSel:ul bCancel:i"],
  ["EventRENotify", "on_richedit_notify", k.EVT_RE_NOTIFY, "iNotify:u pv:p hr:i"],
  ["EventREMenu", "on_richedit_menu", k.EVT_RE_MENU, "uCmd:u"],
  ["EventSliderPos", "on_slider_pos", k.EVT_SLIDER_POS, "action:sba nPos:i"],
  ["EventHeaderClick", "on_header_click", k.EVT_HEADER_CLICK, "iItem:i"],
  ["EventHeaderItemChanging", "on_header_item_changing", k.EVT_HEADER_ITEMCHANGING, "iItem:i nWidth:i"],
  ["EventHeaderItemChanged", "on_header_item_changed", k.EVT_HEADER_ITEMCHANGED, "iItem:i nWidth:i"],
  ["EventHeaderItemSwap", "on_header_item_swap", k.EVT_HEADER_ITEMSWAP, "iOldIndex:i iNewIndex:i"],
  ["EventCBSelChange", "on_combobox_sel_change", k.EVT_CB_SELCHANGE, "nCurSel:i"],
  ["EventCBDropdown", "on_combobox_dropdown", k.EVT_CB_DROPDOWN, "pDropDown:p"],
  ["EventCBBeforeCloseUp", "on_combobox_before_closeup", k.EVT_CB_BEFORE_CLOSEUP, "bCloseBlock:i"],
  ["EventLCSelChanging", "on_listctrl_sel_changing", k.EVT_LC_SELCHANGING, "nNewSel:i nOldSel:i bCancel:i"],
  ["EventLCSelChanged", "on_listctrl_sel_changed", k.EVT_LC_SELCHANGED, "nNewSel:i nOldSel:i"],
  ["EventLCDbClick", "on_listctrl_item_dbclick", k.EVT_LC_DBCLICK, "nCurSel:i"],
  ["EventLCItemDeleted", "on_listctrl_del_item", k.EVT_LC_ITEMDELETED, "nItem:i dwData:l"],
  ["EventCalendarSelDay", "on_calendar_sel_day", k.EVT_CALENDAR_SELDAY, "wOldDay:w wNewDay:w"],
  ["EventCalendarExChanged", "on_calendarex_changed", k.EVT_CALENDAREX_CHANGED,
   "iNewDay:w iNewMonth:w iNewYear:w nBtnType:i"],
  ["EventDateTimeChanged", "on_datetime_changed", k.EVT_DATETIME_CHANGED, "newTime:st"],
  ["EventTCSelChanging", "on_treectrl_sel_changing", k.EVT_TC_SELCHANGING, "hOldSel:ul hNewSel:ul bCancel:i"],
  ["EventTCSelChanged", "on_treectrl_sel_changed", k.EVT_TC_SELCHANGED, "hOldSel:ul hNewSel:ul"],
  ["EventTCCheckState", "on_treectrl_item_check", k.EVT_TC_CHECKSTATE, "hItem:ul uCheckState:u"],
  ["EventTCExpand", "on_treectrl_item_expand", k.EVT_TC_EXPAND, "hItem:ul bCollapsed:i"],
  ["EventTCDbClick", "on_treectrl_item_dbclick", k.EVT_TC_DBCLICK, "hItem:ul bCancel:i"],
  ["EventSplitPaneMoved", "on_split_pane_moved", k.EVT_SPLIT_PANE_MOVED, "rcPane:rc"],
  ["EventSelectMenu", "on_select_menu", k.EVT_SELECTMENU, "nMenuId:u pMenu:p"],
  ["EventPopMenu", "on_pop_menu", k.EVT_POPMENU, "nMenuIndex:u pMenu:p"],
  ["EventSetHotKey", "on_hot_key_set_event", k.EVT_HOT_KEY_SET, "vKey:w wModifiers:w"],
].map(([name, fw, id, fields, ro]) => ({
  name, fw, id, ro: !!ro,
  fields: fields.split(" ").map(f => ({name: f.split(":")[0], type: f.split(":")[1]})),
}));
const ROW = name => CLASSES.findIndex(c => c.name === name);

// Per field type: how a value shows (the probe's format), the probe's preset for field k, and a
// value to write with how the framework shows it afterwards.
const num = v => typeof v === "number" ? String(v) : "not a number: " + typeof v;
const big = v => typeof v === "bigint" ? String(v) : "not a BigInt: " + typeof v;
const kept = [];
const TYPES = {
  i: {show: num, preset: k => String(-(1000 + k)), write: k => [2 ** 32 + 5 + k, String(5 + k)]},
  u: {show: num, preset: k => String(4294967200 + k), write: k => [-1 - k, String(4294967295 - k)]},
  w: {show: num, preset: k => String(65500 + k), write: k => [65537 + k, String(1 + k)]},
  l: {show: big, preset: k => String(-(2n ** 40n) - BigInt(k)), write: k => [BigInt(-5 - k), String(-5 - k)]},
  ul: {show: big, preset: k => String(0xFFFF0000DEADBE00n + BigInt(k)), write: k => [7 + k, String(7 + k)]},
  p: {show: big, preset: k => String(0x10000 + k), write: k => [BigInt(0x2000 + k), String(0x2000 + k)]},
  pt: {show: v => `${v.x},${v.y}`, preset: k => `${k},${-k}`,
       write: k => [new k_.CPoint(30 + k, 40 + k), `${30 + k},${40 + k}`]},
  sz: {show: v => `${v.cx},${v.cy}`, preset: k => `${10 + k},${20 + k}`,
       write: k => [new k_.CSize(50 + k, 60 + k), `${50 + k},${60 + k}`]},
  rc: {show: v => [v.left, v.top, v.right, v.bottom].join(), preset: k => [1 + k, 2 + k, 3 + k, 4 + k].join(),
       write: k => [new k_.CRect(5 + k, 6 + k, 7 + k, 8 + k), [5 + k, 6 + k, 7 + k, 8 + k].join()]},
  st: {show: v => ["wYear", "wMonth", "wDayOfWeek", "wDay", "wHour", "wMinute", "wSecond", "wMilliseconds"]
                     .map(f => v[f]).join(),
       preset: k => `2024,2,4,29,13,14,15,${16 + k}`,
       write: (k, c, f) => { const t = c[f]; t.wYear = 1999; return [t, `1999,2,4,29,13,14,15,${16 + k}`]; }},
  click: {show: num, preset: () => "4"},
  sba: {show: num, preset: () => "2", write: () => [1, "1"]},
  str: {show: v => v === 0 ? "0" : "text:" + v.c_str(), preset: () => "text:preset",
        write: () => { const s = new k_.SStringA("mine"); kept.push(s); return [s, "text:mine"]; }},
  wnd: {show: v => v === 0 ? "0" : "window:" + v.GetName(), preset: () => "window:w", write: () => [0, "0"]},
  evt: {show: v => v === 0 ? "0" : "event:" + v.GetObjectClass(), preset: () => "event:on_menu_command",
        write: (k, c, f, e) => [e, "event:" + e.GetObjectClass()]},
  ani: {show: v => v === 0 ? "0" : typeof v, preset: () => "0", write: () => [0, "0"]},
};
const k_ = k;
)JS";

// Three stacked windows fill the 400 by 300 host, each 100 high. "panel" holds five buttons, each
// 50 wide and 30 high. "w" gets its handler attributes in place of %HANDLERS%. "x" gets none, so
// events raised on "x" reach only what a test subscribes there. The click points follow from the
// button rectangles: (30,25) lands in "a", x 90 in "b", 150 in "c" (whose command names the global
// onC), 210 in "d" and 270 in the button with id 5 and no name. The buttons sit inside "panel", so
// a command that goes on reaches the panel's slots and then the host.
const char kLayout[] = R"XML(<host title="Events" width="400" height="300">
  <root>
    <window id="10" name="panel" pos="0,0,400,100">
      <button id="1" name="a" pos="10,10,60,40"/>
      <button id="2" name="b" pos="70,10,120,40"/>
      <button id="3" name="c" pos="130,10,180,40" on_command="onC"/>
      <button id="4" name="d" pos="190,10,240,40"/>
      <button id="5" pos="250,10,300,40"/>
    </window>
    <window id="20" name="w" pos="0,100,400,200" %HANDLERS%/>
    <window id="30" name="x" pos="0,200,400,300"/>
  </root>
</host>)XML";

// Writes the layout ("w" runs the global onAny for the events of all 65 classes) and returns the
// prelude: the class table, `useLayouts()`, `click(host, x, y)` and `newHost()`.
std::string Fixture(const Install& inst) {
  // These are the fw column of CLASSES, spelled exactly the same and in the same order. Each one
  // becomes an attribute of "w" that names onAny, and the Classes test expects exactly one onAny
  // call for each class raised on "w".
  const char* names[] = {"on_menu_command",
                         "on_timer",
                         "on_size",
                         "on_scroll",
                         "on_spin_valuetostring",
                         "on_state_changed",
                         "on_capture_changed",
                         "on_visible_changed",
                         "on_animation_start",
                         "on_animation_stop",
                         "on_animation_repeat",
                         "on_key_down",
                         "on_update_tooltip",
                         "on_radiogroup_check_changed",
                         "on_itemparem_rclick",
                         "on_itempanel_dbclick",
                         "on_itempanel_click",
                         "on_itemparem_rclick_up",
                         "on_itempanel_click_up",
                         "on_itempanel_hover",
                         "on_mouse_click",
                         "on_conext_menu",
                         "on_set_focus",
                         "on_kill_focus",
                         "on_scrollview_origin_changed",
                         "on_scrollview_size_changed",
                         "on_event_of_event",
                         "on_event_of_panel",
                         "on_tab_sel_changing",
                         "on_tab_sel_changed",
                         "on_tab_item_hover",
                         "on_tab_item_leave",
                         "on_listbox_sel_changing",
                         "on_listbox_sel_changed",
                         "on_listbox_item_dbclick",
                         "on_listview_select_changed",
                         "on_listview_select_changing",
                         "on_treeview_select_changed",
                         "on_treeview_select_changing",
                         "on_richedit_notify",
                         "on_richedit_menu",
                         "on_slider_pos",
                         "on_header_click",
                         "on_header_item_changing",
                         "on_header_item_changed",
                         "on_header_item_swap",
                         "on_combobox_sel_change",
                         "on_combobox_dropdown",
                         "on_combobox_before_closeup",
                         "on_listctrl_sel_changing",
                         "on_listctrl_sel_changed",
                         "on_listctrl_item_dbclick",
                         "on_listctrl_del_item",
                         "on_calendar_sel_day",
                         "on_calendarex_changed",
                         "on_datetime_changed",
                         "on_treectrl_sel_changing",
                         "on_treectrl_sel_changed",
                         "on_treectrl_item_check",
                         "on_treectrl_item_expand",
                         "on_treectrl_item_dbclick",
                         "on_split_pane_moved",
                         "on_select_menu",
                         "on_pop_menu",
                         "on_hot_key_set_event"};
  std::string handlers;
  // Each entry becomes name="onAny" followed by a space, which keeps the 65 attributes apart.
  // Because the placeholder follows pos, "w" ends up as pos="..." on_menu_command="onAny" ... />.
  for (const char* n : names) handlers += std::string(n) + "=\"onAny\" ";
  std::string layout = kLayout;
  // 10 is the length of "%HANDLERS%", so exactly the placeholder is replaced and nothing else. The
  // layout holds it once; if it were absent, find would give npos and replace would throw
  // std::out_of_range.
  layout.replace(layout.find("%HANDLERS%"), 10, handlers);
  // The class table comes first, so CLASSES, TYPES and ROW exist in every test script. TYPES reads
  // k_, which is bound at the very end of the table, but only when a write function runs, and that
  // happens after the whole prelude has loaded. The layout is registered under the name "events",
  // the same name newHost hands to layoutHost.
  return std::string(kClasses) + app1::LayoutsPrelude(inst, {{"events", layout}}) + R"JS(
function newHost() { return layoutHost("events"); }
)JS";
}

// An event field that shows another event takes only one that lives at least as long as its own
// event: one raised inside its delivery ends first, and the field would show it gone.
TEST(Fields, AnEventSetIntoAFieldLivesAsLongAsItsEvent) {
  // Each test builds its own Install and passes Fixture(inst) as the prelude, so the layout is
  // written into that install before RunChecks is called.
  Install inst;
  // onAny keeps the EventOfEvent cast in outer and then fires a command on "a" inside that
  // delivery. The slot's attempt to put the command event into outer.pOrgEvt must fail, since the
  // command event ends when FireCommand returns while outer lives on. The probe's inner event,
  // whose menuId is 77, stays in the field. The event's own object is accepted, and 0 clears the
  // field, which is why the probe's report must end with pOrgEvt=0.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    let outer = null, inside = "not raised";
    k.SConnect(host.FindIChildByName("a"), k.EVT_CMD, null, (e) => {
      try { outer.pOrgEvt = e; inside = "taken"; } catch (x) { inside = x.name + ": " + x.message; }
      return 1;
    });
    let checked = false;
    globalThis.onAny = function (e) {
      const of = k.toEventOfEvent(e);
      if (!of) return 0;
      outer = of;
      host.FindIChildByName("a").FireCommand();
      eq("an event raised inside", inside,
         "TypeError: an event set into a field must last as long as the event it is set into");
      eq("the field unchanged", k.toEventMenuCmd(of.pOrgEvt).menuId, 77);
      of.pOrgEvt = e;
      eq("its own event taken", of.pOrgEvt.GetID(), k.EVT_OFEVENT);
      of.pOrgEvt = 0;
      eq("none taken", of.pOrgEvt, 0);
      checked = true;
      return 0;
    };
    const seen = probe.Raise(host, "w", ROW("EventOfEvent"));
    ok("the framework sees none: " + seen, seen.endsWith("|pOrgEvt=0;"));
    ok("checked", checked);
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The exports are checked first: one cast per class, named "to" plus the class and declaring no
// parameters. Neither the classes nor IEvtArgs and IEvtSlot may be exported, and exactly 65 keys
// may start with toEvent. Then each row is raised on "w" in turn, and onAny checks the delivered
// event against that row.
TEST(Classes, EachCastTakesItsOwnClassAndGivesZeroForAnother) {
  Install inst;
  // The loop sets row before each Raise, so onAny reads the row being raised, and calls must equal
  // row + 1 after every Raise, which means each class reaches onAny once. The two wrong casts use
  // the neighbouring rows with wrap-around: row 0 tries rows 1 and 64, and row 64 tries rows 0 and
  // 63. The cast's prototype sits between the cast and the event's prototype and carries exactly
  // the field names in table order; the cast itself has no own keys.
  RunResult r = RunChecks(inst, R"JS(
    eq("65 classes in the table", CLASSES.length, 65);
    for (const c of CLASSES) {
      const cast = k["to" + c.name];
      ok(c.name + ": cast exported", typeof cast === "function" && cast.length === 0);
      eq(c.name + ": class not exported", k[c.name], undefined);
    }
    eq("only the casts", Object.keys(k).filter(n => /^toEvent/.test(n)).length, 65);
    for (const n of ["IEvtArgs", "IEvtSlot"]) eq(n + " not exported", k[n], undefined);

    const host = newHost();
    let row = -1, calls = 0;
    globalThis.onAny = function (e) {
      calls++;
      const c = CLASSES[row];
      ok(c.name + ": the global object is this", this === globalThis);
      ok(c.name + ": an event object", typeof e === "object" && typeof e.IdFrom === "function");
      ok(c.name + ": no fields before the cast", !(c.fields[0].name in e));
      eq(c.name + ": event id", e.GetID(), c.id);
      eq(c.name + ": framework class", e.GetObjectClass(), c.fw);
      eq(c.name + ": class test", e.IsClass(c.fw), 1);
      const cast = k["to" + c.name](e);
      ok(c.name + ": cast", typeof cast === "object" && cast !== e);
      const proto = Object.getPrototypeOf(cast);
      ok(c.name + ": below IEvtArgs", Object.getPrototypeOf(proto) === Object.getPrototypeOf(e));
      eq(c.name + ": fields in order", Object.getOwnPropertyNames(proto).join(" "),
         c.fields.map(f => f.name).join(" "));
      eq(c.name + ": no own properties", Object.keys(cast).length, 0);
      ok(c.name + ": a second cast is another object", k["to" + c.name](e) !== cast);
      ok(c.name + ": every cast shares one prototype", Object.getPrototypeOf(k["to" + c.name](e)) === proto);
      eq(c.name + ": the event's methods on the cast", cast.GetID(), c.id);
      for (const other of [CLASSES[(row + 1) % 65], CLASSES[(row + 64) % 65]])
        eq(c.name + ": cast to " + other.name, k["to" + other.name](e), 0);
      eq(c.name + ": a cast of the cast", k["to" + c.name](cast).GetID(), c.id);
      return 0;
    };
    for (row = 0; row < 65; row++) {
      probe.Raise(host, "w", row);
      eq(CLASSES[row].name + ": delivered once", calls, row + 1);
    }
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Every row is raised on "w". onAny checks each field's preset through TYPES[type].show, writes
// the value from TYPES[type].write, reads it back, and builds want, the probe's report expected
// after the delivery. EventScroll, for example, reads -1000, -1001 and -1002, is written 2**32+5,
// 2**32+6 and 2**32+7, and must report "1|nSbCode=5;nPos=6;bVertical=7;". In the read-only row
// every write must throw and want keeps the presets, which is why TYPES.click, used only there,
// needs no write.
TEST(Fields, EveryFieldReadsThePresetAndWritesIntoTheEvent) {
  Install inst;
  // want is filled inside the delivery. JavaScript evaluates eq's arguments left to right, so
  // probe.Raise runs and rebuilds want before want is read. In the second handler, pt is shown to
  // be a copy: x is changed on one read, and the next read still shows the preset x of 0. The
  // inner event of EventOfEvent is a fresh object on each read; it does not cast to EventOfEvent,
  // and it carries the probe's menuId of 77.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    let row = -1, want = "";
    globalThis.onAny = function (e) {
      const c = CLASSES[row];
      const cast = k["to" + c.name](e);
      want = "1|";
      c.fields.forEach((f, i) => {
        const T = TYPES[f.type], what = `${c.name}.${f.name}`;
        eq(what + " reads", T.show(cast[f.name]), T.preset(i));
        if (c.ro) {
          throwsType(what + " is read-only", () => { cast[f.name] = cast[f.name]; });
          want += `${f.name}=${T.preset(i)};`;
          return;
        }
        const [value, shown] = T.write(i, cast, f.name, e);
        cast[f.name] = value;
        eq(what + " reads back", T.show(cast[f.name]), shown);
        want += `${f.name}=${shown};`;
      });
      return 0;
    };
    for (row = 0; row < 65; row++) eq(CLASSES[row].name + " as the framework sees it", probe.Raise(host, "w", row), want);

    // Structures are read as copies; interfaces as new non-owning objects.
    globalThis.onAny = function (e) {
      const menu = k.toEventCtxMenu(e);
      if (menu) {
        const p = menu.pt;
        ok("two reads, two copies", p !== menu.pt);
        p.x = 99;
        eq("a copy changes nothing", menu.pt.x, 0);
      }
      const of = k.toEventOfEvent(e);
      if (of) {
        const inner = of.pOrgEvt;
        ok("the inner event is an event object", inner !== of.pOrgEvt && k.toEventOfEvent(inner) === 0);
        eq("the inner event narrowed", k.toEventMenuCmd(inner).menuId, 77);
      }
      return 0;
    };
    probe.Raise(host, "w", ROW("EventCtxMenu"));
    probe.Raise(host, "w", ROW("EventOfEvent"));
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Each case writes a value and reads it back inside its own delivery. 32-bit ints wrap: 2147483648
// reads -2147483648 and 2n**32n+7n reads 7. Fractions drop toward zero, and NaN, undefined and
// null give 0. Unsigned fields wrap the other way, so -1 reads 4294967295, and 16-bit fields keep
// the low bits, so 65537 reads 1. 64-bit fields read as BigInt: 2n**63n+1n reads 1n-2n**63n, and
// -1 in hItem reads 2n**64n-1n. In hr, 0x80004005 minus 2**32 gives -2147467259.
TEST(Fields, ConversionsAndAccessorRules) {
  Install inst;
  // within points the shared onAny at its function and then raises a fresh event of the named
  // class on "w", so each case gets its own delivery and starts from the presets. The descriptor
  // checks show that a field is an accessor on the cast's prototype and works only with a cast as
  // this. A setter whose value conversion throws passes that error on and leaves the field at 3.
  // The mouse-click fields have only getters, so assigning one in module code, which is strict,
  // throws a TypeError.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    // [class, field, value written, value read back]
    const cases = [
      ["EventScroll", "nPos", 2147483648, -2147483648], ["EventScroll", "nPos", 1.9, 1],
      ["EventScroll", "nPos", -1.9, -1], ["EventScroll", "nPos", NaN, 0], ["EventScroll", "nPos", undefined, 0],
      ["EventScroll", "nPos", null, 0], ["EventScroll", "nPos", true, 1], ["EventScroll", "nPos", "12", 12],
      ["EventScroll", "nPos", 5n, 5], ["EventScroll", "nPos", 2n ** 32n + 7n, 7], ["EventScroll", "nPos", -1n, -1],
      ["EventKeyDown", "nChar", -1, 4294967295], ["EventKeyDown", "nChar", 4294967296, 0],
      ["EventKeyDown", "nChar", 2147483648, 2147483648], ["EventKeyDown", "bCancel", true, 1],
      ["EventSetHotKey", "vKey", 65537, 1], ["EventSetHotKey", "vKey", 65536, 0], ["EventSetHotKey", "vKey", -1, 65535],
      ["EventLCItemDeleted", "dwData", 5, 5n], ["EventLCItemDeleted", "dwData", 5n, 5n],
      ["EventLCItemDeleted", "dwData", 2n ** 64n + 5n, 5n],
      ["EventLCItemDeleted", "dwData", 2n ** 63n + 1n, 1n - 2n ** 63n],
      ["EventTCDbClick", "hItem", -1, 2n ** 64n - 1n], ["EventTCDbClick", "hItem", 7, 7n],
      ["EventRENotify", "hr", 0x80004005, -2147467259], ["EventRENotify", "pv", null, 0n],
      ["EventRENotify", "pv", 0, 0n], ["EventRENotify", "pv", 5n, 5n],
      ["EventSliderPos", "action", "1", 1], ["EventSliderPos", "action", 7, 7],
    ];
    let current = null;
    globalThis.onAny = function (e) { current(e); return 0; };
    const within = (name, fn) => { current = e => fn(k["to" + name](e), e); probe.Raise(host, "w", ROW(name)); };
    for (const [name, field, value, back] of cases)
      within(name, c => { c[field] = value; eq(`${name}.${field} = ${String(value)}`, c[field], back); });

    within("EventScroll", (c, e) => {
      const proto = Object.getPrototypeOf(c);
      const d = Object.getOwnPropertyDescriptor(proto, "nPos");
      ok("getter and setter named after the field", d.get.name === "nPos" && d.set.name === "nPos");
      ok("getter length 0, setter length 1", d.get.length === 0 && d.set.length === 1);
      ok("neither enumerable nor configurable", !d.enumerable && !d.configurable);
      let listed = 0;
      for (const key in c) listed++;
      eq("for-in lists no field", listed, 0);
      eq("fields only on the cast", e.nPos, undefined);
      throwsType("getter on a number", () => d.get.call(5), "no this pointer exist");
      throwsType("getter on the uncast event", () => d.get.call(e), "no this pointer exist");
      throwsType("getter on a point", () => d.get.call(new k.CPoint(1, 2)), "no this pointer exist");
      throwsType("setter on a plain object", () => d.set.call({}, 1), "no this pointer exist");
      // A value whose conversion throws is refused with its error; the field keeps its value.
      c.nPos = 3;
      let threw = "";
      try { c.nPos = {valueOf() { throw new Error("no number"); }}; } catch (x) { threw = x.message; }
      eq("conversion error", threw, "no number");
      eq("field kept", c.nPos, 3);
    });
    within("EventMouseClick", c => {
      const d = Object.getOwnPropertyDescriptor(Object.getPrototypeOf(c), "pt");
      eq("read-only: no setter", d.set, undefined);
      throwsType("read-only in module code", () => { c.clickId = 1; });
      eq("read-only kept", c.clickId, 4);
    });
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Five real clicks, one per button, show who sees each command. A slot returning 0, or nothing,
// lets the command go on to the panel's slot and then the host's onEvt; the panel still sees id 1
// and name "a" as the origin. Returning 1 or "yes" stops it. SetBubbleUp(0) stops it even though
// the slot returns nothing. The named onC stops it even though it returns false. A slot's this is
// the object given to SConnect, here me or the number 5, and onC's this is the global object.
TEST(Roads, ARealClickReachesSlotsNamedHandlersAndTheHostUntilHandled) {
  Install inst;
  // After the clicks, the event kept in saved throws on every method and on a cast, so it ended
  // when its delivery returned. savedCast is 0 because the command event belongs to none of the 65
  // classes. The throwing slot is the second slot on "b": the log still shows the first slot, and
  // the single "slot threw" record counted below shows that the throwing slot ran as well.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const log = [];
    host.onEvt = function (e) {
      if (e.GetID() === k.EVT_CMD) log.push("host:" + e.IdFrom());
      return 0;
    };
    const a = host.FindIChildByName("a"), b = host.FindIChildByName("b"), d = host.FindIChildByName("d");
    const panel = host.FindIChildByName("panel"), unnamed = host.FindIChildByID(5);
    const me = {tag: "me"};
    let saved = null, savedCast = null;
    eq("subscribed", k.SConnect(a, k.EVT_CMD, me, function (e) {
      ok("slot this", this === me);
      ok("slot event", typeof e.IdFrom === "function" && e.Sender().GetID() === 1);
      saved = e;
      savedCast = k.toEventCtxMenu(e);
      log.push("a");
      return 0;
    }), 1);
    k.SConnect(panel, k.EVT_CMD, me, e => { log.push("panel:" + e.IdFrom() + ":" + e.NameFrom()); });
    k.SConnect(b, k.EVT_CMD, null, () => { log.push("b"); return 1; });
    k.SConnect(d, k.EVT_CMD, undefined, function (e) { log.push("d"); e.SetBubbleUp(0); });
    k.SConnect(unnamed, k.EVT_CMD, 5, function () { log.push("unnamed:" + this); return "yes"; });
    globalThis.onC = function (e) { log.push("onC:" + e.IdFrom() + ":" + (this === globalThis)); return false; };
    const clicks = [[30, 25, "a;panel:1:a;host:1"], [90, 25, "b"], [150, 25, "onC:3:true"],
                    [210, 25, "d"], [270, 25, "unnamed:5"]];
    for (const [x, y, want] of clicks) {
      log.length = 0;
      click(host, x, y);
      eq(`click at ${x}: who saw it`, log.join(";"), want);
    }
    // The event of a delivery that returned is gone.
    throwsType("kept event", () => saved.IdFrom(), "no this pointer exist");
    throwsType("kept event's object methods", () => saved.GetID(), "no this pointer exist");
    throwsType("kept event cast", () => k.toEventMenuCmd(saved), "no this pointer exist");
    eq("the command event has no class of its own", savedCast, 0);

    // A slot that throws: one record, not handled, and called again next time.
    k.SConnect(b, k.EVT_CMD, null, () => { throw new Error("slot threw"); });
    log.length = 0;
    click(host, 90, 25);
    eq("the other slot still ran", log.join(";"), "b");
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
  // The throwing slot ran for one click, so its error must be recorded exactly once; r.err is
  // printed along with a failure.
  EXPECT_EQ(r.Count("slot threw"), 1) << r.err;
}

// The object a delivery hands to script may serve again, but never once the script left a trace
// on it: every road, after each way of marking an event, hands out a clean event next time.
TEST(Roads, AnEventTheScriptMarkedIsNeverHandedOutAgain) {
  // Three roads deliver events: a slot on "x" for EVT_TIMER raised by the probe, the named onC
  // reached by a click on "c", and the host's onEvt reached by a click on "b". For every road and
  // every way of marking, one delivery marks its event after looking at it, and the next two
  // deliveries must each see a clean event. Clean means no own keys or symbols, extensible, the
  // first prototype seen, the expected id, and no membership in the WeakMap, the WeakSet or held.
  Install inst;
  // proto is taken from the very first event on the first road, so all three roads must hand out
  // events that share one prototype. mark is cleared before the two following deliveries, so only
  // the first of the three marks anything. Only the "kept" and "kept by a closure" cases leave
  // something in held, which gives two kept events per road. Both must be separate objects, both
  // must be dead after their deliveries, and held is emptied before the next road.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost(), x = host.FindIChildByName("x");
    const wm = new WeakMap(), ws = new WeakSet(), held = [];
    let proto = null;
    // What a handler sees of its event, without keeping it.
    const look = (e, id) => {
      if (!proto) proto = Object.getPrototypeOf(e);
      return [Object.getOwnPropertyNames(e).length + Object.getOwnPropertySymbols(e).length,
              Object.isExtensible(e), Object.getPrototypeOf(e) === proto, e.GetID() === id,
              wm.has(e), ws.has(e), held.includes(e)].join();
    };
    const clean = "0,true,true,true,false,false,false";
    const CASES = [
      ["kept", e => { held.push(e); }],
      ["kept by a closure", e => { held.push(() => e); }],
      ["a property added", e => { e.mark = 1; }],
      ["a property added and deleted", e => { e.mark = 1; delete e.mark; }],
      ["a symbol property added", e => { e[Symbol.iterator] = 1; }],
      ["a method shadowed", e => { Object.defineProperty(e, "GetID", {value: () => -1}); }],
      ["made non-extensible", e => { Object.preventExtensions(e); }],
      ["sealed", e => { Object.seal(e); }],
      ["frozen", e => { Object.freeze(e); }],
      ["put in a WeakMap", e => { wm.set(e, 1); }],
      ["put in a WeakSet", e => { ws.add(e); }],
      ["prototype changed", e => { Object.setPrototypeOf(e, {GetID: () => -1}); }],
      ["prototype set to null", e => { Object.setPrototypeOf(e, null); }],
    ];
    const ROADS = [
      ["SConnect slot", k.EVT_TIMER, h => { k.SConnect(x, k.EVT_TIMER, null, e => { h(e); return 1; }); },
       () => probe.Raise(host, "x", ROW("EventTimer"))],
      ["named handler", k.EVT_CMD, h => { globalThis.onC = e => { h(e); return false; }; }, () => click(host, 150, 25)],
      ["host onEvt", k.EVT_CMD, h => { host.onEvt = e => { if (e.GetID() === k.EVT_CMD) h(e); return 0; }; },
       () => click(host, 90, 25)],
    ];
    for (const [road, id, install, deliver] of ROADS) {
      let mark = null;
      const seen = [];
      install(e => { seen.push(look(e, id)); if (mark) mark(e); });
      for (const [name, how] of CASES) {
        seen.length = 0;
        mark = how;
        deliver();
        mark = null;
        deliver();
        deliver();
        eq(`${road}, ${name}: each delivery saw a clean event`, seen.join(";"), [clean, clean, clean].join(";"));
      }
      const kept = held.map(v => typeof v === "function" ? v() : v);
      eq(`${road}: events kept`, kept.length, 2);
      ok(`${road}: the kept events are two objects`, kept[0] !== kept[1]);
      for (const e of kept) throwsType(`${road}: a kept event`, () => e.GetID(), "no this pointer exist");
      held.length = 0;
    }
    ok("the event prototype", typeof proto.GetID === "function");
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Sending 0x0100 (WM_KEYDOWN) with 0x0D (Enter) to the host while "a" has focus delivers
// EVT_KEYDOWN to the slot on "a". Setting bCancel to 1 there keeps the button from turning Enter
// into a command. With cancel false, the same message produces exactly one command.
TEST(Roads, ASlotCancelsAKeyAndASelectionChange) {
  Install inst;
  // The probe's presets for EventLBSelChanging are -1000, -1001 and -1002 by field order. So the
  // slot sees nNewSel as -1000 and cancels, and the report shows its write as bCancel=1 in place
  // of -1002.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const a = host.FindIChildByName("a");
    let commands = 0, cancel = true;
    k.SConnect(a, k.EVT_CMD, null, () => { commands++; });
    k.SConnect(a, k.EVT_KEYDOWN, null, e => {
      const key = k.toEventKeyDown(e);
      eq("the key", key.nChar, 0x0D);
      if (cancel) key.bCancel = 1;
    });
    a.SetFocus();
    host.SendMessage(0x0100, 0x0D, 0);
    eq("Enter cancelled from the slot: no command", commands, 0);
    cancel = false;
    host.SendMessage(0x0100, 0x0D, 0);
    eq("Enter not cancelled: the button clicks", commands, 1);

    // No list control raises its selection events yet: the selection change is fired as the
    // framework would, and the slot's answer reaches the framework's structure.
    const x = host.FindIChildByName("x");
    k.SConnect(x, k.EVT_LB_SELCHANGING, null, e => {
      const sel = k.toEventLBSelChanging(e);
      if (sel.nNewSel === -1000) sel.bCancel = 1;
      return 1;
    });
    eq("selection change cancelled", probe.Raise(host, "x", ROW("EventLBSelChanging")),
       "1|nNewSel=-1000;nOldSel=-1001;bCancel=1;");
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The slot on "x" exercises the event's own methods during a probe delivery. The sender and the
// origin are "x", with id 30 from the layout. SetIdFrom accepts a BigInt, SetNameFrom with a
// number leaves an empty name, SetBubbleUp turns true into 1, and HandleCount rises by one for
// each IncreaseHandleCount. The report "1|menuId=-1000;" is the untouched preset, since the slot
// writes no field.
TEST(Roads, EventMethodsAndNamedHandlerFailures) {
  Install inst;
  // c.FireCommand runs three times: with onC missing, with onC not a function, and with onC
  // throwing. Each time the command goes on to the host's onEvt, so hostSaw reaches 3, and each
  // failure leaves one record, checked below by its message.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const x = host.FindIChildByName("x"), unnamed = host.FindIChildByID(5);
    k.SConnect(x, k.EVT_MENU_CMD, null, e => {
      eq("sender", e.Sender().GetName(), "x");
      eq("sender is an object", typeof e.Sender().SetID, "function");
      eq("origin id", e.IdFrom(), 30);
      e.SetIdFrom(5n);
      eq("origin id from a BigInt", e.IdFrom(), 5);
      eq("origin name", e.NameFrom(), "x");
      e.SetNameFrom(42);
      eq("no name", e.NameFrom(), "");
      e.SetNameFrom("zz");
      eq("new name", e.NameFrom(), "zz");
      eq("bubbling", e.IsBubbleUp(), 1);
      e.SetBubbleUp(true);
      eq("bubbling from true", e.IsBubbleUp(), 1);
      const n = e.HandleCount();
      e.IncreaseHandleCount();
      eq("handle count", e.HandleCount(), n + 1);
      eq("no data", e.Data(), 0n);
      throwsType("Sender on a number", () => e.Sender.call(5), "no this pointer exist");
      throwsType("IdFrom on a point", () => e.IdFrom.call(new k.CPoint()), "no this pointer exist");
      return 0;
    });
    eq("raised", probe.Raise(host, "x", ROW("EventMenuCmd")), "1|menuId=-1000;");
    k.SConnect(unnamed, k.EVT_CMD, null, e => { eq("unnamed origin", e.NameFrom(), ""); });
    unnamed.FireCommand();

    // Named handlers that are missing, not functions, or throw.
    const c = host.FindIChildByName("c");
    let hostSaw = 0;
    host.onEvt = e => { if (e.GetID() === k.EVT_CMD) hostSaw++; };
    delete globalThis.onC;
    c.FireCommand();
    globalThis.onC = 12;
    c.FireCommand();
    globalThis.onC = () => { throw new Error("named handler threw"); };
    c.FireCommand();
    eq("unhandled commands went on to the host", hostSaw, 3);
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
  // One record per message, matching the three FireCommand calls, each made with a different kind
  // of broken onC.
  EXPECT_EQ(r.Count("global this has no object named as onC"), 1) << r.err;
  EXPECT_EQ(r.Count("onC is not function in global this"), 1) << r.err;
  EXPECT_EQ(r.Count("named handler threw"), 1) << r.err;
}

// This is a native slot built by the factory around the probe's timer callback. Equal gives 1 for
// its clone and 0 for 0, and Run returns 1 with 0 or null as the event. Release answers with a
// BigInt, 0n for the clone, and after that the clone throws on use while the original keeps
// running.
TEST(Slots, CloneEqualRunAndRelease) {
  Install inst;
  // Bad event arguments are refused in two ways. A number, a BigInt or a native object of another
  // class gets "IEvtArgs or 0", while a plain object, which has no native object behind it, gets
  // "no this pointer exist". None of them reaches the callback, so the probe's log holds four
  // runs: "0" for Run(0) and for Run(null), then the live event and its cast, both logged as the
  // on_timer event with data 0.
  RunResult r = RunChecks(inst, R"JS(
    const f = k.CreateKuvoFactory();
    const slot = f.CreateFuncSlot(probe.TimerCallback(), 0);
    ok("an event slot", typeof slot.Run === "function" && typeof slot.Release === "function");
    eq("not an object", slot.GetID, undefined);
    eq("native slot type", slot.GetSlotType(), 1);
    const clone = slot.Clone();
    ok("clone is another object", clone !== slot);
    eq("equal to its clone", slot.Equal(clone), 1);
    eq("not equal to nothing", slot.Equal(0), 0);
    eq("runs without an event", slot.Run(0), 1);
    eq("clone released", clone.Release(), 0n);
    throwsType("released clone", () => clone.Run(0), "no this pointer exist");
    eq("the original runs on", slot.Run(null), 1);
    throwsType("made-up event", () => slot.Run(12345), "IEvtArgs or 0");
    throwsType("made-up event (BigInt)", () => slot.Run(12345n), "IEvtArgs or 0");
    throwsType("plain object as event", () => slot.Run({}), "no this pointer exist");
    throwsType("point as event", () => slot.Run(new k.CPoint()), "IEvtArgs or 0");
    throwsType("point as slot", () => slot.Equal(new k.CPoint()));
    throwsType("made-up slot", () => slot.Equal(4096));

    // During a delivery the slot runs on the live event, also named by its address.
    const host = newHost(), x = host.FindIChildByName("x");
    k.SConnect(x, k.EVT_TIMER, null, e => {
      eq("with the event", slot.Run(e), 1);
      eq("with the cast", slot.Run(k.toEventTimer(e)), 1);
      return 1;
    });
    probe.Raise(host, "x", ROW("EventTimer"));
    eq("what the slot got", probe.TimerLog(), "0;0;event:on_timer data=0;event:on_timer data=0");
    eq("released", slot.Release(), 0n);
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Two timers run inside app.Run: a window timer with id 7 ticking every 10 ms, and a framework
// timer started with data 42. The slot on "x" quits with 0 once it has seen two window ticks and
// the framework timer's callback has logged. Otherwise the 60-second setTimeout quits with 1, and
// the check on app.Run's result fails.
TEST(Slots, TimersHandTheirEventToTheirSlot) {
  Install inst;
  // Release answering 1n right after CreateTimer leaves one reference, which the timer keeps, so
  // the callback can still run during the loop. The log must hold exactly one entry, with data 42,
  // and the timer is released only after the loop has ended.
  RunResult r = RunChecks(inst, R"JS(
    const app = k.GetApp(), f = k.CreateKuvoFactory();
    const host = newHost(), x = host.FindIChildByName("x");
    let ticks = [];
    k.SConnect(x, k.EVT_TIMER, null, e => {
      ticks.push(k.toEventTimer(e).uID);
      // The framework timer fires once, at a time of its own: the window timer ticks until both
      // have been seen.
      if (ticks.length >= 2 && probe.TimerLog() !== "") {
        x.KillTimer(7);
        app.Quit(0);
      }
    });
    eq("window timer started", x.SetTimer(7, 10), 1);
    const slot = f.CreateFuncSlot(probe.TimerCallback(), 0);
    const timer = f.CreateTimer(slot);
    eq("the timer holds the slot", slot.Release(), 1n);
    eq("framework timer started", timer.StartTimer(5, 0, 42), 1);
    os.setTimeout(() => app.Quit(1), 60000);  // a hang
    eq("loop ended by the slot", app.Run(0), 0);
    eq("window timer events", ticks.length >= 2 && ticks.every(id => id === 7), true);
    eq("framework timer event", probe.TimerLog(), "event:on_timer data=42");
    timer.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Casts answer 0 for anything that names no event, including a window and a point; only values
// with no native object, such as a plain object or a function, throw. SConnect answers 0 for 0 and
// null, and throws "IWindow or 0" for made-up numbers, the host, a point and a plain object. A
// handler that is not a function still subscribes.
TEST(BadInput, RefusedWithTypeErrorsOrZero) {
  Install inst;
  // The handlers run in the order the loop raises their classes on "x", and EventCtxMenu comes
  // first. So when the EventOfPanel handler tries to store kept, it already holds the context-menu
  // cast, which died when its own delivery ended. Within a delivery a field takes a value of its
  // own class: a CPoint for pt, a window other than the host for pPanel, the delivery's own event
  // for pOrgEvt, and null for pAni. The other values tried here throw.
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost(), x = host.FindIChildByName("x");
    // Casts: what names no event answers 0; an object without a native object is refused.
    for (const v of [undefined, null, 0, 0n, false, 12345, 12345n, 2 ** 60, "x", -1, new k.CPoint(), x])
      eq("cast of " + String(v), k.toEventMenuCmd(v), 0);
    eq("cast without argument", k.toEventMenuCmd(), 0);
    throwsType("cast of a plain object", () => k.toEventMenuCmd({}), "no this pointer exist");
    throwsType("cast of a function", () => k.toEventMenuCmd(() => 0), "no this pointer exist");

    // SConnect: only a window, or 0.
    const f = () => 0;
    eq("no window", k.SConnect(0, k.EVT_CMD, null, f), 0);
    eq("no window (null)", k.SConnect(null, k.EVT_CMD, null, f), 0);
    throwsType("made-up window", () => k.SConnect(7, k.EVT_CMD, null, f), "IWindow or 0");
    throwsType("made-up window (BigInt)", () => k.SConnect(7n, k.EVT_CMD, null, f), "IWindow or 0");
    throwsType("host is no window", () => k.SConnect(host, k.EVT_CMD, null, f), "IWindow or 0");
    throwsType("point is no window", () => k.SConnect(new k.CPoint(), k.EVT_CMD, null, f), "IWindow or 0");
    throwsType("plain object", () => k.SConnect({}, k.EVT_CMD, null, f), "IWindow or 0");
    eq("not a function: subscribed, never called", k.SConnect(x, k.EVT_MENU_CMD, null, 5), 1);

    // Fields: structures and objects only from objects of their class.
    let kept = null;
    k.SConnect(x, k.EVT_CTXMENU, null, e => {
      const m = k.toEventCtxMenu(e);
      kept = m;
      throwsType("point from a number", () => { m.pt = 1; }, "POINT");
      throwsType("point from a plain object", () => { m.pt = {x: 1, y: 2}; }, "POINT");
      throwsType("point from a size", () => { m.pt = new k.CSize(1, 2); }, "POINT");
      m.pt = new k.CPoint(3, 4);
      eq("point from a point", m.pt.x, 3);
    });
    k.SConnect(x, k.EVT_OFPANEL, null, e => {
      const p = k.toEventOfPanel(e);
      throwsType("window from a point", () => { p.pPanel = new k.CPoint(); });
      throwsType("window from a made-up number", () => { p.pPanel = 12345; });
      throwsType("window from the host", () => { p.pPanel = host; });
      throwsType("event from a number", () => { p.pOrgEvt = 5; }, "IEvtArgs or 0");
      throwsType("event from a plain object", () => { p.pOrgEvt = {}; }, "no this pointer exist");
      throwsType("event from a window", () => { p.pOrgEvt = x; }, "IEvtArgs or 0");
      throwsType("event from a kept one", () => { p.pOrgEvt = kept; }, "no this pointer exist");
      p.pOrgEvt = e;
      p.pPanel = x;
      eq("window stored", p.pPanel.GetName(), "x");
    });
    k.SConnect(x, k.EVT_SPIN_VALUE2STRING, null, e => {
      throwsType("string from a point", () => { k.toEventSpinValue2String(e).strValue = new k.CPoint(); });
    });
    k.SConnect(x, k.EVT_ANIMATION_START, null, e => {
      const a = k.toEventSwndAnimationStart(e);
      throwsType("animation from a point", () => { a.pAni = new k.CPoint(); }, "must be IAnimation");
      throwsType("animation from a made-up number", () => { a.pAni = 777; });
      a.pAni = null;
    });
    k.SConnect(x, k.EVT_DATETIME_CHANGED, null, e => {
      throwsType("time from a number", () => { k.toEventDateTimeChanged(e).newTime = 1; }, "SYSTEMTIME");
    });
    for (const name of ["EventCtxMenu", "EventOfPanel", "EventSpinValue2String", "EventSwndAnimationStart",
                        "EventDateTimeChanged"])
      probe.Raise(host, "x", ROW(name));
    throwsType("kept cast after its delivery", () => kept.bCancel, "no this pointer exist");
    throwsType("kept cast written after its delivery", () => { kept.bCancel = 1; }, "no this pointer exist");
    host.DestroyWindow();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Slots still subscribed when the script ends: they give up their values with the context, and
// the windows that release them afterwards touch nothing of it (the sanitizer build shows it).
TEST(Teardown, SlotsAliveAtTheEnd) {
  // Twenty slots on "a" share state as this, and twenty slots on "x" for the ids EVT_TIMER through
  // EVT_TIMER + 19 return state. state refers to itself, the host and the windows. The click on
  // "a" runs all twenty "a" slots, each logging id 1. A second host is created with a slot that
  // captures it, and the script returns without destroying either host, so the windows still hold
  // their slots when the context ends.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const a = host.FindIChildByName("a"), x = host.FindIChildByName("x");
    const state = {host, a, x, log: []};
    state.self = state;
    for (let i = 0; i < 20; i++) {
      k.SConnect(a, k.EVT_CMD, state, function (e) { this.log.push(e.IdFrom()); return 0; });
      k.SConnect(x, k.EVT_TIMER + i, state.log, () => state);
    }
    click(host, 30, 25);
    eq("all ran", state.log.length, 20);
    const other = new k.JsHostWnd("layout:events");
    other.Create(0, 0, 0, 0, 0);
    k.SConnect(other.FindIChildByName("x"), k.EVT_CMD, other, () => other);
    return done(3);
  )JS",
                          Fixture(inst));
  // The 3 given here is the same value the script passes to done.
  ExpectClean(r, 3);
}

}  // namespace
