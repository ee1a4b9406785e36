// The header control and the text fields (edit, rich edit, hot key) from script: their state
// through each method group and the messages they answer, typed input into a focused field, clicks
// and drags on header items, rich-text files, the bad-input table and a clean exit with fields
// still alive.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"

using app1::RunChecks;
using controls::ExpectClean;
using e2e::Install;
using e2e::RunResult;

namespace {

// Header items: Name 100, Size 50 with sort, Hidden 30 and not visible, Date 40 with weight 1. In
// the 300-pixel header the visible items' own widths add up to 190. Date, the weighted item, takes
// what the other visible items leave: 300 - 100 - 50 = 150. The edit ed sits at y 30..50 with a
// 10-character limit and a cue colour. ro at 60..80 is read-only. The rich edit re spans 100..200,
// multi-line with word wrap. The hot-key field is at 210..230. The button is a window of no text
// class, used for the refusal checks.
const char kTexts[] = R"XML(<host title="Texts" width="400" height="300">
  <root>
    <header name="hdr" pos="0,0,300,20">
      <items>
        <item width="100">Name</item><item text="Size" width="50" sort="1"/>
        <item text="Hidden" width="30" visible="0"/><item text="Date" width="40" weight="1"/>
      </items>
    </header>
    <edit name="ed" pos="0,30,200,50" cueText="Type here" cueColor="#ff000080" maxBuf="10"/>
    <edit name="ro" pos="0,60,200,80" text="fixed" readOnly="1"/>
    <richedit name="re" pos="0,100,300,200" multiLines="1" wordWrap="1">Hello</richedit>
    <hotkey name="hk" pos="0,210,100,230"/>
    <button name="btn" id="5" pos="300,210,380,230" text="Ok"/>
  </root>
</host>)XML";

// The control fixture's prelude, the layout above as `textHost()`, and `type(host, text)`,
// `key(host, vk)`, `keyUp(host, vk)` and `send(w, msg, wp, lp)` for input and messages.
std::string Prelude(const Install& inst) {
  // notes returns the array its handler keeps filling, so tests clear it with seen.length = 0
  // rather than replacing it. type iterates by code point, so a character beyond 16 bits goes as
  // one message with its full value. send turns what SSendMessage returns into a Number so eq can
  // compare it.
  std::string prelude = controls::Fixture(inst);
  e2e::WriteFile(inst.work() + "/res/layout/texts", kTexts);
  return prelude + R"JS(
function textHost() { return layoutHost("texts"); }
const WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102;
const EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETLINECOUNT = 0x00BA, EM_LIMITTEXT = 0x00C5;
const EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7, EM_SETREADONLY = 0x00CF, EM_GETLIMITTEXT = 0x00D5;
const WM_GETTEXTLENGTH = 0x000E, WM_CLEAR = 0x0303;
const EN_CHANGE = 0x0300, EN_MAXTEXT = 0x0501;
const VK_BACK = 8, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_END = 0x23, VK_HOME = 0x24,
      VK_LEFT = 0x25, VK_RIGHT = 0x27, VK_DELETE = 0x2E, VK_F5 = 0x74;
function type(host, text) { for (const ch of text) host.SendMessage(WM_CHAR, ch.codePointAt(0), 0); }
function key(host, vk) { host.SendMessage(WM_KEYDOWN, vk, 0); }
function keyUp(host, vk) { host.SendMessage(WM_KEYUP, vk, 0); }
function send(w, msg, wp, lp) { return Number(w.SSendMessage(msg, wp, lp)); }
// The notifications of a text field, as "change" and "max".
function notes(w) {
  const seen = [];
  slot(w, k.EVT_RE_NOTIFY, e => {
    const n = k.toEventRENotify(e).iNotify;
    seen.push(n === EN_CHANGE ? "change" : n === EN_MAXTEXT ? "max" : String(n));
  });
  return seen;
}
)JS";
}

