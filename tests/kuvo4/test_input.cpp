// Input to a host window: mouse messages reach the window under the point (or the capture
// holder), keys the focused window; buttons, check boxes and radio buttons react.
#include "layout_fixture.h"

using namespace KUVO;
using k4test::Click;
using k4test::EventLog;
using k4test::LayoutAppTest;
using k4test::Mouse;

namespace {

class InputTest : public LayoutAppTest {
 protected:
  void SetUp() override {
    LayoutAppTest::SetUp();
    host = MakeHost("layout:form");
    ASSERT_NE(host, nullptr);
  }
  void TearDown() override {
    for (auto& s : slots) s.first->UnsubscribeEvent(s.second.first, s.second.second), s.second.second->Release();
    host->DestroyWindow();
    host->Release();
    LayoutAppTest::TearDown();
  }
  IWindow* Wnd(int id) { return host->FindIChildByID(id); }
  // Subscribes `log` to event `id` of window `wndId`.
  void Watch(int wndId, UINT id, EventLog& log) {
    IEvtSlot* slot = log.Slot();
    ASSERT_TRUE(Wnd(wndId)->SubscribeEvent(id, slot));
    slots.push_back({Wnd(wndId), {id, slot}});
  }

  IHostWnd* host = nullptr;
  std::vector<std::pair<IWindow*, std::pair<UINT, IEvtSlot*>>> slots;
};

}  // namespace

TEST_F(InputTest, AClickOnAButtonRaisesItsCommand) {
  EventLog cmd;
  Watch(100, EVT_CMD, cmd);
  Click(host, 50, 20);
  EXPECT_EQ(cmd.Joined(), "10000:on_command:100");
  // Pressed on the button, released elsewhere: no click. The button holds the capture meanwhile.
  Mouse(host, WM_LBUTTONDOWN, 50, 20);
  EXPECT_EQ(Wnd(100)->GetCapture(), Wnd(100)->GetSwnd());
  EXPECT_TRUE(Wnd(100)->GetState() & WndState_PushDown);
  Mouse(host, WM_LBUTTONUP, 300, 20);
  EXPECT_EQ(Wnd(100)->GetCapture(), 0u);
  EXPECT_FALSE(Wnd(100)->GetState() & WndState_PushDown);
  // A click beside it, or on the panel, is no command.
  Click(host, 150, 20);
  Click(host, 200, 200);
  EXPECT_EQ(cmd.seen.size(), 1u);
  // Posted input goes through the thread's queue.
  host->PostMessageA(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 20));
  host->PostMessageA(WM_LBUTTONUP, 0, MAKELPARAM(50, 20));
  MSG msg;
  while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  EXPECT_EQ(cmd.seen.size(), 2u);
}

TEST_F(InputTest, CheckBoxesToggleAndRadioButtonsCheckThemselves) {
  EventLog cmd, state;
  Watch(102, EVT_CMD, cmd);
  Watch(102, EVT_STATECHANGED, state);
  Watch(103, EVT_CMD, cmd);
  ASSERT_TRUE(Wnd(102)->IsChecked());
  Click(host, 20, 60);
  EXPECT_FALSE(Wnd(102)->IsChecked());
  Click(host, 20, 60);
  EXPECT_TRUE(Wnd(102)->IsChecked());
  // Each click: pushed, released and unchecked/checked (state changes), then the command.
  EXPECT_EQ(cmd.Joined(), "10000:on_command:102 10000:on_command:102");
  EXPECT_GE(state.seen.size(), 2u);

  Click(host, 20, 90);  // r1
  EXPECT_TRUE(Wnd(103)->IsChecked());
  EXPECT_FALSE(Wnd(104)->IsChecked());
  EXPECT_EQ(Wnd(104)->GetISelectedSiblingInGroup(), Wnd(103));
  EXPECT_EQ(Wnd(101)->GetISelectedChildInGroup(), Wnd(103));
  Click(host, 20, 90);  // checked already: stays checked
  EXPECT_TRUE(Wnd(103)->IsChecked());
  EXPECT_EQ(cmd.seen.size(), 4u);
  // The API changes the same state without a command.
  Wnd(104)->SetCheck(TRUE);
  EXPECT_FALSE(Wnd(103)->IsChecked());
  EXPECT_EQ(cmd.seen.size(), 4u);
}

