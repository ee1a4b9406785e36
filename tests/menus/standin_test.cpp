// The stand-in's menus and skins: item lists by position and by command, handles and who owns
// them, templates from resources, popups ended by posted input, quits and EndMenu, and the skin
// pool.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "layout_fixture.h"
#include "menu_dump.h"

using namespace KUVO;
using k4test::LayoutAppTest;
using menutest::DumpMenu;

namespace {

// Registered as the "owner" layout in SetUp; Owner() builds a 400 by 300 host from it, so the
// click at (300, 290) in the posted-input cases lands inside the host but outside the menu.
const char kOwnerLayout[] = R"(<host width="400" height="300"><root/></host>)";

// Removes what is left in the thread's queue (wake-ups, commands) between cases.
void Drain() {
  MSG msg;
  // With no window and a zero filter range, every message of this thread is removed and none is
  // dispatched, so a key or wake-up left by one case cannot reach the next case's popup.
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
  }
}

// The WM_COMMAND waiting for `hwnd`, -1 when none.
long PendingCommand(HWND hwnd) {
  MSG msg;
  long id = -1;
  // The whole queue is emptied and the last match wins. lParam 0 is how WM_COMMAND marks a menu or
  // accelerator rather than a control's notification. Every other message is thrown away along the
  // way.
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
    if (msg.hwnd == hwnd && msg.message == WM_COMMAND && msg.lParam == 0) id = (long)LOWORD(msg.wParam);
  return id;
}

// Runs `fn` once from a thread timer inside whatever loop runs next.
struct Later {
  static std::function<void()>& Pending() {
    // Holds one callback at a time, so a second Run before the timer fires replaces the first.
    static std::function<void()> fn;
    return fn;
  }
  static void Tick(HWND, UINT, unsigned long id, DWORD) {
    // The timer is killed first so the callback runs only once, even if it starts a nested loop
    // that dispatches WM_TIMER again.
    KillTimer(NULL, id);
    auto fn = std::move(Pending());
    // A moved-from std::function is valid but unspecified, so the slot is cleared explicitly.
    // Moving it out before the call also lets fn itself call Run.
    Pending() = nullptr;
    if (fn) fn();
  }
  static void Run(std::function<void()> fn) {
    Pending() = std::move(fn);
    // A thread timer with no window fires only from a loop that dispatches this thread's messages,
    // which in these cases is TrackPopupMenu's modal loop.
    SetTimer(NULL, 0, 1, &Tick);
  }
};

class MenuTest : public LayoutAppTest {
 protected:
  void SetUp() override {
    LayoutAppTest::SetUp();
    // Registered before any case calls Owner(), which resolves "layout:owner".
    Layout("owner", kOwnerLayout);
  }
  void TearDown() override {
    // host is set only when the case called Owner(); the queue is drained after it goes, so no
    // input from this case is left for the next one.
    if (host) host->Release();
    Drain();
    LayoutAppTest::TearDown();
  }
  // A host window at the screen's origin, so its client points are screen points.
  HWND Owner() {
    // Made once per case and reused, so every popup of a case shares one owner window.
    if (!host) host = MakeHost("layout:owner");
    return host->GetHwnd();
  }
  // File (100 Open, 101 Save, separator, 102 Close grayed), Edit > (200 Cut, 201 Copy), 103 Quit.
  void Fill(SMenu& menu, SMenu& edit) {
    // Positions from 0 are Open, Save, separator, Close, Edit, Quit; the keyboard and mouse cases
    // count rows in this order.
    menu.AppendMenu(MF_STRING, 100, "Open");
    menu.AppendMenu(MF_STRING, 101, "Save");
    menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu.AppendMenu(MF_GRAYED, 102, "Close");
    edit.AppendMenu(MF_STRING, 200, "Cut");
    edit.AppendMenu(MF_STRING, 201, "Copy");
    // Appending with MF_POPUP makes menu hold edit's handle, so deleting this item or destroying
    // menu also empties edit.
    menu.AppendMenu(MF_POPUP, edit.GetHMenu(), "Edit");
    menu.AppendMenu(MF_STRING, 103, "Quit");
  }
  IHostWnd* host = nullptr;
};

}  // namespace

