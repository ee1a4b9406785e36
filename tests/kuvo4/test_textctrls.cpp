// The stand-in's header control and text fields through their native interfaces: header items
// read and written as structures (which scripts cannot make), display order and DPI-aware widths,
// and the text field's undo of typed runs.
#include "layout_fixture.h"

using namespace KUVO;
using k4test::EventLog;
using k4test::LayoutAppTest;

namespace {

const char kLayout[] = R"(<host width="400" height="300">
  <root>
    <header id="1" pos="0,0,200,20">
      <items><item width="50">A</item><item width="60">B</item><item width="70">C</item></items>
    </header>
    <edit id="2" pos="0,30,200,50"/>
  </root>
</host>)";

class TextCtrlsTest : public LayoutAppTest {
 protected:
  void SetUp() override {
    LayoutAppTest::SetUp();
    Layout("texts", kLayout);
    host = MakeHost("layout:texts");
    ASSERT_NE(host, nullptr);
    IObjRef* ref = nullptr;
    host->FindIChildByID(1)->QueryInterface(IID_IHeaderCtrl, &ref);
    ASSERT_NE(ref, nullptr);
    header = reinterpret_cast<IHeaderCtrl*>(ref);
  }
  void TearDown() override {
    for (auto& s : slots) host->FindIChildByID(1)->UnsubscribeEvent(s.first, s.second), s.second->Release();
    header->Release();
    host->DestroyWindow();
    host->Release();
    LayoutAppTest::TearDown();
  }
  void Watch(UINT id, EventLog& log) {
    IEvtSlot* slot = log.Slot();
    ASSERT_TRUE(host->FindIChildByID(1)->SubscribeEvent(id, slot));
    slots.push_back({id, slot});
  }
  std::string Texts() {
    std::string out;
    for (UINT i = 0; i < header->GetItemCount(); i++) {
      SStringA text;
      SHDITEM item = {};
      item.mask = SHDI_TEXT | SHDI_ORDER;
      item.pText = &text;
      EXPECT_TRUE(header->GetItem((int)i, &item));
      out += std::string(text.c_str()) + "@" + std::to_string(item.iOrder) + " ";
    }
    return out;
  }

  IHostWnd* host = nullptr;
  IHeaderCtrl* header = nullptr;
  std::vector<std::pair<UINT, IEvtSlot*>> slots;
};

}  // namespace