TEST_F(InputTest, HiddenAndDisabledWindowsTakeNoInput) {
  EventLog cmd;
  Watch(100, EVT_CMD, cmd);
  Watch(102, EVT_CMD, cmd);
  // The hidden window on top of the panel lets the click through to the check box.
  Click(host, 20, 60);
  EXPECT_EQ(cmd.seen.size(), 1u);
  Wnd(105)->SetVisible(TRUE, TRUE);
  Click(host, 20, 60);
  EXPECT_EQ(cmd.seen.size(), 1u);  // now the unknown window takes it
  Wnd(105)->SetVisible(FALSE, TRUE);
  Wnd(100)->EnableWindow(FALSE, TRUE);
  EXPECT_TRUE(Wnd(100)->IsDisabled(FALSE));
  EXPECT_TRUE(Wnd(100)->GetState() & WndState_Disable);
  Click(host, 50, 20);
  EXPECT_EQ(cmd.seen.size(), 1u);
  Wnd(101)->EnableWindow(FALSE, TRUE);  // a disabled parent disables its children
  EXPECT_TRUE(Wnd(102)->IsDisabled(TRUE));
  EXPECT_FALSE(Wnd(102)->IsDisabled(FALSE));
  Click(host, 20, 60);
  EXPECT_EQ(cmd.seen.size(), 1u);
}

TEST_F(InputTest, KeysGoToTheFocusedWindow) {
  EventLog cmd, focus, keys;
  Watch(100, EVT_CMD, cmd);
  Watch(100, EVT_SETFOCUS, focus);
  Watch(102, EVT_KILLFOCUS, focus);
  Watch(102, EVT_KEYDOWN, keys);
  host->SendMessageA(WM_KEYDOWN, VK_SPACE, 0);  // nothing focused: nobody
  EXPECT_TRUE(cmd.seen.empty());
  Click(host, 20, 60);  // the check box takes the focus
  EXPECT_TRUE(Wnd(102)->IsFocused());
  host->SendMessageA(WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(keys.Joined(), "8200:on_key_down:102");
  Mouse(host, WM_LBUTTONDOWN, 50, 20);  // the button takes it
  Mouse(host, WM_LBUTTONUP, 300, 300);
  EXPECT_TRUE(Wnd(100)->IsFocused());
  EXPECT_FALSE(Wnd(102)->IsFocused());
  EXPECT_EQ(focus.Joined(), "8101:on_kill_focus:102 8100:on_set_focus:100");
  host->SendMessageA(WM_KEYDOWN, VK_RETURN, 0);
  host->SendMessageA(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(cmd.seen.size(), 2u);
  // A hidden window loses the focus.
  Wnd(100)->SetVisible(FALSE, TRUE);
  EXPECT_FALSE(Wnd(100)->IsFocused());
  host->SendMessageA(WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(cmd.seen.size(), 2u);
}

TEST_F(InputTest, TheCaptureHolderTakesEveryMouseMessage) {
  EventLog clicks;
  Watch(102, EVT_MOUSE_CLICK, clicks);
  EXPECT_EQ(Wnd(102)->SetCapture(), 0u);
  EXPECT_EQ(Wnd(100)->GetCapture(), Wnd(102)->GetSwnd());  // the same in the whole host
  EXPECT_EQ(SWindowMgr::GetWindow(Wnd(100)->GetCapture()), Wnd(102));
  Mouse(host, WM_RBUTTONDOWN, 300, 250);
  EXPECT_EQ(clicks.Joined(), "8109:on_mouse_click:102");
  EXPECT_FALSE(Wnd(100)->ReleaseCapture());  // only the holder releases it
  EXPECT_TRUE(Wnd(102)->ReleaseCapture());
  EXPECT_EQ(Wnd(102)->GetCapture(), 0u);
  EXPECT_EQ(SWindowMgr::GetWindow(0), nullptr);
  Mouse(host, WM_RBUTTONDOWN, 300, 250);
  EXPECT_EQ(clicks.seen.size(), 1u);
}

TEST_F(InputTest, HoverAndContextMenuFollowTheMouse) {
  EventLog hover, menu;
  Watch(100, EVT_MOUSE_HOVER, hover);
  Watch(100, EVT_MOUSE_LEAVE, hover);
  Watch(100, EVT_CTXMENU, menu);
  Mouse(host, WM_MOUSEMOVE, 50, 20);
  Mouse(host, WM_MOUSEMOVE, 60, 20);
  EXPECT_TRUE(Wnd(100)->GetState() & WndState_Hover);
  Mouse(host, WM_MOUSEMOVE, 200, 20);
  EXPECT_FALSE(Wnd(100)->GetState() & WndState_Hover);
  EXPECT_EQ(hover.Joined(), "9000:on_mouse_hover:100 9001:on_mouse_leave:100");
  Mouse(host, WM_RBUTTONDOWN, 40, 30);
  Mouse(host, WM_RBUTTONUP, 40, 30);
  EXPECT_EQ(menu.Joined(), "10002:on_conext_menu:100");
}
