// Menus from script through the real launcher: state round trips of SMenu and SMenuEx, menus
// loaded from resources, popups ended by posted input, EndMenuEx and the application quitting,
// the command reaching the owner, bad input, and teardown with a popup open.
#include <gtest/gtest.h>

#include <filesystem>

#include "script_fixture.h"

using app1::Js;
using app1::RunChecks;
using e2e::Install;
using e2e::RunResult;
using menutest::ExpectClean;

namespace {

// The host layout that owner() in the prelude builds its window from, as "layout:owner";
// MenusLoadedFromResources also hands this id to LoadMenu, which must refuse it because it holds
// no menu.
const char kOwnerLayout[] = R"XML(<host title="Owner" width="400" height="300"><root/></host>)XML";

// Loaded as "menu:main" or plain "main", it must dump as
// "Open*#10|-|Recent>(a.txt#20|b.txt~#21)|Exit#11": check="1" gives the "*", disable="1" gives the
// "~", and the item with children and no id becomes the popup at position 2. Text comes from
// either the text attribute or the element's content. data="77" becomes item 21's user data, read
// back as 77n.
const char kMainMenu[] = R"XML(<menu>
  <item id="10" text="Open" check="1"/>
  <sep/>
  <item text="Recent">
    <item id="20">a.txt</item>
    <item id="21" disable="1" data="77">b.txt</item>
  </item>
  <item id="11">Exit</item>
</menu>)XML";

// Writes the resources and returns the prelude: `useRes()` installs a folder provider over them;
// `owner()` makes a script host at the screen's origin whose onMsg records each WM_COMMAND and
// whose onEvt each menu-command event;
// `keys(host, ...)` and `click(host, x, y)` post input to it; the flag and key names.
std::string Fixture(const Install& inst) {
  // Every resource goes under this install's work folder, so tests with separate installs never
  // see each other's files; scripts name them "layout:owner", "menu:main" and "menu:broken".
  std::string dir = inst.work() + "/res";
  // create_directories also makes the missing "res" parent and does nothing for a folder that
  // already exists.
  std::filesystem::create_directories(dir + "/layout");
  std::filesystem::create_directories(dir + "/menu");
  e2e::WriteFile(dir + "/layout/owner", kOwnerLayout);
  e2e::WriteFile(dir + "/menu/main", kMainMenu);
  // An element left open, so LoadMenu on "menu:broken" must fail and return 0 for both menu
  // classes.
  e2e::WriteFile(dir + "/menu/broken", "<menu><item id='1'>");
  // The prelude follows ResourcePrelude so that useRes is defined, and its constants carry the
  // platform's flag, message and key values. lp packs a point as a message parameter, with y in
  // the high 16 bits and x in the low: lp(60, 70) = 70 * 65536 + 60 = 4587580, and the mask keeps
  // a negative x from spilling into y. Input is posted rather than sent, so it waits in the queue
  // until a popup's loop reads it. pump quits the loop from a timer, draining whatever is queued.
  // roundTrips takes the dump before each call, so a row with no items expects nothing to change.
  return menutest::ResourcePrelude(dir) + R"JS(
const MF_BYPOSITION = 0x400, MF_POPUP = 0x10, MF_SEPARATOR = 0x800, MF_CHECKED = 8, MF_GRAYED = 1;
const TPM_RETURNCMD = 0x100, WM_KEYDOWN = 0x100, WM_COMMAND = 0x111;
const VK_RETURN = 0x0d, VK_ESCAPE = 0x1b, VK_END = 0x23, VK_RIGHT = 0x27, VK_DOWN = 0x28;
const lp = (x, y) => (y << 16) | (x & 0xffff);
function owner() {
  const host = new k.JsHostWnd("layout:owner");
  host.commands = [];
  host.menuEvents = [];
  host.onMsg = function (hwnd, msg, wp) { if (msg === WM_COMMAND) host.commands.push(Number(wp)); };
  host.onEvt = function (e) {
    const cmd = k.toEventMenuCmd(e);
    if (cmd) host.menuEvents.push(cmd.menuId);
    return 0;
  };
  host.hwnd = host.Create(0, 0, 0, 400, 300);
  return host;
}
const keys = (host, ...vks) => vks.forEach((vk) => host.PostMessage(WM_KEYDOWN, vk, 0));
function click(host, x, y) {
  host.PostMessage(0x0201, 1, lp(x, y));
  host.PostMessage(0x0202, 0, lp(x, y));
}
// Runs the application's loop for `ms` milliseconds.
function pump(ms) {
  const app = k.GetApp();
  os.setTimeout(() => app.Quit(0), ms);
  app.Run(0);
}
// A table of [name, call, result, items after (undefined: unchanged)] over a menu and its dump.
function roundTrips(menu, dump, rows) {
  for (const [name, call, want, after] of rows) {
    const before = dump(menu);
    eq(name, call(), want);
    eq(name + " (items)", dump(menu), after === undefined ? before : after);
  }
}
)JS";
}