TEST_F(MenuTest, ItemsByPositionAndByCommand) {
  SMenu menu, edit;
  Fill(menu, edit);
  // DumpMenu joins items with "|": "text#id", "-" for a separator, "~" after a grayed text, "*"
  // after a checked one, and "text>(...)" for a popup with its items.
  EXPECT_EQ(DumpMenu(&menu), "Open#100|Save#101|-|Close~#102|Edit>(Cut#200|Copy#201)|Quit#103");
  // Cases run in order on one menu, each starting from what the previous one left; a null after
  // means the operation must leave the dump unchanged.
  struct Case {
    const char* what;
    std::function<BOOL()> op;
    BOOL result;
    const char* after;
  } cases[] = {
      {"insert before a command", [&] { return menu.InsertMenu(101, MF_BYCOMMAND, 104, "New", -1, nullptr); }, 1,
       "Open#100|New#104|Save#101|-|Close~#102|Edit>(Cut#200|Copy#201)|Quit#103"},
      {"a command is found in a sub-menu",
       [&] { return menu.InsertMenu(201, MF_BYCOMMAND, 202, "Paste", -1, nullptr); }, 1,
       "Open#100|New#104|Save#101|-|Close~#102|Edit>(Cut#200|Paste#202|Copy#201)|Quit#103"},
      {"insert past the end appends", [&] { return menu.InsertMenu(99, MF_BYPOSITION, 105, "Tail", -1, nullptr); }, 1,
       "Open#100|New#104|Save#101|-|Close~#102|Edit>(Cut#200|Paste#202|Copy#201)|Quit#103|Tail#105"},
      {"insert before no command", [&] { return menu.InsertMenu(999, MF_BYCOMMAND, 1, "x", -1, nullptr); }, 0, nullptr},
      {"check answers the previous state", [&] { return menu.CheckMenuItem(200, MF_BYCOMMAND | MF_CHECKED); },
       MF_UNCHECKED, "Open#100|New#104|Save#101|-|Close~#102|Edit>(Cut*#200|Paste#202|Copy#201)|Quit#103|Tail#105"},
      {"check again", [&] { return menu.CheckMenuItem(200, MF_BYCOMMAND | MF_CHECKED); }, MF_CHECKED, nullptr},
      {"check no item", [&] { return menu.CheckMenuItem(77, MF_BYPOSITION); }, -1, nullptr},
      {"radio inside one list", [&] { return menu.CheckMenuRadioItem(200, 201, 202, MF_BYCOMMAND); }, 1,
       "Open#100|New#104|Save#101|-|Close~#102|Edit>(Cut#200|Paste*#202|Copy#201)|Quit#103|Tail#105"},
      {"radio across lists", [&] { return menu.CheckMenuRadioItem(100, 201, 200, MF_BYCOMMAND); }, 0, nullptr},
      {"radio outside its range", [&] { return menu.CheckMenuRadioItem(0, 1, 2, MF_BYPOSITION); }, 0, nullptr},
      {"rename by position", [&] { return menu.ModifyMenuString(0, MF_BYPOSITION, "Open..."); }, 1,
       "Open...#100|New#104|Save#101|-|Close~#102|Edit>(Cut#200|Paste*#202|Copy#201)|Quit#103|Tail#105"},
      {"delete in a sub-menu", [&] { return menu.DeleteMenu(202, MF_BYCOMMAND); }, 1,
       "Open...#100|New#104|Save#101|-|Close~#102|Edit>(Cut#200|Copy#201)|Quit#103|Tail#105"},
      {"delete no item", [&] { return menu.DeleteMenu(40, MF_BYPOSITION); }, 0, nullptr},
      {"user data by command", [&] { return menu.SetMenuUserData(201, MF_BYCOMMAND, 0xfedcba9876543210ul); }, 1,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The dump is taken before each operation so a failing one can be checked to change nothing.
    std::string before = DumpMenu(&menu);
    // For the radio cases, CheckMenuRadioItem(200, 201, 202) resolves first and last by command to
    // Cut at position 0 and Copy at position 2 of Edit's list, so Paste at 1 gets checked and
    // Cut's earlier check is cleared. Commands 100 and 201 lie in different lists, and position 2
    // is outside 0..1, so both of those give 0.
    EXPECT_EQ(c.op(), c.result);
    EXPECT_EQ(DumpMenu(&menu), c.after ? std::string(c.after) : before);
  }
  // Position 1 is New, which never got user data; command 201 keeps the full value set by the last
  // case.
  EXPECT_EQ(menu.GetMenuUserData(1, MF_BYPOSITION), 0ul);
  EXPECT_EQ(menu.GetMenuUserData(201, MF_BYCOMMAND), 0xfedcba9876543210ul);
  // Inserting New at position 1 moved Edit from 4 to 5; Open at 0 has no sub-menu and -1 is no
  // position, so both give 0.
  EXPECT_EQ(menu.GetSubMenu(5), edit.GetHMenu());
  EXPECT_EQ(menu.GetSubMenu(0), 0ul);
  EXPECT_EQ(menu.GetSubMenu(-1), 0ul);
  // Deleting the popup item destroys its sub-menu with it.
  unsigned long h = edit.GetHMenu();
  EXPECT_TRUE(menu.DeleteMenu(5, MF_BYPOSITION));
  // edit still exists as an object, but its items went with the popup item.
  EXPECT_EQ(edit.GetMenuItemCount(), 0);
  SMenu other;
  EXPECT_FALSE(other.Attach(h));
}

TEST_F(MenuTest, HandlesBelongToTheMenuThatMadeThemOrHoldsThem) {
  unsigned long made;
  {
    SMenu menu;
    menu.AppendMenu(MF_STRING, 1, "a");
    made = menu.GetHMenu();
    // Built from a handle, it only refers to the menu. Being declared after menu, it is destroyed
    // first and leaves the handle; menu then destroys it.
    SMenu attached(made);
    EXPECT_EQ(attached.GetMenuItemCount(), 1);
  }  // the attached one leaves the handle, the maker destroys it
  SMenu probe;
  // Attach fails on a handle that no longer names a menu, which shows the maker destroyed it.
  EXPECT_FALSE(probe.Attach(made));

  SMenu top, child, grandchild;
  child.AppendMenu(MF_STRING, 2, "b");
  grandchild.AppendMenu(MF_STRING, 3, "c");
  EXPECT_TRUE(top.AppendMenu(MF_POPUP, child.GetHMenu(), "child"));
  EXPECT_TRUE(child.AppendMenu(MF_POPUP, grandchild.GetHMenu(), "grandchild"));
  // top already holds child, which holds grandchild, so putting top under grandchild would close a
  // cycle.
  EXPECT_FALSE(grandchild.AppendMenu(MF_POPUP, top.GetHMenu(), "loop")) << "a menu inside itself";
  EXPECT_FALSE(top.AppendMenu(MF_POPUP, top.GetHMenu(), "self"));
  SMenu second;
  // child is already top's popup.
  EXPECT_FALSE(second.AppendMenu(MF_POPUP, child.GetHMenu(), "again")) << "a menu is the popup of one menu";
  EXPECT_FALSE(second.AppendMenu(MF_POPUP, 12345, "no such menu"));
  // A sub-menu's own object going does not take it from its holder.
  unsigned long childHandle;
  {
    SMenu* temp = new SMenu();
    temp->AppendMenu(MF_STRING, 4, "d");
    childHandle = temp->GetHMenu();
    EXPECT_TRUE(top.AppendMenu(MF_POPUP, childHandle, "temp"));
    // Releasing the object that made the handle leaves the menu inside top, as the dump below
    // still shows with temp>(d#4).
    temp->Release();
  }
  EXPECT_EQ(DumpMenu(&top), "child>(b#2|grandchild>(c#3))|temp>(d#4)");
  // Destruction follows the popups down, so child, grandchild and temp's handle all go with top.
  top.DestroyMenu();
  EXPECT_EQ(child.GetMenuItemCount(), 0) << "destroying a menu destroys its popups";
  // childHandle was temp's, so the failed attach shows the nested destroy reached it.
  EXPECT_FALSE(probe.Attach(childHandle));
}

TEST_F(MenuTest, ExtendedMenusOwnTheirSubMenus) {
  SMenuEx menu;
  EXPECT_TRUE(menu.AppendMenu(MF_STRING, 1, "One", -1));
  // No handle is passed here: the extended menu creates the sub-menu itself, so GetSubMenu(1)
  // returns an object, while GetSubMenu(0), a plain item, returns nullptr.
  EXPECT_TRUE(menu.AppendMenu(MF_POPUP, 2, "More", -1));
  EXPECT_EQ(menu.GetSubMenu(0), nullptr);
  IMenuEx* sub = menu.GetSubMenu(1);
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(sub->AppendMenu(MF_STRING, 3, "Three", -1));
  // By command, the search reaches Three inside the sub-menu, and the answer is the state before
  // the check.
  EXPECT_EQ(menu.CheckMenuItem(3, MF_BYCOMMAND | MF_CHECKED), (BOOL)MF_UNCHECKED);
  EXPECT_EQ(DumpMenu(&menu), "One#1|More>(Three*#3)");
  // The sub-menu stays valid after its item goes, as long as the menu lives.
  EXPECT_TRUE(menu.DeleteMenu(1, MF_BYPOSITION));
  EXPECT_TRUE(sub->AppendMenu(MF_STRING, 4, "Four", -1));
  EXPECT_EQ(DumpMenu(static_cast<SMenuEx*>(sub)), "Three*#3|Four#4");
  // After DestroyMenu the menu has no items and no sub-menus left to return.
  menu.DestroyMenu();
  EXPECT_EQ(menu.GetMenuItemCount(), 0);
  EXPECT_EQ(menu.GetSubMenu(0), nullptr);
}

TEST_F(MenuTest, TemplatesFromResourcesAndNodes) {
  // The template uses each form the loader reads: text as an attribute or as the item's body, the
  // check and disable flags, data as user data, and nested items for a popup. The unknown element
  // is left out of the result.
  dir.Write("menu/main", R"(<menu>
    <item id="10" text="Open" check="1"/>
    <sep/>
    <item text="Recent"><item id="20">a.txt</item><item id="21" disable="1">b.txt</item></item>
    <item id="11" data="77">Exit</item>
    <unknown id="99"/>
  </menu>)");
  // Forty popup levels wrap a single item, a nesting that the loads below refuse.
  std::string deep = "<menu>";
  for (int i = 0; i < 40; ++i) deep += "<item text='x'>";
  deep += "<item id='1'/>";
  for (int i = 0; i < 40; ++i) deep += "</item>";
  dir.Write("menu/deep", deep + "</menu>");
  // A well-formed file whose root is not <menu>.
  dir.Write("menu/nomenu", "<items><item id='1'/></items>");
  const char kWant[] = "Open*#10|-|Recent>(a.txt#20|b.txt~#21)|Exit#11";
  // A full "menu:" id and a bare name both find the same resource.
  for (const char* id : {"menu:main", "main"}) {
    SCOPED_TRACE(id);
    SMenu menu;
    EXPECT_TRUE(menu.LoadMenu(id));
    EXPECT_EQ(DumpMenu(&menu), kWant);
    EXPECT_EQ(menu.GetMenuUserData(11, MF_BYCOMMAND), 77ul);
    EXPECT_FALSE(menu.LoadMenu(id)) << "a menu with a handle keeps it";
    SMenuEx ex;
    EXPECT_TRUE(ex.LoadMenu(id));
    EXPECT_EQ(DumpMenu(&ex), kWant);
    EXPECT_FALSE(ex.LoadMenu(id)) << "an extended menu with items keeps them";
  }
  // Each load fails and leaves no trace: SMenu makes no handle and SMenuEx gains no items.
  // "layout:owner" names a resource that exists but is a layout.
  for (const char* id : {"menu:deep", "nomenu", "missing", "", "layout:owner"}) {
    SCOPED_TRACE(id);
    SMenu menu;
    EXPECT_FALSE(menu.LoadMenu(id));
    EXPECT_EQ(menu.GetHMenu(), 0ul);
    SMenuEx ex;
    EXPECT_FALSE(ex.LoadMenu(id));
    EXPECT_EQ(ex.GetMenuItemCount(), 0);
  }
  SXmlDoc doc;
  ASSERT_TRUE(doc.LoadString(L"<menu><item id='5' text='five'/></menu>"));
  // LoadMenu2 accepts either the document root or the <menu> element itself.
  for (IXmlNode* node : {doc.Root(), doc.Root()->Child(L"menu", TRUE)}) {
    SMenu menu;
    EXPECT_TRUE(menu.LoadMenu2(node));
    EXPECT_EQ(DumpMenu(&menu), "five#5");
  }
  SMenu none;
  // A null node fails.
  EXPECT_FALSE(none.LoadMenu2(nullptr));
}

TEST_F(MenuTest, PostedInputChoosesOrEnds) {
  // The popup's modal loop reads input posted to the owner before the call, in order. Mouse
  // messages are posted before keys, so in the mixed cases the click comes first and the Escape
  // then ends the popup.
  HWND owner = Owner();
  SMenu menu, edit;
  Fill(menu, edit);
  // The menu at (50, 40): items of 24 pixels (separators 8), 160 wide; Edit's sub-menu to its
  // right, at the top of Edit (40 + 24 * 3 + 8 = 120).
  struct Case {
    const char* what;
    std::vector<std::pair<UINT, int>> keys;  // WM_KEYDOWN (or another message) and the key
    // With the menu at (50, 40), rows run Open 40-64, Save 64-88, separator 88-96, Close 96-120,
    // Edit 120-144 and Quit 144-168. So (60, 70) is Save, (60, 90) the separator and (60, 110)
    // Close. Edit's sub-menu starts at x 210 with Cut at 120-144 and Copy at 144-168, which puts
    // (220, 150) on Copy.
    std::vector<std::pair<UINT, POINT>> mouse;
    // The command the call must return, or 0 for no choice. From no highlight, Down goes to Open
    // and Up to Quit, and four Downs visit Open, Save, Edit and Quit. End then Up reaches Edit;
    // Right opens it on Cut and Down moves to Copy. Enter on Edit opens it and Escape closes only
    // the sub-menu, so Up from Edit skips Close and the separator to land on Save.
    UINT want;
  } cases[] = {
      {"down down enter", {{WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_DOWN}, {WM_KEYDOWN, VK_RETURN}}, {}, 101},
      {"escape", {{WM_KEYDOWN, VK_ESCAPE}}, {}, 0},
      {"up wraps to the last", {{WM_KEYDOWN, VK_UP}, {WM_KEYDOWN, VK_RETURN}}, {}, 103},
      {"down skips the separator and the grayed item",
       {{WM_KEYDOWN, VK_DOWN},
        {WM_KEYDOWN, VK_DOWN},
        {WM_KEYDOWN, VK_DOWN},
        {WM_KEYDOWN, VK_DOWN},
        {WM_KEYDOWN, VK_RETURN}},
       {},
       103},
      {"right opens the sub-menu, enter chooses",
       {{WM_KEYDOWN, VK_END},
        {WM_KEYDOWN, VK_UP},
        {WM_KEYDOWN, VK_RIGHT},
        {WM_KEYDOWN, VK_DOWN},
        {WM_KEYDOWN, VK_RETURN}},
       {},
       201},
      {"escape closes the sub-menu only",
       {{WM_KEYDOWN, VK_END},
        {WM_KEYDOWN, VK_UP},
        {WM_KEYDOWN, VK_RETURN},
        {WM_KEYDOWN, VK_ESCAPE},
        {WM_KEYDOWN, VK_UP},
        {WM_KEYDOWN, VK_RETURN}},
       {},
       101},
      {"key-ups and characters do nothing", {{WM_KEYUP, VK_RETURN}, {WM_CHAR, 'x'}, {WM_KEYDOWN, VK_ESCAPE}}, {}, 0},
      {"enter with nothing highlighted", {{WM_KEYDOWN, VK_RETURN}, {WM_KEYDOWN, VK_ESCAPE}}, {}, 0},
      {"a click on an item", {}, {{WM_LBUTTONDOWN, {60, 70}}, {WM_LBUTTONUP, {60, 70}}}, 101},
      {"a click on the grayed item, then outside",
       {},
       {{WM_LBUTTONDOWN, {60, 110}}, {WM_LBUTTONUP, {60, 110}}, {WM_LBUTTONDOWN, {300, 290}}},
       0},
      {"a click on the separator, then escape",
       {{WM_KEYDOWN, VK_ESCAPE}},
       {{WM_LBUTTONDOWN, {60, 90}}, {WM_LBUTTONUP, {60, 90}}},
       0},
      {"hover opens the sub-menu, a click in it chooses",
       {},
       {{WM_MOUSEMOVE, {60, 125}}, {WM_LBUTTONDOWN, {220, 150}}, {WM_LBUTTONUP, {220, 150}}},
       201},
      {"a right click chooses nothing without TPM_RIGHTBUTTON",
       {{WM_KEYDOWN, VK_ESCAPE}},
       {{WM_RBUTTONDOWN, {60, 50}}, {WM_RBUTTONUP, {60, 50}}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (auto& m : c.mouse) PostMessageA(owner, m.first, 0, MAKELPARAM(m.second.x, m.second.y));
    for (auto& k : c.keys) PostMessageA(owner, k.first, (WPARAM)k.second, 0);
    // The arguments are the flags, the point (50, 40), the owner's handle, no exclusion rectangle
    // and 100 percent scale.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 50, 40, (unsigned long)owner, nullptr, 100), c.want);
    EXPECT_EQ(PendingCommand(owner), -1) << "TPM_RETURNCMD sends nothing";
    // No popup window remains after the call, whatever ended it.
    EXPECT_EQ(GetPopupMenuWindow(), nullptr);
  }
}

TEST_F(MenuTest, PlacementScaleAndTheMenuWindow) {
  HWND owner = Owner();
  SMenuEx menu;
  // Four rows of 24 pixels at 160 wide make a 160 by 96 menu at 100 percent.
  for (int i = 0; i < 4; ++i) menu.AppendMenu(MF_STRING, 10 + i, "item", -1);
  struct Case {
    UINT flags;
    int scale;
    const tagRECT* exclude;
    RECT want;
  };
  tagRECT exclude = {0, 0, 100, 100};
  // At (200, 100), plain flags put the top-left corner there. Right and bottom alignment end the
  // menu at x 200 and y 100, so 200 - 160 = 40 and 100 - 96 = 4. Centering gives 200 - 80 = 120
  // and 100 - 48 = 52. At 150 percent the menu is 240 by 144, reaching 440 and 244.
  Case cases[] = {
      {0, 100, nullptr, {200, 100, 360, 196}},
      {TPM_RIGHTALIGN | TPM_BOTTOMALIGN, 100, nullptr, {40, 4, 200, 100}},
      {TPM_CENTERALIGN | TPM_VCENTERALIGN, 100, nullptr, {120, 52, 280, 148}},
      {0, 150, nullptr, {200, 100, 440, 244}},
      {0, 0, nullptr, {200, 100, 360, 196}},  // 0 is 100 percent
  };
  SMenu plain;
  plain.AppendMenu(MF_STRING, 1, "x");
  for (const Case& c : cases) {
    // The trace label is only a number that tells the cases apart.
    SCOPED_TRACE(c.flags + c.scale);
    RECT seen = {0, 0, 0, 0};
    // The callback runs inside the popup's loop, reads where its window is, and sends Down then
    // Enter to that window, so each case picks the first item, 10.
    Later::Run([&] {
      GetWindowRect(GetPopupMenuWindow(), &seen);
      PostMessageA(GetPopupMenuWindow(), WM_KEYDOWN, VK_DOWN, 0);  // input to the menu's window
      PostMessageA(GetPopupMenuWindow(), WM_KEYDOWN, VK_RETURN, 0);
    });
    // SMenuEx takes no exclusion rectangle, so the scale is its fifth argument.
    EXPECT_EQ(menu.TrackPopupMenu(c.flags | TPM_RETURNCMD, 200, 100, (unsigned long)owner, c.scale), 10u);
    EXPECT_EQ(seen.left, c.want.left);
    EXPECT_EQ(seen.top, c.want.top);
    EXPECT_EQ(seen.right, c.want.right);
    EXPECT_EQ(seen.bottom, c.want.bottom);
  }
  // An exclusion rectangle moves the menu to its right.
  RECT seen = {0, 0, 0, 0};
  // EndMenu from inside the loop ends the popup with no choice, so 0 comes back.
  Later::Run([&] {
    GetWindowRect(GetPopupMenuWindow(), &seen);
    EndMenu();
  });
  // The point (50, 50) lies inside the exclusion {0, 0, 100, 100}, so the menu's left edge moves
  // to 100 while its top stays at 50.
  EXPECT_EQ(plain.TrackPopupMenu(TPM_RETURNCMD, 50, 50, (unsigned long)owner, &exclude, 100), 0u);
  EXPECT_EQ(seen.left, 100);
  EXPECT_EQ(seen.top, 50);
}

TEST_F(MenuTest, TheCommandGoesToTheOwnerWithoutReturnCmd) {
  HWND owner = Owner();
  SMenuEx menu;
  // This id needs more than 16 bits.
  menu.AppendMenu(MF_STRING, 70000 + 5, "big id", -1);
  PostMessageA(owner, WM_KEYDOWN, VK_DOWN, 0);
  PostMessageA(owner, WM_KEYDOWN, VK_RETURN, 0);
  // Without TPM_RETURNCMD the full id is still returned, and a WM_COMMAND is also left in the
  // owner's queue.
  EXPECT_EQ(menu.TrackPopupMenu(0, 0, 0, (unsigned long)owner, 100), 70005u);
  // 70005 - 65536 = 4469, the low word the owner receives.
  EXPECT_EQ(PendingCommand(owner), (long)LOWORD(70005)) << "WM_COMMAND carries the id's low word";
  PostMessageA(owner, WM_KEYDOWN, VK_ESCAPE, 0);
  // Escape chooses nothing, so 0 is returned.
  EXPECT_EQ(menu.TrackPopupMenu(0, 0, 0, (unsigned long)owner, 100), 0u);
  EXPECT_EQ(PendingCommand(owner), -1) << "nothing chosen, nothing sent";
}

TEST_F(MenuTest, EndMenuQuitsAndAGoneOwnerEndThePopup) {
  HWND owner = Owner();
  SMenu menu;
  SMenuEx ex;
  menu.AppendMenu(MF_STRING, 1, "a");
  ex.AppendMenu(MF_STRING, 1, "a", -1);
  // Counts how often the nested popup's callback ran; it must be exactly once.
  int ticks = 0;
  struct Case {
    const char* what;
    std::function<void()> inside;
    // Selects whether the SMenuEx or the SMenu popup is shown; the callback runs inside its loop.
    bool extended;
  } cases[] = {
      {"EndMenu", [] { EXPECT_TRUE(EndMenu()); }, false},
      {"EndMenuEx ends an extended menu", [] { EndMenuEx(5); }, true},
      {"EndMenuEx leaves a plain menu to Escape",
       [&] {
         // EndMenuEx does not end a plain SMenu popup, so Escape is posted to make the call
         // return.
         EndMenuEx(0);
         PostMessageA(owner, WM_KEYDOWN, VK_ESCAPE, 0);
       },
       false},
      {"a second popup gives 0 at once",
       [&] {
         // A popup asked for while another is shown returns 0 at once; EndMenu then ends the outer
         // popup.
         EXPECT_EQ(ex.TrackPopupMenu(TPM_RETURNCMD, 0, 0, (unsigned long)owner, 100), 0u);
         ++ticks;
         EndMenu();
       },
       false},
      {"the owner goes", [&] { host->DestroyWindow(); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each callback runs once inside the popup. The owner-destroying case comes last because the
    // owner is gone after it; the calls below use no owner, or a value that names no window.
    Later::Run(c.inside);
    UINT got = c.extended ? ex.TrackPopupMenu(TPM_RETURNCMD, 0, 0, (unsigned long)owner, 100)
                          : menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, (unsigned long)owner, nullptr, 100);
    EXPECT_EQ(got, 0u);
  }
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(EndMenu()) << "none runs";
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, 0, nullptr, 100), 0u) << "no owner";
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, 0x1234, nullptr, 100), 0u) << "no such window";
}