TEST_F(TextCtrlsTest, HeaderItemsAsStructures) {
  SStringA text;
  SHDITEM item = {};
  item.mask = SHDI_ALL;
  item.pText = &text;
  ASSERT_TRUE(header->GetItem(1, &item));
  EXPECT_STREQ(text.c_str(), "B");
  EXPECT_EQ(item.cx, 60);
  EXPECT_EQ(item.iOrder, 1);
  EXPECT_TRUE(item.bVisible);
  EXPECT_EQ(item.stFlag, (UINT)ST_NULL);
  EXPECT_FALSE(header->GetItem(3, &item));
  EXPECT_FALSE(header->GetItem(0, nullptr));
  EXPECT_FALSE(header->SetItem(-1, &item));

  EventLog changing, changed, swap;
  Watch(EVT_HEADER_ITEMCHANGING, changing);
  Watch(EVT_HEADER_ITEMCHANGED, changed);
  Watch(EVT_HEADER_ITEMSWAP, swap);
  // Only the fields of the mask change; the width through the events, the order as a swap.
  SStringA newText("Bee");
  SHDITEM set = {};
  set.mask = SHDI_TEXT | SHDI_WIDTH | SHDI_SORTFLAG | SHDI_ORDER | SHDI_LPARAM;
  set.pText = &newText;
  set.cx = 90;
  set.stFlag = ST_DOWN;
  set.iOrder = 99;  // beyond the end: the last place
  set.lParam = -5;
  set.fmt = 77;
  ASSERT_TRUE(header->SetItem(1, &set));
  EXPECT_EQ(changing.seen.size(), 1u);
  EXPECT_EQ(changed.seen.size(), 1u);
  EXPECT_EQ(swap.seen.size(), 1u);
  EXPECT_EQ(Texts(), "A@0 Bee@2 C@1 ");
  item.mask = SHDI_ALL;
  item.pText = nullptr;  // no text wanted
  ASSERT_TRUE(header->GetItem(1, &item));
  EXPECT_EQ(item.cx, 90);
  EXPECT_EQ(item.stFlag, (UINT)ST_DOWN);
  EXPECT_EQ(item.lParam, -5);
  EXPECT_EQ(item.fmt, 0u);
  // The same width again raises nothing; display order is the click order.
  ASSERT_TRUE(header->SetItem(1, &set));
  EXPECT_EQ(changing.seen.size(), 1u);
  EXPECT_EQ(swap.seen.size(), 1u);
  EXPECT_EQ(header->HitTest(tagPOINT{10, 5}), 0);
  EXPECT_EQ(header->HitTest(tagPOINT{60, 5}), 2);
  EXPECT_EQ(header->HitTest(tagPOINT{150, 5}), 1);
  EXPECT_EQ(header->HitTest(tagPOINT{199, 25}), -1);
  // Inserting and deleting keep the order of the others.
  EXPECT_EQ(header->InsertItem(0, "Z", 10, 0, 0, FALSE, 0.0f), 0);
  EXPECT_EQ(Texts(), "Z@0 A@1 Bee@3 C@2 ");
  EXPECT_TRUE(header->DeleteItem(1));
  EXPECT_EQ(Texts(), "Z@0 Bee@2 C@1 ");
}

TEST_F(TextCtrlsTest, DpiAwareWidthsFollowTheScale) {
  SWindow* root = SWindow::FromIWindow(host->FindIChildByID(1)->GetIRoot());
  ASSERT_NE(root, nullptr);
  header->DeleteAllItems();
  header->InsertItem(0, "plain", 40, 0, 0, FALSE, 0.0f);
  header->InsertItem(1, "scaled", 40, 0, 0, TRUE, 0.0f);
  root->SetScale(150);  // windows take the scale of their root
  EXPECT_EQ(header->GetItemWidth(0), 40);
  EXPECT_EQ(header->GetItemWidth(1), 60);
  EXPECT_EQ(header->GetTotalWidth(TRUE), 100);
  SHDITEM item = {};
  item.mask = SHDI_WIDTH;
  ASSERT_TRUE(header->GetItem(1, &item));
  EXPECT_EQ(item.cx, 40);  // as set
}

TEST_F(TextCtrlsTest, TypedRunsAreOneUndoStep) {
  IWindow* edit = host->FindIChildByID(2);
  edit->SetFocus();
  for (wchar_t ch : std::wstring(L"abc")) host->SendMessageA(WM_CHAR, ch, 0);
  edit->SSendMessage(WM_KEYDOWN, VK_LEFT, 0);
  host->SendMessageA(WM_CHAR, L'X', 0);
  SStringA text;
  edit->GetWindowTextA(&text, FALSE);
  EXPECT_STREQ(text.c_str(), "abXc");
  // Moving the caret ended the first run: one undo takes back only the X.
  EXPECT_TRUE(edit->SSendMessage(EM_UNDO, 0, 0));
  edit->GetWindowTextA(&text, FALSE);
  EXPECT_STREQ(text.c_str(), "abc");
  EXPECT_EQ(edit->SSendMessage(EM_GETSEL, 0, 0), MAKELPARAM(2, 2));
  // Text set by a call is no step.
  edit->SetWindowTextA("new");
  EXPECT_FALSE(edit->SSendMessage(EM_CANUNDO, 0, 0));
  EXPECT_FALSE(edit->SSendMessage(EM_UNDO, 0, 0));
  EXPECT_EQ(edit->SSendMessage(WM_GETTEXTLENGTH, 0, 0), 3);
}