// Each IMenu call on an SMenu is checked for its result and for the items it leaves. Then handles
// are shared: Attach answers 1, and 0 while already attached. Detach returns the handle and leaves
// 0n. A factory menu made over m's handle releases to 0n without destroying m, whose user data
// stays readable.
TEST(Menus, MenuStateRoundTrips) {
  // Fixture below writes this install's resources and supplies roundTrips and the flag constants.
  Install inst;
  // Traced through roundTrips: inserting 102 before command 101 puts Copy ahead of Save.
  // CheckMenuItem answers the previous state (0, then MF_CHECKED = 8), and -1 for no item. The
  // radio over positions 0 to 3 checks Copy at 2 and clears Open at 1. By then Edit sits at
  // position 5, so GetSubMenu(5) gives sub's handle. A help id of 2^31 + 5 reads back as the
  // unsigned 2147483653. Once temp is dropped and collected, its sub-menu still dumps, held by m.
  // Destroying m takes sub with it, so sub's old handle attaches no more.
  RunResult r = RunChecks(inst, R"JS(
    const m = new k.SMenu(5n, "ignored", {});
    ok("SMenu answers IMenu and IObjRef", typeof m.TrackPopupMenu === "function" && typeof m.AddRef === "function");
    eq("no handle before items", m.GetHMenu(), 0n);
    const sub = new k.SMenu();
    sub.AppendMenu(0, 300, "Cut");
    const dump = probe.MenuItems;
    roundTrips(m, dump, [
      ["append", () => m.AppendMenu(0, 100, "Open", -1, 0), 1, "Open#100"],
      ["append, icon missing", () => m.AppendMenu(0, 101, "Save"), 1, "Open#100|Save#101"],
      ["insert by position", () => m.InsertMenu(0, MF_BYPOSITION, 99, "New", -1), 1, "New#99|Open#100|Save#101"],
      ["insert before a command", () => m.InsertMenu(101, 0, 102, "Copy", -1), 1,
       "New#99|Open#100|Copy#102|Save#101"],
      ["insert before no command", () => m.InsertMenu(7, 0, 1, "x", -1), 0],
      ["text undefined", () => m.AppendMenu(0, 103, undefined), 1, "New#99|Open#100|Copy#102|Save#101|#103"],
      ["separator", () => m.AppendMenu(MF_SEPARATOR, 0, "no text"), 1,
       "New#99|Open#100|Copy#102|Save#101|#103|-"],
      ["popup by handle", () => m.AppendMenu(MF_POPUP, sub.GetHMenu(), "Edit"), 1,
       "New#99|Open#100|Copy#102|Save#101|#103|-|Edit>(Cut#300)"],
      ["check answers the previous state", () => m.CheckMenuItem(100, MF_CHECKED), 0,
       "New#99|Open*#100|Copy#102|Save#101|#103|-|Edit>(Cut#300)"],
      ["check again", () => m.CheckMenuItem(100, MF_CHECKED), MF_CHECKED],
      ["check in the sub-menu", () => m.CheckMenuItem(300, MF_CHECKED), 0,
       "New#99|Open*#100|Copy#102|Save#101|#103|-|Edit>(Cut*#300)"],
      ["check no item", () => m.CheckMenuItem(50, MF_BYPOSITION), -1],
      ["radio", () => m.CheckMenuRadioItem(0, 3, 2, MF_BYPOSITION), 1,
       "New#99|Open#100|Copy*#102|Save#101|#103|-|Edit>(Cut*#300)"],
      ["radio outside its range", () => m.CheckMenuRadioItem(0, 1, 3, MF_BYPOSITION), 0],
      ["rename", () => m.ModifyMenuString(103, 0, "Close"), 1,
       "New#99|Open#100|Copy*#102|Save#101|Close#103|-|Edit>(Cut*#300)"],
      ["rename no item", () => m.ModifyMenuString(9, MF_BYPOSITION, "x"), 0],
      ["delete", () => m.DeleteMenu(0, MF_BYPOSITION), 1, "Open#100|Copy*#102|Save#101|Close#103|-|Edit>(Cut*#300)"],
      ["delete no item", () => m.DeleteMenu(777, 0), 0],
      ["user data", () => m.SetMenuUserData(1, MF_BYPOSITION, 0xfedcba9876543210n), 1],
      ["user data read", () => m.GetMenuUserData(1, MF_BYPOSITION), 0xfedcba9876543210n],
      ["user data by command", () => m.GetMenuUserData(102, 0), 0xfedcba9876543210n],
      ["user data of no item", () => m.GetMenuUserData(40, MF_BYPOSITION), 0n],
      ["help id", () => m.SetContextHelpId(2 ** 31 + 5), undefined],
      ["help id is a positive Number", () => m.GetContextHelpId(), 2147483653],
      ["sub-menu handle", () => m.GetSubMenu(5), sub.GetHMenu()],
      ["no sub-menu", () => m.GetSubMenu(0), 0n],
      ["no position", () => m.GetSubMenu(-1), 0n],
      ["a menu inside itself", () => sub.AppendMenu(MF_POPUP, m.GetHMenu(), "loop"), 0],
    ]);

    // Handles pass through with all their bits, and every IMenu over one handle sees one menu.
    const factory = k.CreateKuvoFactory();
    const other = factory.CreateMenu(0);
    ok("factory menus are IMenu objects", typeof other.Attach === "function" && !(other instanceof k.SMenu));
    eq("attach", other.Attach(m.GetHMenu()), 1);
    eq("attached sees the items", dump(other), dump(m));
    eq("attach twice", other.Attach(m.GetHMenu()), 0);
    eq("detach", other.Detach(), m.GetHMenu());
    eq("detached", other.GetHMenu(), 0n);
    eq("attach no menu", other.Attach(0x123456789n), 0);
    eq("release", other.Release(), 0n);
    const byHandle = factory.CreateMenu(m.GetHMenu());
    eq("made over a handle", byHandle.GetHMenu(), m.GetHMenu());
    eq("its release leaves the menu", byHandle.Release(), 0n);
    eq("still there", m.GetMenuUserData(1, MF_BYPOSITION), 0xfedcba9876543210n);

    // A sub-menu's own object going leaves it with the menu that holds it.
    let temp = new k.SMenu();
    temp.AppendMenu(0, 400, "Temp");
    eq("temp popup", m.AppendMenu(MF_POPUP, temp.GetHMenu(), "T"), 1);
    temp = null;
    std.gc();
    eq("held by its menu", dump(m), "Open#100|Copy*#102|Save#101|Close#103|-|Edit>(Cut*#300)|T>(Temp#400)");

    class Mine extends k.SMenu { label() { return "mine"; } }
    const mine = new Mine();
    eq("a script class extends SMenu", mine.label() + mine.AppendMenu(0, 1, "x"), "mine1");

    const subHandle = sub.GetHMenu();
    m.DestroyMenu();
    eq("destroyed", m.GetHMenu(), 0n);
    eq("its popups with it", sub.GetSubMenu(0), 0n);
    const again = factory.CreateMenu(0);
    eq("a destroyed handle attaches no more", again.Attach(subHandle), 0);
    again.Release();
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The same round trips for SMenuEx, whose sub-menus come back as IMenuEx wrapper objects rather
// than handles.
TEST(Menus, ExtendedMenuStateRoundTrips) {
  Install inst;
  // A popup appended with id 2 starts empty ("More>()"). An id of 2^32 + 5 keeps its low 32 bits,
  // 5. The radio over positions 0 to 1 checks One and clears Three. User data set through command
  // 5 is read back at position 2, where Fünf sits once Three is deleted. A help id of -1 reads
  // back as 4294967295. GetSubMenu answers the Number 0, not 0n, when there is none, and a new
  // wrapper on each call. The wrapper kept in sub still works after its item is deleted and m is
  // collected.
  RunResult r = RunChecks(inst, R"JS(
    let m = new k.SMenuEx(1, 2, 3);
    ok("SMenuEx answers IMenuEx", typeof m.GetSubMenu === "function" && typeof m.Attach === "undefined");
    const dump = probe.MenuExItems;
    roundTrips(m, dump, [
      ["append", () => m.AppendMenu(0, 1, "One", -1), 1, "One#1"],
      ["append a popup", () => m.AppendMenu(MF_POPUP, 2, "More"), 1, "One#1|More>()"],
      ["id of 32 bits", () => m.AppendMenu(0, 2 ** 32 + 5, "Five"), 1, "One#1|More>()|Five#5"],
      ["insert", () => m.InsertMenu(1, MF_BYPOSITION, 3, "Three"), 1, "One#1|Three#3|More>()|Five#5"],
      ["check", () => m.CheckMenuItem(3, MF_CHECKED), 0, "One#1|Three*#3|More>()|Five#5"],
      ["radio", () => m.CheckMenuRadioItem(0, 1, 0, MF_BYPOSITION), 1, "One*#1|Three#3|More>()|Five#5"],
      ["rename", () => m.ModifyMenuString(5, 0, "Fünf"), 1, "One*#1|Three#3|More>()|Fünf#5"],
      ["delete", () => m.DeleteMenu(1, MF_BYPOSITION), 1, "One*#1|More>()|Fünf#5"],
      ["user data", () => m.SetMenuUserData(5, 0, 2n ** 63n), 1],
      ["user data read", () => m.GetMenuUserData(2, MF_BYPOSITION), 2n ** 63n],
      ["help id", () => (m.SetContextHelpId(-1), m.GetContextHelpId()), 4294967295],
      ["no sub-menu", () => m.GetSubMenu(0), 0],
      ["no position", () => m.GetSubMenu(9), 0],
    ]);
    const sub = m.GetSubMenu(1);
    ok("the sub-menu is an IMenuEx object", typeof sub.AppendMenu === "function" && !(sub instanceof k.SMenuEx));
    ok("a new wrapper each call", m.GetSubMenu(1) !== sub);
    eq("filled through its wrapper", sub.AppendMenu(0, 7, "Seven"), 1);
    eq("commands are found in sub-menus", m.CheckMenuItem(7, MF_CHECKED), 0);
    eq("seen from the menu", dump(m), "One*#1|More>(Seven*#7)|Fünf#5");
    // A sub-menu keeps its menu alive, and stays valid after its item goes.
    m.DeleteMenu(1, MF_BYPOSITION);
    m = null;
    std.gc();
    eq("a sub-menu outlives its item and its menu's variable", sub.AppendMenu(0, 8, "Eight"), 1);
    eq("sub-menu state", sub.CheckMenuItem(8, MF_CHECKED), 0);

    const f = k.CreateKuvoFactory().CreateMenuEx();
    ok("factory extended menus are IMenuEx objects", typeof f.LoadMenu === "function" && !(f instanceof k.SMenuEx));
    eq("fill", f.AppendMenu(0, 1, "x"), 1);
    eq("release", f.Release(), 0n);

    eq("EndMenuEx without a popup", k.EndMenuEx(), undefined);
    eq("EndMenuEx with a BigInt", k.EndMenuEx(2n ** 32n + 5n), undefined);
    eq("EndMenuEx with a string", k.EndMenuEx("x"), undefined);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Menus built from XML templates, found by resource id or handed over as an already parsed node.
TEST(Menus, MenusLoadedFromResources) {
  Install inst;
  // "menu:main" and plain "main" find the same resource, and a second LoadMenu on a filled menu
  // answers 0. The refused ids cover a missing file, the unclosed template, a layout holding no
  // menu, an empty string and values that are no string. LoadMenu2 accepts either the document's
  // root or its first child, the <menu> element, and builds the same two-level menu from each; 0
  // or no node at all gives 0.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const want = "Open*#10|-|Recent>(a.txt#20|b.txt~#21)|Exit#11";
    for (const id of ["menu:main", "main"]) {
      const m = new k.SMenu();
      eq(id + " loads", m.LoadMenu(id), 1);
      eq(id + " items", probe.MenuItems(m), want);
      eq(id + " user data", m.GetMenuUserData(21, 0), 77n);
      eq(id + " sub-menu", typeof m.GetSubMenu(2), "bigint");
      eq(id + " loads once", m.LoadMenu(id), 0);
      const ex = new k.SMenuEx();
      eq(id + " loads (extended)", ex.LoadMenu(id), 1);
      eq(id + " items (extended)", probe.MenuExItems(ex), want);
      eq(id + " sub-menu (extended)", probe.MenuExItems(ex.GetSubMenu(2)), "a.txt#20|b.txt~#21");
    }
    for (const id of ["missing", "menu:broken", "layout:owner", "", 5, undefined]) {
      eq(String(id) + " refused", new k.SMenu().LoadMenu(id), 0);
      eq(String(id) + " refused (extended)", new k.SMenuEx().LoadMenu(id), 0);
    }
    const doc = new k.SXmlDoc();
    ok("template parsed", doc.LoadString("<menu><item id='3' text='three'/><item text='sub'><item id='4' text='four'/></item></menu>"));
    const fromNode = new k.SMenuEx();
    eq("from a node", fromNode.LoadMenu2(doc.Root()), 1);
    eq("node items", probe.MenuExItems(fromNode), "three#3|sub>(four#4)");
    const fromMenuNode = new k.SMenu();
    eq("from the <menu> element", fromMenuNode.LoadMenu2(doc.Root().FirstChild()), 1);
    eq("element items", probe.MenuItems(fromMenuNode), "three#3|sub>(four#4)");
    eq("no node", new k.SMenu().LoadMenu2(0), 0);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Each popup runs its own loop until posted input, a timer or EndMenu ends it, and both menu
// classes must give the same command for the same input. At the ends of the int range the window
// is held within 2^28 of the origin: a popup asked for at (INT_MAX, INT_MIN) lands at (2^28,
// -2^28), and an exclusion rectangle spanning the whole range pushes it to x 2^28.
TEST(Menus, PopupsEndedByPostedInput) {
  // EndMenuEx(3) leaves the plain popup to the queued Down and Return (100) but ends the extended
  // one with 0. That case's keys stay queued, so pump(10) drains them and the host's records are
  // cleared before commands are counted. A promise that runs inside the first popup opens a second
  // one, which answers 0 at once. Only the call without TPM_RETURNCMD that chooses 100 posts
  // WM_COMMAND, so after pump(20) onMsg and onEvt have each seen "100" alone.
  Install inst;
  // Rows span y 40-64 Open, 64-88 Save, 88-96 separator and 96-120 Edit. So the click at (60, 70)
  // picks Save (101), and the one at (60, 90) picks nothing, leaving the click outside to end it
  // with 0. The window is 160 wide and 24 + 24 + 8 + 24 = 80 tall, hence "50,40,210,120". At 200
  // percent beside CRect(0,0,100,100) it starts at x 100 and doubles to 320 by 160, hence
  // "100,40,420,200".
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const host = owner();
    // The menu at (50, 40): rows of 24 pixels (separators 8), 160 wide; "Edit" (the fourth row,
    // at 40 + 24 + 24 + 8 = 96) opens its sub-menu at x 210.
    const m = new k.SMenu(), edit = new k.SMenu();
    m.AppendMenu(0, 100, "Open");
    m.AppendMenu(0, 101, "Save");
    m.AppendMenu(MF_SEPARATOR, 0, "");
    edit.AppendMenu(0, 200, "Cut");
    edit.AppendMenu(0, 201, "Copy");
    m.AppendMenu(MF_POPUP, edit.GetHMenu(), "Edit");
    const ex = new k.SMenuEx();
    ex.AppendMenu(0, 100, "Open");
    ex.AppendMenu(0, 101, "Save");
    ex.AppendMenu(MF_SEPARATOR, 0, "");
    ex.AppendMenu(MF_POPUP, 0, "Edit");
    ex.GetSubMenu(3).AppendMenu(0, 200, "Cut");
    ex.GetSubMenu(3).AppendMenu(0, 201, "Copy");
    const cases = [
      ["keys choose", () => keys(host, VK_DOWN, VK_DOWN, VK_RETURN), 101],
      ["escape", () => keys(host, VK_ESCAPE), 0],
      ["a click on an item", () => click(host, 60, 70), 101],
      ["a click on the separator, then outside", () => { click(host, 60, 90); click(host, 380, 280); }, 0],
      ["keys into the sub-menu", () => keys(host, VK_END, VK_RIGHT, VK_DOWN, VK_RETURN), 201],
      ["hover opens the sub-menu, a click chooses in it",
       () => { host.PostMessage(0x0200, 0, lp(60, 100)); click(host, 220, 125); }, 201],
      ["input posted to the menu's window",
       () => os.setTimeout(() => {
         ok("the popup's window", probe.MenuWindow() !== 0n);
         probe.PostToMenu(WM_KEYDOWN, VK_DOWN, 0);
         probe.PostToMenu(WM_KEYDOWN, VK_RETURN, 0);
       }, 1), 100],
      ["a timer inside ends it", () => os.setTimeout(() => probe.EndMenu(), 5), 0],
    ];
    for (const [menu, kind] of [[m, "menu"], [ex, "extended"]]) {
      for (const [name, post, want] of cases) {
        post();
        eq(kind + ": " + name, menu.TrackPopupMenu(TPM_RETURNCMD, 50, 40, host.hwnd), want);
        eq(kind + ": " + name + " (no popup left)", probe.MenuWindow(), 0n);
      }
    }
    // EndMenuEx ends an extended menu only.
    os.setTimeout(() => { k.EndMenuEx(3); keys(host, VK_DOWN, VK_RETURN); }, 1);
    eq("EndMenuEx leaves a plain menu", m.TrackPopupMenu(TPM_RETURNCMD, 50, 40, host.hwnd), 100);
    os.setTimeout(() => { k.EndMenuEx(3); keys(host, VK_DOWN, VK_RETURN); }, 1);
    eq("EndMenuEx ends an extended menu with 0", ex.TrackPopupMenu(TPM_RETURNCMD, 50, 40, host.hwnd), 0);
    pump(10);
    host.commands.length = 0;
    host.menuEvents.length = 0;

    // Timers and promises keep running inside; a second popup gives 0 at once.
    let ticks = 0, resolved = false, second = -1;
    const tick = () => { ticks++; if (ticks < 3) os.setTimeout(tick, 1); else keys(host, VK_ESCAPE); };
    os.setTimeout(tick, 1);
    Promise.resolve().then(() => { resolved = true; second = ex.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host.hwnd); });
    eq("ended by the last tick", m.TrackPopupMenu(TPM_RETURNCMD, 50, 40, host.hwnd), 0);
    eq("timers ran inside", ticks, 3);
    ok("promises ran inside", resolved);
    eq("a second popup", second, 0);

    // Without TPM_RETURNCMD the command also reaches the owner as WM_COMMAND.
    keys(host, VK_DOWN, VK_RETURN);
    eq("command returned", ex.TrackPopupMenu(0, 50, 40, host.hwnd), 100);
    keys(host, VK_ESCAPE);
    eq("nothing chosen", m.TrackPopupMenu(0, 50, 40, host.hwnd), 0);
    keys(host, VK_DOWN, VK_DOWN, VK_RETURN);
    eq("returned only", m.TrackPopupMenu(TPM_RETURNCMD, 50, 40, host.hwnd), 101);
    pump(20);
    eq("commands seen by onMsg", host.commands.join(), "100");
    eq("menu-command events raised by the host", host.menuEvents.join(), "100");

    // Placement: four arguments give no exclusion rectangle and 100 percent; a CRect moves the
    // menu to its right.
    let rect = "";
    os.setTimeout(() => { rect = probe.MenuWindowRect(); probe.EndMenu(); }, 1);
    m.TrackPopupMenu(TPM_RETURNCMD, 50, 40, host.hwnd);
    eq("placed at the point", rect, "50,40,210,120");
    os.setTimeout(() => { rect = probe.MenuWindowRect(); probe.EndMenu(); }, 1);
    m.TrackPopupMenu(TPM_RETURNCMD, 50, 40, host.hwnd, new k.CRect(0, 0, 100, 100), 200);
    eq("beside the exclusion rectangle, scaled", rect, "100,40,420,200");
    eq("no owner", m.TrackPopupMenu(TPM_RETURNCMD, 0, 0, 0), 0);
    eq("no such window", ex.TrackPopupMenu(TPM_RETURNCMD, 0, 0, 0x1234n), 0);
    keys(host, VK_ESCAPE);
    eq("far coordinates", m.TrackPopupMenu(TPM_RETURNCMD, 2 ** 31 - 1, -(2 ** 31), host.hwnd, 0, 2 ** 31 - 1), 0);
    // At the ends of the range a menu's window (this one 160 x 80) is placed within 2^28 of the
    // origin, and the menu and the points tested against it are held within it: a point beyond
    // lands on its edge, and a menu at the end has no room for one.
    const REACH = 2 ** 28, INT_MAX = 2 ** 31 - 1, INT_MIN = -(2 ** 31);
    const TPM_RIGHTALIGN = 0x8, TPM_BOTTOMALIGN = 0x20;
    os.setTimeout(() => { rect = probe.MenuWindowRect(); probe.EndMenu(); }, 1);
    m.TrackPopupMenu(TPM_RETURNCMD, INT_MAX, INT_MIN, host.hwnd);
    eq("placed at the far corner", rect, [REACH, -REACH, REACH + 160, -REACH + 80].join());
    os.setTimeout(() => { rect = probe.MenuWindowRect(); probe.EndMenu(); }, 1);
    m.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, INT_MIN, INT_MAX, host.hwnd);
    eq("aligned to the other corner", rect, [-REACH, REACH, -REACH + 160, REACH + 80].join());
    os.setTimeout(() => { rect = probe.MenuWindowRect(); probe.EndMenu(); }, 1);
    m.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host.hwnd, new k.CRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX));
    eq("beside an exclusion rectangle as wide as the range", rect, [REACH, 0, REACH + 160, 80].join());
    host.MoveWindow(INT_MIN, 0, 400, 300, 0);
    click(host, 200, 10);
    eq("a click far left of a menu at the reach's end", m.TrackPopupMenu(TPM_RETURNCMD, INT_MIN, 0, host.hwnd), 100);
    host.MoveWindow(REACH, 0, 400, 300, 0);
    click(host, 10, 10);
    eq("a click on a menu at the far end of the reach", m.TrackPopupMenu(TPM_RETURNCMD, INT_MAX, 0, host.hwnd), 0);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// Calls with the wrong this or with arguments of the wrong kind throw a TypeError, while values
// out of range only answer failure.
TEST(Menus, BadInputIsRefused) {
  Install inst;
  // Methods taken from the prototypes and called on another object throw with "no this pointer
  // exist"; that includes the other menu class and a sub-menu wrapper. A made-up address for an
  // icon or skin throws as well. A non-string text is appended with empty text, so the dump reads
  // "one#1|#3|" (9 characters), then 2^20 x's, then "#4". That makes 9 + 1048576 + 2 = 1048587,
  // which shows the long text is stored uncut.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const host = owner();
    const m = new k.SMenu(), ex = new k.SMenuEx();
    m.AppendMenu(0, 1, "one");
    ex.AppendMenu(MF_POPUP, 1, "sub");
    const IMenuProto = Object.getPrototypeOf(k.SMenu.prototype);
    const IMenuExProto = Object.getPrototypeOf(k.SMenuEx.prototype);
    const noThis = [
      ["a plain object", () => IMenuProto.AppendMenu.call({}, 0, 1, "x")],
      ["a number", () => IMenuProto.GetHMenu.call(5)],
      ["an extended menu for a menu", () => IMenuProto.AppendMenu.call(ex, 0, 1, "x")],
      ["a menu for an extended menu", () => IMenuExProto.GetSubMenu.call(m, 0)],
      ["a sub-menu for a menu", () => IMenuProto.GetHMenu.call(ex.GetSubMenu(0))],
      ["a rectangle for a menu", () => IMenuProto.DestroyMenu.call(new k.CRect())],
    ];
    for (const [name, call] of noThis) throwsType("this: " + name, call, "no this pointer exist");
    const badArgs = [
      ["a number for the exclusion rectangle", () => m.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host.hwnd, 5)],
      ["a plain object for the rectangle", () => m.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host.hwnd, { left: 1 })],
      ["a menu for the rectangle", () => m.TrackPopupMenu(TPM_RETURNCMD, 0, 0, host.hwnd, ex)],
      ["a made-up skin address", () => m.SetIconSkin(0x5555n)],
      ["a menu for the icon skin", () => m.SetIconSkin(ex)],
      ["a number for the template", () => m.LoadMenu2(7)],
      ["a menu for the template", () => ex.LoadMenu2(m)],
      ["a made-up icon address", () => m.AppendMenu(0, 2, "x", 0, 0x5555n)],
    ];
    for (const [name, call] of badArgs) throwsType(name, call);
    eq("nothing was added by refused calls", probe.MenuItems(m), "one#1");
    const ranges = [
      ["a position past the items", () => m.DeleteMenu(2 ** 31, MF_BYPOSITION), 0],
      ["a negative position", () => m.CheckMenuItem(-1, MF_BYPOSITION), -1],
      ["a sub-menu far away", () => m.GetSubMenu(1e9), 0n],
      ["a negative sub-menu", () => ex.GetSubMenu(-5), 0],
      ["a radio range of no items", () => ex.CheckMenuRadioItem(5, 9, 7, MF_BYPOSITION), 0],
      ["text that is no string", () => m.AppendMenu(0, 3, 42), 1],
      ["a long text", () => m.AppendMenu(0, 4, "x".repeat(1 << 20)), 1],
      ["a popup of no menu", () => m.AppendMenu(MF_POPUP, 0x77777n, "none"), 0],
      ["the icon skin cleared", () => m.SetIconSkin(0), undefined],
      ["a template node missing", () => m.LoadMenu2(), 0],
    ];
    for (const [name, call, want] of ranges) eq(name, call(), want);
    eq("item texts are kept whole", probe.MenuItems(m).length, "one#1|#3|".length + (1 << 20) + 2);
    return done(0);
  )JS",
                          Fixture(inst));
  ExpectClean(r);
}