TEST_F(MenuTest, AQuitEndsThePopupAndStaysForTheOuterLoop) {
  HWND owner = Owner();
  SMenu menu;
  menu.AppendMenu(MF_STRING, 1, "a");
  SMessageLoop* loop = new SMessageLoop();
  // Registering the loop is what lets app->Quit reach it.
  ASSERT_TRUE(app->AddMsgLoop(loop));
  Later::Run([&] { app->Quit(4); });
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, (unsigned long)owner, nullptr, 100), 0u);
  // Quit inside the popup ends the popup with 0 and leaves the registered loop marked as quitting,
  // so its Run then returns the code given to Quit.
  EXPECT_TRUE(loop->IsQuitting());
  EXPECT_EQ(loop->Run(), 4) << "the outer loop ends with the quit's code";
  // Without a loop of the application, WM_QUIT ends the popup and is posted again.
  app->RemoveMsgLoop();
  loop->Release();
  PostQuitMessage(6);
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, (unsigned long)owner, nullptr, 100), 0u);
  MSG msg;
  // The filter takes WM_QUIT only, so the re-posted quit is found whatever else is queued.
  ASSERT_TRUE(PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 6u);
}

TEST_F(MenuTest, AMenuLetGoWhileShownLivesUntilThePopupEnds) {
  HWND owner = Owner();
  // A local class may use a function's static variables but not its automatic ones, so the
  // destructor counts into this.
  static std::atomic<int> freed{0};
  struct Watched : SMenu {
    ~Watched() override { ++freed; }
  };
  Watched* menu = new Watched();
  menu->AppendMenu(MF_STRING, 9, "nine");
  Later::Run([&] {
    menu->Release();  // the creator's reference: the popup holds its own
    EXPECT_EQ(freed.load(), 0);
    PostMessageA(owner, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(owner, WM_KEYDOWN, VK_RETURN, 0);
  });
  // The call goes through the pointer before the callback runs, so the object is still alive. When
  // the popup ends it drops its own reference and the destructor runs, making freed 1.
  EXPECT_EQ(menu->TrackPopupMenu(TPM_RETURNCMD, 0, 0, (unsigned long)owner, nullptr, 100), 9u);
  EXPECT_EQ(freed.load(), 1);
}

TEST_F(MenuTest, SkinsFromThePool) {
  // margin "2,3,4,5" gives left, top, right and bottom; "2" gives all four; "1,2" gives 1 for left
  // and right and 2 for top and bottom. The extra attribute is kept on the skin.
  dir.Write("skin/btn", R"(<imgframe states="4" width="20" height="10" margin="2,3,4,5" alpha="200" extra="kept"/>)");
  dir.Write("skin/strip", R"(<imglist states="3" width="8" height="6" margin="2"/>)");
  dir.Write("skin/pair", R"(<imglist margin="1,2"/>)");
  ISkinObj* btn = SSkinPool::GetSkin(L"btn");
  ASSERT_NE(btn, nullptr);
  // Wide and narrow names reach one shared object per name.
  EXPECT_EQ(SSkinPool::GetSkinA("btn"), btn) << "one skin per name";
  EXPECT_EQ(SSkinPool::GetSkin(L"missing"), nullptr);
  EXPECT_EQ(SSkinPool::GetSkin(L""), nullptr);
  // A scale of 0 finds nothing.
  EXPECT_EQ(SSkinPool::GetSkin(L"btn", 0), nullptr);
  EXPECT_EQ(btn->GetStates(), 4);
  EXPECT_EQ(btn->GetSkinSize().cx, 20);
  EXPECT_EQ(btn->GetSkinSize().cy, 10);
  EXPECT_EQ(btn->GetAlpha(), 200);
  EXPECT_TRUE(btn->IsClass(L"imgframe"));
  // An imgframe also counts as the general "skin" class, but not as a sibling class.
  EXPECT_TRUE(btn->IsClass(L"skin"));
  EXPECT_FALSE(btn->IsClass(L"imglist"));
  EXPECT_STREQ(btn->GetName(), L"btn");
  EXPECT_TRUE(btn->HasAttribute(L"extra"));
  struct MarginCase {
    const wchar_t* name;
    int scale;
    tagRECT want;
  } margins[] = {
      {L"btn", 100, {2, 3, 4, 5}},
      {L"btn", 150, {3, 4, 6, 7}},
      {L"strip", 100, {2, 2, 2, 2}},
      {L"pair", 200, {2, 4, 2, 4}},
  };
  for (const MarginCase& c : margins) {
    SCOPED_TRACE(c.scale);
    // Each name and scale pair has one pooled object. Margins are scaled and truncated: at 150
    // percent, 3 × 1.5 = 4.5 becomes 4 and 5 × 1.5 = 7.5 becomes 7. At 200 percent, pair's 1 and 2
    // simply double.
    auto* skin = static_cast<SSkinObj*>(SSkinPool::GetSkin(c.name, c.scale));
    ASSERT_NE(skin, nullptr);
    tagRECT m = skin->GetMargin();
    EXPECT_EQ(m.left, c.want.left);
    EXPECT_EQ(m.top, c.want.top);
    EXPECT_EQ(m.right, c.want.right);
    EXPECT_EQ(m.bottom, c.want.bottom);
    EXPECT_EQ(skin->GetScale(), c.scale);
  }
  // Scale hands out the pool's copy with a reference for the caller.
  ISkinObj* big = btn->Scale(150);
  EXPECT_EQ(big, SSkinPool::GetSkin(L"btn", 150));
  // 20 × 1.5 = 30 wide; the state count does not change with scale.
  EXPECT_EQ(big->GetSkinSize().cx, 30);
  EXPECT_EQ(big->GetStates(), 4);
  big->Release();
  // Both 0 and 1001 fall outside the accepted scales.
  EXPECT_EQ(btn->Scale(0), nullptr);
  EXPECT_EQ(btn->Scale(1001), nullptr);
  // Draws are recorded, never made without a rectangle or outside the states.
  auto* s = static_cast<SSkinObj*>(btn);
  tagRECT rc = {1, 2, 3, 4};
  // A state draw with no alpha given uses the skin's own, 200.
  s->DrawByState(nullptr, &rc, 2);
  EXPECT_EQ(s->GetLastDraw().index, 2);
  EXPECT_EQ(s->GetLastDraw().alpha, 200);
  s->DrawByState2(nullptr, &rc, 9, 17);  // an unknown state draws the normal one
  EXPECT_EQ(s->GetLastDraw().index, 0);
  EXPECT_EQ(s->GetLastDraw().alpha, 17);
  // Index 4 is past the last of 4 states, -1 is before the first, and the third call has no
  // rectangle, so none is recorded and the count stays at the two state draws.
  s->DrawByIndex(nullptr, &rc, 4);
  s->DrawByIndex(nullptr, &rc, -1);
  s->DrawByIndex(nullptr, nullptr, 1);
  EXPECT_EQ(s->GetLastDraw().count, 2);
}
