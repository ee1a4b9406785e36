// Modal dialogs made from layouts: DoModal runs a nested loop until a click on id 1 or 2, a key,
// a close or a timer ends it.
#include "layout_fixture.h"

using namespace KUVO;
using k4test::LayoutAppTest;

namespace {

const char kDialog[] = R"(<host width="200" height="100"><root>
  <button id="1" name="ok" pos="10,10,60,30"/>
  <button id="2" name="cancel" pos="70,10,120,30"/>
  <text id="3" pos="10,40,190,90">question</text>
</root></host>)";

void PostClick(IHostDialog* dlg, int x, int y) {
  dlg->PostMessageA(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  dlg->PostMessageA(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

class ModalTest : public LayoutAppTest {
 protected:
  void SetUp() override {
    LayoutAppTest::SetUp();
    Layout("dlg", kDialog);
    dlg = CreateKuvoFactory()->CreateHostDialog("layout:dlg");
  }
  void TearDown() override {
    EXPECT_FALSE(dlg->IsWindow());  // the window ends with DoModal
    dlg->Release();
    LayoutAppTest::TearDown();
  }
  IHostDialog* dlg = nullptr;
};

}  // namespace

TEST_F(ModalTest, PostedInputEndsTheDialog) {
  struct Case {
    const char* what;
    UINT msg;
    WPARAM wParam;
    int x, y;  // a click there when msg is 0
    long code;
  } cases[] = {
      {"click on ok", 0, 0, 20, 20, IDOK},
      {"click on cancel", 0, 0, 80, 20, IDCANCEL},
      {"close", WM_CLOSE, 0, 0, 0, IDCANCEL},
      {"escape", WM_KEYDOWN, VK_ESCAPE, 0, 0, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(dlg->Create(NULL), nullptr);
    // Clicks that miss the buttons and keys that are not Escape end nothing.
    PostClick(dlg, 150, 60);
    dlg->PostMessageA(WM_KEYDOWN, 0xE5, 0);
    if (c.msg)
      dlg->PostMessageA(c.msg, c.wParam, 0);
    else
      PostClick(dlg, c.x, c.y);
    EXPECT_EQ(dlg->DoModal(NULL), c.code);
  }
}

TEST_F(ModalTest, ATimerRunsInsideTheModalLoopAndEndsIt) {
  struct Ender {
    IHostDialog* dlg;
    int ticks = 0;
    static BOOL Run(IEvtArgs*, void* ctx) {
      auto* self = static_cast<Ender*>(ctx);
      if (++self->ticks == 3) self->dlg->EndDialog(7);
      return TRUE;
    }
  } ender{dlg};
  struct Arm {
    Ender* ender;
    IEvtSlot* slot;
    static BOOL OnMsg(tagMSG* msg, LRESULT*, void* ctx) {
      auto* self = static_cast<Arm*>(ctx);
      if (msg->message == WM_INITDIALOG) {
        IWindow* text = self->ender->dlg->FindIChildByID(3);
        text->SubscribeEvent(EVT_TIMER, self->slot);
        text->SetTimer(1, 10);
      }
      return FALSE;
    }
  } arm{&ender, CreateKuvoFactory()->CreateFuncSlot(&Ender::Run, &ender)};
  dlg->SetMsgHandler(&Arm::OnMsg, &arm);
  EXPECT_EQ(dlg->DoModal(NULL), 7);
  EXPECT_EQ(ender.ticks, 3);
  dlg->SetMsgHandler(nullptr, nullptr);
  arm.slot->Release();
}

TEST_F(ModalTest, ACommandFromTheButtonsReachesTheDialogsEventMap) {
  // The buttons' commands end the dialog through its event map, also when raised by hand.
  struct Press {
    IHostDialog* dlg;
    int id;
    static BOOL OnMsg(tagMSG* msg, LRESULT*, void* ctx) {
      auto* self = static_cast<Press*>(ctx);
      if (msg->message == WM_USER) self->dlg->FindIChildByID(self->id)->FireCommand();
      return FALSE;
    }
  };
  for (int id : {IDOK, IDCANCEL}) {
    Press press{dlg, id};
    dlg->SetMsgHandler(&Press::OnMsg, &press);
    ASSERT_NE(dlg->Create(NULL), nullptr);
    dlg->PostMessageA(WM_USER, 0, 0);
    EXPECT_EQ(dlg->DoModal(NULL), id);
  }
  dlg->SetMsgHandler(nullptr, nullptr);
}