// The application quits while a popup shows: the popup ends with 0, Run returns the quit's code,
// and everything still alive (menus, sub-menus, the owner) goes with the process, clean under
// the sanitizers.
TEST(Menus, TeardownWithAPopupOpen) {
  // Popups that are still open when the application quits, both from inside Run and from the top
  // of the script.
  Install inst;
  // Quit(5) at 20 ms ends the timer's popup with 0, and Run returns 5. A popup opened outside Run
  // also ends at Quit(6), but that quit stays pending, so the next Run returns 6 at once. The last
  // Run quits with 7 while a popup started from a timer is open. globalThis.keep holds m, ex and a
  // sub-menu wrapper, so they are still alive when the process tears down.
  RunResult r = RunChecks(inst, R"JS(
    useRes();
    const host = owner();
    const app = k.GetApp();
    const m = new k.SMenu(), ex = new k.SMenuEx();
    m.LoadMenu("main");
    ex.LoadMenu("main");
    globalThis.keep = [m, ex, ex.GetSubMenu(2)];
    let ended = -1;
    os.setTimeout(() => { ended = ex.TrackPopupMenu(TPM_RETURNCMD, 10, 10, host.hwnd); }, 0);
    os.setTimeout(() => app.Quit(5), 20);
    eq("run ends with the quit", app.Run(0), 5);
    eq("the popup ended with 0", ended, 0);
    // A popup from main itself ends as well, and the quit waits for the next Run.
    os.setTimeout(() => app.Quit(6), 5);
    eq("popup from main", m.TrackPopupMenu(TPM_RETURNCMD, 10, 10, host.hwnd), 0);
    eq("the next run ends at once", app.Run(0), 6);
    os.setTimeout(() => app.Quit(7), 5);
    os.setTimeout(() => m.TrackPopupMenu(TPM_RETURNCMD, 10, 10, host.hwnd), 0);
    return done(app.Run(0));
  )JS",
                          Fixture(inst));
  // 7 is the code Quit(7) gives the last Run, which the script passes on to done.
  ExpectClean(r, 7);
}

}  // namespace
