// Files dropped on a host window reach the drop target of the window under the point, or of
// its nearest parent that has one.
#include "layout_fixture.h"

using namespace KUVO;
using k4test::LayoutAppTest;

namespace {

struct Target : IDropTarget {
  ULONG refs = 1;
  std::vector<std::string> calls;
  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("enter");
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    calls.push_back("over");
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    FORMATETC fmt{1, nullptr, 1, -1, 1};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&fmt, &medium))) return S_FALSE;
    HDROP list = GlobalLock(medium.hGlobal);
    calls.push_back("drop " + std::to_string(DragQueryFileA(list, 0xFFFFFFFF, nullptr, 0)));
    GlobalUnlock(medium.hGlobal);
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
};

}  // namespace

TEST_F(LayoutAppTest, DroppedFilesReachTheWindowUnderThePoint) {
  IHostWnd* host = CreateKuvoFactory()->CreateHostWnd("layout:form");
  ASSERT_NE(host->Create(NULL, 1000, 500, 0, 0), nullptr);  // the screen point is the window's + client
  Target onButton, onRoot;
  IWindow* btn = host->FindIChildByID(100);
  EXPECT_TRUE(btn->RegisterDragDrop(&onButton));
  EXPECT_EQ(btn->GetDropTarget(), &onButton);
  EXPECT_EQ(onButton.refs, 2u);
  const char* files[] = {"/a", "/b", "/c"};
  DWORD effect = 0;
  EXPECT_EQ(MarploDropFiles(host->GetHwnd(), 1050, 520, files, 3, 0, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_LINK);
  EXPECT_EQ(onButton.calls, (std::vector<std::string>{"enter", "over", "drop 3"}));
  // Nothing under the point takes drops: refused.
  EXPECT_EQ(MarploDropFiles(host->GetHwnd(), 1200, 700, files, 3, 0, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  // The root takes what its children do not; the button keeps its own.
  EXPECT_TRUE(host->GetIRoot()->RegisterDragDrop(&onRoot));
  EXPECT_EQ(MarploDropFiles(host->GetHwnd(), 1200, 700, files, 1, 0, &effect), S_OK);
  EXPECT_EQ(onRoot.calls, (std::vector<std::string>{"enter", "over", "drop 1"}));
  EXPECT_EQ(onButton.calls.size(), 3u);
  EXPECT_TRUE(btn->UnregisterDragDrop());
  EXPECT_FALSE(btn->UnregisterDragDrop());
  EXPECT_EQ(onButton.refs, 1u);
  EXPECT_EQ(MarploDropFiles(host->GetHwnd(), 1050, 520, files, 2, 0, &effect), S_OK);
  EXPECT_EQ(onRoot.calls.back(), "drop 2");
  EXPECT_FALSE(btn->RegisterDragDrop(nullptr));
  // The root lives as long as its host, and gives its target back when the host goes.
  host->DestroyWindow();
  EXPECT_EQ(onRoot.refs, 2u);
  host->Release();
  EXPECT_EQ(onRoot.refs, 1u);
}