// Item trace: inserting Größe (20) at 1 raises the visible own widths to 210, and Date gets 300 -
// 100 - 20 - 50 = 130. Inserts at 99 and -1 append at 5 and 6, and neg and inf go to 7 and 8.
// Deleting 1 then leaves 8 items, with Date at index 3. Hiding Date turns auto resize off, and any
// non-zero visibility shows it again. Deleting index 2n removes Hidden, leaving the 7 items that
// the bad indexes must not change. Two widths of 2^31-1 would sum past 32 bits, so the total is
// clamped to 2^31-1.
TEST(Header, ItemsWidthsSortAndVisibility) {
  Install inst;
  // A negative width reads back as 0. An infinite weight counts as no weight, so that item keeps
  // its own 5 pixels.
  RunResult r = RunChecks(inst, R"JS(
    const host = textHost();
    const h = qi(host, "hdr", "IHeaderCtrl");
    eq("items from the layout", h.GetItemCount(), 4);
    eq("hidden item", [0, 1, 2, 3].map(i => h.IsItemVisible(i)).join(), "1,1,0,1");
    // 300 wide: the visible items' own 190 pixels, the rest to the weighted one.
    eq("widths", [0, 1, 2, 3].map(i => h.GetItemWidth(i)).join(), "100,50,0,150");
    eq("total width", h.GetTotalWidth(0), 300);
    eq("total of the items' own widths", h.GetTotalWidth(1), 190);
    eq("a weighted item resizes", h.IsAutoResize(), 1);
    eq("insert at 1", h.InsertItem(1, "Größe", 20, 0, 0, 0, 0), 1);
    eq("count", h.GetItemCount(), 5);
    eq("widths after insert", [0, 1, 2, 3, 4].map(i => h.GetItemWidth(i)).join(), "100,20,50,0,130");
    eq("insert beyond the end appends", h.InsertItem(99, "Last", 10, 0, 0n, 0, NaN), 5);
    eq("insert at -1 appends", h.InsertItem(-1, 5), 6);
    eq("no width: 0", h.GetItemWidth(6), 0);
    eq("a negative width is 0", h.GetItemWidth(h.InsertItem(7, "neg", -40, 0, 0, 0, 0)), 0);
    eq("an infinite weight is none", h.GetItemWidth(h.InsertItem(8, "inf", 5, 0, 0, 0, Infinity)), 5);
    eq("delete", h.DeleteItem(1), 1);
    eq("count after delete", h.GetItemCount(), 8);
    h.SetItemVisible(3, 0);
    eq("weighted item hidden", h.IsAutoResize(), 0);
    eq("hidden width", h.GetItemWidth(3), 0);
    h.SetItemVisible(3, 7);
    eq("shown again", h.IsItemVisible(3), 1);
    eq("sort flag takes 32 bits", h.SetItemSort(2, 0xFFFFFFFF), undefined);
    eq("visibility returns nothing", h.SetItemVisible(2, 1), undefined);
    eq("BigInt index", h.DeleteItem(2n), 1);
    // Indexes that name no item change nothing.
    for (const i of [-1, 8, 2 ** 31 - 1, -(2 ** 31)]) {
      eq("width of " + i, h.GetItemWidth(i), 0);
      eq("visible " + i, h.IsItemVisible(i), 0);
      eq("delete " + i, h.DeleteItem(i), 0);
      h.SetItemSort(i, 1);
      h.SetItemVisible(i, 0);
    }
    eq("count unchanged", h.GetItemCount(), 7);
    eq("delete all returns nothing", h.DeleteAllItems(), undefined);
    eq("none left", h.GetItemCount() + ":" + h.GetTotalWidth(0) + ":" + h.IsAutoResize(), "0:0:0");
    // Wide items: sums stay within 32 bits.
    h.InsertItem(0, "a", 2 ** 31 - 1, 0, 0, 0, 0);
    h.InsertItem(1, "b", 2 ** 31 - 1, 0, 0, 0, 0);
    eq("total clamped", h.GetTotalWidth(1), 2 ** 31 - 1);
    h.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// Covers clicks and divider drags. Hidden takes no room, so x 295 is still Date and x 350 is past
// the header. A press in the last 4 pixels of item 0 (96..99 at width 100) starts a drag, and the
// new width is the old one plus the mouse's offset. Press at 98 and move to 118 gives 120. Release
// at 300 gives 302, which the changing handler lowers to 150, and Date shrinks to 300 - 150 - 50 =
// 100. A move to y 250 with x unchanged still reports changing:0=120, which slice(1) keeps. Press
// at 148 and release at -200 goes below 0 and is clamped to 0.
TEST(Header, ClicksAndDividerDrags) {
  Install inst;
  // Once item 0 is 0 wide, Size starts at x 0, so a click at 20 hits item 1. The final click lands
  // on a header that its own earlier click handler emptied.
  RunResult r = RunChecks(inst, R"JS(
    const host = textHost();
    const h = qi(host, "hdr", "IHeaderCtrl"), w = host.FindIChildByName("hdr");
    const log = [];
    slot(w, k.EVT_HEADER_CLICK, e => { log.push("click:" + k.toEventHeaderClick(e).iItem); });
    slot(w, k.EVT_HEADER_ITEMCHANGING, e => {
      const c = k.toEventHeaderItemChanging(e);
      log.push("changing:" + c.iItem + "=" + c.nWidth);
      if (c.nWidth > 150) c.nWidth = 150;  // the handler's width is the one kept
    });
    slot(w, k.EVT_HEADER_ITEMCHANGED, e => {
      const c = k.toEventHeaderItemChanged(e);
      log.push("changed:" + c.iItem + "=" + c.nWidth);
    });
    // Items at 0..100, 100..150, 150..300 (the hidden one takes no room).
    const clicks = [[50, 0], [120, 1], [200, 3], [295, 3], [350, -1]];
    for (const [x, item] of clicks) {
      log.length = 0;
      click(host, x, 10);
      eq("click at " + x, log.join(), item < 0 ? "" : "click:" + item);
    }
    log.length = 0;
    host.SendMessage(0x0201, 1, lp(50, 10));
    host.SendMessage(0x0202, 0, lp(120, 10));
    eq("pressed on one item, let go on another: no click", log.join(), "");
    // The last 4 pixels of an item drag its width; the capture follows the mouse past the edge.
    log.length = 0;
    host.SendMessage(0x0201, 1, lp(98, 10));
    eq("no click on a divider", log.join(), "");
    host.SendMessage(0x0200, 1, lp(118, 10));
    eq("moving changes the width", log.join(), "changing:0=120");
    eq("width while dragging", h.GetItemWidth(0), 120);
    host.SendMessage(0x0200, 1, lp(118, 250));
    host.SendMessage(0x0202, 0, lp(300, 250));
    eq("let go outside: the handler's limit", log.slice(1).join(), "changing:0=120,changing:0=302,changed:0=150");
    eq("width kept", h.GetItemWidth(0), 150);
    eq("the weighted item shrank", h.GetItemWidth(3), 100);
    log.length = 0;
    host.SendMessage(0x0201, 1, lp(148, 10));
    host.SendMessage(0x0202, 0, lp(-200, 10));
    eq("dragged below 0", log.join(), "changing:0=0,changed:0=0");
    eq("no width", h.GetItemWidth(0), 0);
    log.length = 0;
    click(host, 20, 10);
    eq("the next item is at the left", log.join(), "click:1");
    // A handler that deletes the items while its click runs.
    slot(w, k.EVT_HEADER_CLICK, () => { h.DeleteAllItems(); });
    click(host, 20, 10);
    eq("items gone in the handler", h.GetItemCount(), 0);
    click(host, 20, 10);
    h.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// A multi-column view's columns are the items of its header. Inserting, deleting and clicking go
// through the view and show up on the header from GetIHeaderCtrl; index 5 names no column and
// changes nothing. The view is 200 wide, so the weighted Id column inserted before Name takes 200
// - 80 = 120. The host comes from newHost, not from the texts layout.
TEST(Header, MultiColumnViewColumnsAreItsItems) {
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = newHost();
    const mc = qi(host, "mc", "IMcListView"), h = mc.GetIHeaderCtrl();
    eq("no columns", h.GetItemCount(), 0);
    eq("first column", mc.InsertColumn(0, "Name", 80, 0, 0, 0, 0), 0);
    eq("second column, weighted, before it", mc.InsertColumn(0, "Id", 40, 0, 0, 0, 1), 0);
    eq("the header's items follow", h.GetItemCount() + ":" + mc.GetColumnCount(), "2:2");
    // The view is 200 wide: the weighted column takes the 80 pixels left.
    eq("widths", h.GetItemWidth(0) + "," + h.GetItemWidth(1), "120,80");
    mc.DeleteColumn(0);
    mc.DeleteColumn(5);
    eq("deleted", h.GetItemCount() + ":" + mc.GetColumnCount(), "1:1");
    const log = [];
    slot(h.ToIWindow(), k.EVT_HEADER_CLICK, e => { log.push(k.toEventHeaderClick(e).iItem); });
    click(host, 410, 210);
    eq("a click on the view's header", log.join(), "0");
    mc.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// Typed input needs focus, so characters sent before the click are dropped. EM_GETSEL packs the
// start into the low 16 bits and the end into the high ones. A caret after five characters
// therefore reads 5 | 5 << 16, and Ctrl+A over "éllo" reads 0 | 4 << 16. After "new", typing
// "0123456789" fits 7 characters under the limit of 10, and each of the last three is refused with
// its own max note. Undo reverts the whole run typed over the selection in one step, and Ctrl+Z
// undoes that undo.
TEST(Edit, TypedTextSelectionLimitAndUndo) {
  Install inst;
  // In the selection table, ends given in reverse are swapped. An end of -1 or past the text goes
  // to its end (10), and a start below 0 becomes 0. A start of -1 removes the selection and leaves
  // the caret at 7, where the preceding EM_SETSEL put it. SetWindowText ignores the limit, drops
  // the undo history, fires one change and puts the caret at 0. Read-only refuses typing and
  // Delete, and a cancelled EVT_KEYDOWN keeps all 32 characters. Control characters, a lone
  // surrogate and values past 0x10FFFF insert nothing. 0x1F600 lands at caret 3 as two UTF-16
  // units.
  RunResult r = RunChecks(inst, R"JS(
    const host = textHost();
    const w = host.FindIChildByName("ed"), ed = qi(host, "ed", "IEdit");
    const seen = notes(w);
    const s = new k.SStringA("x");
    eq("cue text returns nothing", ed.GetCueText(s), undefined);
    eq("cue text", s.c_str(), "Type here");
    eq("cue colour (0xAABBGGRR)", ed.GetCueColor(), 0x800000ff);
    eq("an edit is focusable", w.IsFocusable(), 1);
    type(host, "lost");
    eq("no focus: nothing typed", w.GetWindowText() + ":" + seen.length, ":0");
    click(host, 10, 40);
    eq("a click focuses it", w.IsFocused(), 1);
    type(host, "héllo");
    eq("typed", w.GetWindowText(), "héllo");
    eq("one change per character", seen.join(), "change,change,change,change,change");
    eq("characters", send(w, WM_GETTEXTLENGTH, 0, 0), 5);
    eq("caret at the end", send(w, EM_GETSEL, 0, 0), 5 | (5 << 16));
    key(host, VK_LEFT);
    key(host, VK_LEFT);
    type(host, "L");
    eq("typed at the caret", w.GetWindowText(), "hélLlo");
    type(host, "\b");
    eq("backspace", w.GetWindowText(), "héllo");
    key(host, VK_HOME);
    key(host, VK_DELETE);
    eq("delete at the start", w.GetWindowText(), "éllo");
    key(host, VK_END);
    type(host, "\x01");
    eq("Ctrl+A selects all", send(w, EM_GETSEL, 0, 0), 4 << 16);
    type(host, "new");
    eq("typing replaces the selection", w.GetWindowText(), "new");
    eq("one undo step for the typing", send(w, EM_CANUNDO, 0, 0), 1);
    eq("undo", send(w, EM_UNDO, 0, 0), 1);
    eq("undone", w.GetWindowText(), "éllo");
    type(host, "\x1a");
    eq("Ctrl+Z undoes the undo", w.GetWindowText(), "new");
    // The limit (maxBuf 10) cuts typing and tells it once per refused character.
    seen.length = 0;
    type(host, "0123456789");
    eq("cut to the limit", w.GetWindowText(), "new0123456");
    eq("notifications", seen.join(), "change,change,change,change,change,change,change,max,max,max");
    eq("limit", send(w, EM_GETLIMITTEXT, 0, 0), 10);
    send(w, EM_LIMITTEXT, 0, 0);
    eq("0 restores the default limit", send(w, EM_GETLIMITTEXT, 0, 0), 32767);
    // Selection messages keep within the text.
    const sels = [[2, 5, 2, 5], [5, 2, 2, 5], [0, -1, 0, 10], [-5, 99, 0, 10], [7, 7, 7, 7], [-1, 0, 7, 7]];
    for (const [a, b, lo, hi] of sels) {
      if (a === -1) send(w, EM_SETSEL, 7, 7);
      send(w, EM_SETSEL, a, b);
      eq("selection " + a + "," + b, send(w, EM_GETSEL, 0, 0), lo | (hi << 16));
    }
    send(w, EM_SETSEL, 0, 3);
    eq("clear", send(w, WM_CLEAR, 0, 0), 0);
    eq("cleared", w.GetWindowText(), "0123456");
    // A new window text: not limited, undo gone, one change.
    seen.length = 0;
    w.SetWindowText("set from script, longer than ten");
    eq("window text", w.GetWindowText(), "set from script, longer than ten");
    eq("its change", seen.join(), "change");
    eq("no undo after a new text", send(w, EM_CANUNDO, 0, 0), 0);
    eq("caret at the start", send(w, EM_GETSEL, 0, 0), 0);
    // Read-only refuses typing, not calls.
    send(w, EM_SETREADONLY, 1, 0);
    type(host, "zz");
    key(host, VK_DELETE);
    eq("read-only: nothing typed", w.GetWindowText(), "set from script, longer than ten");
    send(w, EM_SETREADONLY, 0, 0);
    const ro = host.FindIChildByName("ro");
    click(host, 10, 70);
    type(host, "zz");
    eq("the read-only field of the layout", ro.GetWindowText(), "fixed");
    eq("lines", send(ro, EM_GETLINECOUNT, 0, 0), 1);
    // Keys a handler of EVT_KEYDOWN cancels do not move the caret.
    click(host, 10, 40);
    send(w, EM_SETSEL, 3, 3);
    slot(w, k.EVT_KEYDOWN, e => { k.toEventKeyDown(e).bCancel = 1; });
    key(host, VK_DELETE);
    eq("cancelled delete", w.GetWindowText().length, 32);
    // Characters that are no text are not typed.
    seen.length = 0;
    for (const c of [0, 7, 0x1b, 0x7f, 0xd800, 0x110000, 0xffffffff]) host.SendMessage(WM_CHAR, c, 0);
    eq("control characters and non-characters", seen.length, 0);
    host.SendMessage(WM_CHAR, 0x1F600, 0);
    eq("a character beyond 16 bits", w.GetWindowText().slice(3, 5), "\u{1F600}");
    ed.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// SetDefaultAlign keeps the low 16 bits, so 0x10001 reads 1 and -1 reads 65535.
// SetDefaultLeftIndent keeps the low 32 bits as a signed value, so 2^32+3 reads 3 and -4 stays -4.
// A limit of 0 or below means 32767. SetSaveSelection and SetDefaultTextColor return the previous
// value; the colour comes back as an unsigned 32-bit number and starts at opaque black.
TEST(RichEdit, StateRoundTripsSelectionAndReplace) {
  Install inst;
  // Replacement trace: "Héllo wörld" has 11 characters. Replacing 6..11 with "you\nthere" gives 15
  // characters on two lines. A start of -1 leaves a caret at the end, 15 | 15 << 16. Ends past 32
  // bits are clamped as 64-bit values to 0 and 15, not cut down to -1 and 1. A text that is not a
  // string inserts nothing and fires no change. With limit 8 and read-only set, a replacement at 4
  // still writes but stops at "gone1234". In the focused multi-line field a typed CR becomes a
  // line break, and Home and End work on the current line.
  RunResult r = RunChecks(inst, R"JS(
    const host = textHost();
    const w = host.FindIChildByName("re"), re = qi(host, "re", "IRichEdit");
    const seen = notes(w);
    eq("layout text", w.GetWindowText(), "Hello");
    eq("layout word wrap", re.GetWordWrap(), 1);
    // Each setter and its getter, with what the getter answers after it.
    const ROUND = [
      ["SetWordWrap", "GetWordWrap", [[0, 0], [5, 1]]],
      ["SetReadOnly", "GetReadOnly", [[1, 1], [0, 0]]],
      ["SetLimitText", "GetLimitText", [[20, 20], [0, 32767], [-3, 32767], [100, 100]]],
      ["SetDefaultAlign", "GetDefaultAlign", [[2, 2], [0x10001, 1], [-1, 65535], [0x8000, 0x8000]]],
      ["SetRichTextFlag", "GetRichTextFlag", [[0, 0], [1, 1]]],
      ["SetDefaultLeftIndent", "GetDefaultLeftIndent", [[12, 12], [-4, -4], [2n ** 32n + 3n, 3]]],
    ];
    for (const [set, get, cases] of ROUND)
      for (const [v, want] of cases) {
        re[set](v);
        eq(set + "(" + v + ")", re[get](), want);
      }
    eq("read-only answers TRUE", re.SetReadOnly(0), 1);
    eq("limit answers TRUE", re.SetLimitText(100), 1);
    eq("save selection: the previous", [re.SetSaveSelection(1), re.SetSaveSelection(0), re.SetSaveSelection(0)].join(), "0,1,0");
    eq("colour: the previous, opaque black first", re.SetDefaultTextColor(0x80112233), 0xff000000);
    eq("colour keeps 32 bits", re.SetDefaultTextColor(0xffffffff), 0x80112233);
    eq("the largest colour comes back positive", re.SetDefaultTextColor(1), 0xffffffff);
    // Selection and replacement.
    seen.length = 0;
    eq("select returns nothing", re.SetSel(0, -1, 0), undefined);
    eq("all selected", send(w, 0x00B0, 0, 0), 5 << 16);
    eq("replace returns nothing", re.ReplaceSel("Héllo wörld", 1), undefined);
    eq("replaced", w.GetWindowText(), "Héllo wörld");
    re.SetSel(6, 11, 0);
    re.ReplaceSel("you\nthere", 1);
    eq("second replacement", w.GetWindowText(), "Héllo you\nthere");
    eq("lines", send(w, 0x00BA, 0, 0), 2);
    re.SetSel(-1, 0, 0);
    eq("-1 takes the selection away", send(w, 0x00B0, 0, 0), 15 | (15 << 16));
    re.ReplaceSel(42, 1);
    eq("a text that is no string inserts nothing", w.GetWindowText().length, 15);
    re.SetSel(-1 - 2 ** 32, 2 ** 32 + 1, 0);  // cut to 32 bits they would be -1 and 1
    eq("64-bit ends kept within the text", send(w, 0x00B0, 0, 0), 15 << 16);
    eq("changes", seen.join(), "change,change");
    eq("undo of the last replacement", send(w, 0x00C7, 0, 0), 1);
    eq("undone", w.GetWindowText(), "Héllo wörld");
    re.SetSel(0, -1, 0);
    re.ReplaceSel("gone", 0);
    eq("a replacement without undo", send(w, 0x00C6, 0, 0), 0);
    // The limit cuts replacements; read-only does not stop them.
    re.SetLimitText(8);
    re.SetReadOnly(1);
    re.SetSel(4, 4, 0);
    re.ReplaceSel("123456789", 1);
    eq("cut to the limit", w.GetWindowText(), "gone1234");
    re.ReplaceSel("x", 1);
    eq("full", w.GetWindowText(), "gone1234");
    re.SetReadOnly(0);
    // Typed input into the focused rich edit, Enter types a new line (multiLines).
    re.SetLimitText(0);
    click(host, 10, 150);
    send(w, EM_SETSEL, 0, -1);
    type(host, "a\rb\tc");
    eq("typed lines", w.GetWindowText(), "a\nb\tc");
    key(host, VK_HOME);
    type(host, "<");
    key(host, VK_END);
    type(host, ">");
    eq("home and end of the line", w.GetWindowText(), "a\n<b\tc>");
    for (const m of ["ShowScrollBar", "GetScrollPos", "ToIWindow", "Release"]) eq("answers " + m, typeof re[m], "function");
    eq("panel method on the same control", re.HasScrollBar(1), 0);
    re.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// LoadRtf answers the number of bytes it read. plain.txt is read as UTF-8 and gives 17 bytes,
// since ü takes two. It answers 0 for a missing file or for a name that is absent, empty or not a
// string, and a failed load keeps the current text. A broken document still yields what the reader
// can take from it. SaveRtf answers the bytes written, which equals the file's length, and its
// output reads back to the same text, escapes included. A folder cannot be written, and a limit of
// 4 cuts a loaded document to 4 characters.
TEST(RichEdit, RichTextFiles) {
  Install inst;
  // The files live in an rtf folder inside this install's work folder; the path reaches the script
  // as the source text that app1::Js makes of it.
  std::string dir = inst.work() + "/rtf";
  std::filesystem::create_directories(dir);
  // The script states the exact text expected from this document, including the group that
  // produces no text.
  e2e::WriteFile(dir + "/doc.rtf",
                 "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                 "{\\*\\generator Writer;}\\pard\\f0 Caf\\'e9 \\b bold\\b0\\par\n"
                 "tab\\tab x \\{\\}\\\\ \\u8364? \\uc2\\u20320 ab\\uc1\\u-10179?\\u-8704? end}");
  e2e::WriteFile(dir + "/plain.txt", "plain ütf-8\nline");
  e2e::WriteFile(dir + "/broken.rtf", "{\\rtf1 {{{{ \\u \\'zz \\uc99999999999 open\\");
  RunResult r = RunChecks(inst, "const DIR = " + app1::Js(dir) + R"JS(;
    const host = textHost();
    const w = host.FindIChildByName("re"), re = qi(host, "re", "IRichEdit");
    const seen = notes(w);
    ok("read a document", re.LoadRtf(DIR + "/doc.rtf") > 0);
    eq("its text", w.GetWindowText(), "Café bold\ntab\tx {}\\ € 你\u{1F600} end");
    eq("one change", seen.join(), "change");
    eq("plain text", re.LoadRtf(DIR + "/plain.txt"), 17);
    eq("as UTF-8", w.GetWindowText(), "plain ütf-8\nline");
    ok("a broken document", re.LoadRtf(DIR + "/broken.rtf") > 0);
    eq("reads what it can", w.GetWindowText(), " zz open");
    eq("no file", re.LoadRtf(DIR + "/none.rtf"), 0);
    eq("no name", [re.LoadRtf(), re.LoadRtf(""), re.LoadRtf(7), re.SaveRtf(), re.SaveRtf(null)].join(), "0,0,0,0,0");
    eq("text kept", w.GetWindowText(), " zz open");
    // Round trip through a file of our own, also of characters that need escapes.
    const text = "a{b}c\\d\ne\tf – ü 😀 end";
    w.SetWindowText(text);
    const n = re.SaveRtf(DIR + "/out.rtf");
    ok("written", n > 0);
    const saved = std.loadFile(DIR + "/out.rtf");
    eq("bytes", saved.length, n);
    ok("a rich-text document", saved.startsWith("{\\rtf1"));
    w.SetWindowText("");
    eq("read back", re.LoadRtf(DIR + "/out.rtf"), n);
    eq("same text", w.GetWindowText(), text);
    eq("a folder cannot be written", re.SaveRtf(DIR), 0);
    re.SetLimitText(4);
    re.LoadRtf(DIR + "/out.rtf");
    eq("cut to the limit", w.GetWindowText(), "a{b}");
    re.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// SetHotKey keeps 16 bits of each argument: key 0x10041 reads 65, modifiers -1 read 65535, and the
// BigInt 2^32+5 reads 5. Keys typed into the focused field set the hot key from the modifiers
// held, with Shift as 1 and Control as 2. So Ctrl+Shift+F5 gives 116:3, Ctrl+B after Shift is
// released gives 66:2, and Backspace clears to 0:0; each one fires EVT_HOT_KEY_SET. After SetRule,
// a forbidden combination takes the rule's modifiers instead. Plain C and Shift+C give 6, while
// Shift+Alt+C keeps 5. Rule modifiers of 0x10000 come out as 0.
TEST(HotKey, SetGetRulesAndTypedKeys) {
  Install inst;
  // GetHotKey writes into element 0 of the two objects it is given. Numbers, BigInts, windows and
  // functions throw, and a frozen array throws a TypeError and stays empty.
  RunResult r = RunChecks(inst, R"JS(
    const host = textHost();
    const hk = qi(host, "hk", "IHotKeyCtrl"), w = host.FindIChildByName("hk");
    const got = () => { const a = [], b = []; hk.GetHotKey(a, b); return a[0] + ":" + b[0]; };
    eq("none at first", got(), "0:0");
    const SETS = [[0x41, 2, "65:2"], [0x10041, -1, "65:65535"], [-1, 0, "65535:0"], [2n ** 32n + 5n, 1, "5:1"]];
    for (const [key, mods, want] of SETS) {
      eq("set returns nothing", hk.SetHotKey(key, mods), undefined);
      eq("set " + key + "," + mods, got(), want);
    }
    const events = [];
    slot(w, k.EVT_HOT_KEY_SET, e => {
      const s = k.toEventSetHotKey(e);
      events.push(s.vKey + ":" + s.wModifiers);
    });
    click(host, 10, 220);
    eq("focused by a click", w.IsFocused(), 1);
    key(host, VK_CONTROL);
    key(host, VK_SHIFT);
    key(host, VK_F5);
    eq("Ctrl+Shift+F5", got(), "116:3");
    keyUp(host, VK_SHIFT);
    key(host, 0x42);
    eq("Ctrl+B", got(), "66:2");
    keyUp(host, VK_CONTROL);
    key(host, VK_BACK);
    eq("Backspace clears", got(), "0:0");
    eq("events", events.join(), "116:3,66:2,0:0");
    // Unmodified keys and Shift alone are forbidden: they get Control+Alt.
    eq("rule returns nothing", hk.SetRule(0x0001 | 0x0002, 2 | 4), undefined);
    key(host, 0x43);
    eq("plain key after the rule", got(), "67:6");
    key(host, VK_SHIFT);
    key(host, 0x43);
    eq("Shift+C after the rule", got(), "67:6");
    key(host, VK_MENU);
    key(host, 0x43);
    eq("Shift+Alt+C is allowed", got(), "67:5");
    hk.SetRule(-1, 0x10000);
    key(host, 0x44);
    eq("every combination forbidden, rule modifiers 0", got(), "68:0");
    // Out-values go to element 0 of plain objects only.
    throwsType("no objects", () => hk.GetHotKey());
    throwsType("a number", () => hk.GetHotKey(4096, []));
    throwsType("second a BigInt", () => hk.GetHotKey([], 4096n));
    throwsType("a window", () => hk.GetHotKey(w, []));
    throwsType("a function", () => hk.GetHotKey(() => 0, []));
    const frozen = Object.freeze([]);
    try { hk.GetHotKey(frozen, []); } catch (e) { ok("refused with a TypeError", e instanceof TypeError); }
    eq("a frozen object keeps nothing", frozen.length, 0);
    hk.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// Wrong `this`, objects and numbers where structures, strings or out-values go, and the classes'
// query functions.
TEST(TextControls, BadInputAndClasses) {
  // Each text class's query accepts only its own control, and none accepts the button; a rich edit
  // also answers IPanel. Every method refuses, as this, an object of another class, a window, a
  // plain object, a number and undefined. Header items can be passed only as 0 or null, which the
  // control answers with 0; any object or address throws.
  Install inst;
  // A replacement of 1<<20 characters stops at the default limit of 32767, while a header item
  // takes the same text at index 0. A text whose toString throws inserts nothing. A message sent
  // with a made-up text address throws. EM_GETSEL with address arguments still answers in its
  // return value, with the end, 32767, in the high 16 bits.
  RunResult r = RunChecks(inst, R"JS(
    const host = textHost();
    const h = qi(host, "hdr", "IHeaderCtrl"), ed = qi(host, "ed", "IEdit");
    const re = qi(host, "re", "IRichEdit"), hk = qi(host, "hk", "IHotKeyCtrl");
    const CLASSES = [["IHeaderCtrl", "hdr"], ["IEdit", "ed"], ["IRichEdit", "re"], ["IHotKeyCtrl", "hk"]];
    for (const [cls, name] of CLASSES) {
      for (const [other, wname] of CLASSES) {
        const c = qi(host, wname, cls);
        if (wname === name) {
          eq(cls + " accepts " + name, c.ToIWindow().GetName(), name);
          c.Release();
        } else {
          eq(cls + " refuses " + wname, c, 0);
        }
      }
      eq(cls + " refuses a button", qi(host, "btn", cls), 0);
    }
    eq("IPanel accepts a rich edit", peek(host, "re", "IPanel").HasScrollBar(0), 0);
    eq("an edit is no rich edit", qi(host, "ed", "IRichEdit"), 0);
    // Each method refuses a this of another class, a window and a plain object.
    const METHODS = [[h, "GetItemCount"], [ed, "GetCueColor"], [re, "GetLimitText"], [hk, "SetHotKey"]];
    for (const [obj, m] of METHODS) {
      for (const bad of [ed === obj ? hk : ed, host.FindIChildByName("btn"), {}, 5, undefined])
        throwsType(m + " on " + String(bad), () => obj[m].call(bad), "no this pointer exist");
    }
    // Header items have no script class: only 0 reaches the control, which refuses it.
    eq("item 0", h.GetItem(0, 0) + ":" + h.SetItem(0, null) + ":" + h.GetItem(0), "0:0:0");
    throwsType("item as a plain object", () => h.GetItem(0, {}), "no this pointer exist");
    throwsType("item as an array", () => h.SetItem(0, []), "no this pointer exist");
    throwsType("item as a made-up address", () => h.GetItem(0, 4096));
    throwsType("item as a BigInt address", () => h.SetItem(0, 2n ** 40n));
    throwsType("item as another object", () => h.GetItem(0, new k.SStringA("x")));
    // The cue text goes only into a string object.
    eq("no string", ed.GetCueText(), undefined);
    eq("0", ed.GetCueText(0), undefined);
    throwsType("cue into a plain object", () => ed.GetCueText({}), "no this pointer exist");
    throwsType("cue into a made-up address", () => ed.GetCueText(4096));
    throwsType("cue into a window", () => ed.GetCueText(host.FindIChildByName("ed")));
    // Huge and odd texts.
    const big = "x".repeat(1 << 20);
    re.SetLimitText(0);
    re.SetSel(0, -1, 0);
    re.ReplaceSel(big, 1);
    eq("a huge replacement cut to the limit", send(re.ToIWindow(), 0x000E, 0, 0), 32767);
    eq("a huge header text", h.InsertItem(0, big, 1, 0, 0, 0, 0), 0);
    re.ReplaceSel({ toString() { throw new Error("no"); } }, 1);
    eq("an object's text is none", send(re.ToIWindow(), 0x000E, 0, 0), 32767);
    eq("file name that is no string", re.SaveRtf({ toString() { return "/tmp/x"; } }), 0);
    // Messages that carry pointers are refused before they reach a field.
    throwsType("text pointer", () => re.ToIWindow().SSendMessage(0x000C, 0, 4096));
    eq("EM_GETSEL writes through nothing", send(re.ToIWindow(), 0x00B0, 4096, 8192) >>> 16, 32767);
    for (const c of [h, ed, re, hk]) c.Release();
    host.DestroyWindow();
    return done(0);
  )JS",
                          Prelude(inst));
  ExpectClean(r);
}

// Fields with text, undo steps, captures and held keys, and wrappers of them, alive when main
// returns: the script module and the application go without touching freed memory.
TEST(TextControls, AliveAtExit) {
  // When the script returns done(9), it leaves behind the four wrappers in keep, typed text with
  // its undo step, an unfinished divider drag, a connected handler and a further replacement;
  // ExpectClean then checks the run with the same 9.
  Install inst;
  RunResult r = RunChecks(inst, R"JS(
    const host = textHost();
    globalThis.keep = [qi(host, "hdr", "IHeaderCtrl"), qi(host, "ed", "IEdit"), qi(host, "re", "IRichEdit"),
                       qi(host, "hk", "IHotKeyCtrl")];
    click(host, 10, 40);
    type(host, "typed");
    host.SendMessage(0x0201, 1, lp(98, 10));  // a divider drag left open: the header holds the capture
    host.SendMessage(0x0200, 1, lp(110, 10));
    slot(host.FindIChildByName("re"), k.EVT_RE_NOTIFY, () => 1);
    keep[2].ReplaceSel("more", 1);
    return done(9);
  )JS",
                          Prelude(inst));
  ExpectClean(r, 9);
}

}  // namespace
