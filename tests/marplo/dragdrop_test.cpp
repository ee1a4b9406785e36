// Drag and drop: windows' drop targets, the file drop's data object and the dropped-file list.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "marplo.h"

namespace {

// Class window procedure that leaves every message to default handling; the test windows only need
// to exist and have a position.
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

HWND MakeWindow(int x, int y) {
  // Registered once per process through a static initializer, because the second window created in
  // this file would otherwise register the same class name again.
  static const bool registered = [] {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "DropTestWnd";
    return RegisterClassExA(&wc) != 0;
  }();
  EXPECT_TRUE(registered);
  // A 100 by 100 window at (x, y) with no style, parent or owner; the drop code converts screen
  // points against this position.
  return CreateWindowExA(0, "DropTestWnd", "", 0, x, y, 100, 100, NULL, NULL, NULL, NULL);
}

// A drop target that reads a drop the way the script drop target does: format 1 in global
// memory, the names through DragQueryFileA.
struct Target : IDropTarget {
  // Starts at 1 for the test's own stack reference; Release only counts down and never frees, so a
  // test can read how many references the drop code still holds.
  ULONG refs = 1;
  // Returned from both DragEnter and DragOver; DROPEFFECT_NONE makes the drop end in DragLeave
  // instead of Drop.
  DWORD answer = DROPEFFECT_LINK;  // what it accepts
  std::vector<std::string> calls;
  std::vector<std::string> names;
  // Stays (-1, -1) until Drop reads a point, so an unfilled value cannot pass for the expected
  // one.
  POINT where{-1, -1};

  HRESULT QueryInterface(const GUID&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
    // Records the screen point it received, e.g. "enter 230,150", so a test can compare the whole
    // call order as strings.
    calls.push_back("enter " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    *effect = answer;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    calls.push_back("over");
    *effect = answer;
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    calls.push_back("drop");
    FORMATETC fmt{1, nullptr, 1, -1, 1};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&fmt, &medium))) return S_FALSE;
    HDROP list = GlobalLock(medium.hGlobal);
    if (!list) return S_FALSE;
    // 0xFFFFFFFF asks for the number of names instead of one name.
    UINT count = DragQueryFileA(list, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
      // With no buffer the call gives the name's length without its terminator; std::string keeps
      // room for a terminator after len characters, so len + 1 is the buffer size passed next.
      UINT len = DragQueryFileA(list, i, nullptr, 0);
      std::string name(len, '\0');
      EXPECT_EQ(DragQueryFileA(list, i, &name[0], len + 1), len);
      names.push_back(name);
    }
    // Filled in the window's client coordinates, not the screen point DragEnter saw.
    DragQueryPoint(list, &where);
    DragFinish(list);
    GlobalUnlock(medium.hGlobal);
    *effect = DROPEFFECT_LINK;
    return S_OK;
  }
};

}  // namespace

TEST(DragDrop, DroppedFilesReachTheWindowsTarget) {
  HWND wnd = MakeWindow(200, 100);
  Target target;
  ASSERT_EQ(RegisterDragDrop(wnd, &target), S_OK);
  // Registration takes one reference on top of the initial one; revoking gives it back.
  EXPECT_EQ(target.refs, 2u);
  EXPECT_EQ(RegisterDragDrop(wnd, &target), DRAGDROP_E_ALREADYREGISTERED);
  const char* files[] = {"/tmp/a.txt", "/data/b c.png", "/x/\xC3\xA9t\xC3\xA9.md"};
  DWORD effect = 0;
  // The drop lands at screen point (230, 150) on a window placed at (200, 100), giving the client
  // point (30, 50) checked below; the three names, one with a space and one with non-ASCII bytes,
  // must arrive unchanged and in order.
  EXPECT_EQ(MarploDropFiles(wnd, 230, 150, files, 3, 0, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_LINK);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 230,150", "over", "drop"}));
  EXPECT_EQ(target.names, (std::vector<std::string>{files[0], files[1], files[2]}));
  EXPECT_EQ(target.where.x, 30);  // in the window's client area
  EXPECT_EQ(target.where.y, 50);

  // A target that accepts nothing is left, not dropped on.
  target.calls.clear();
  target.answer = DROPEFFECT_NONE;
  EXPECT_EQ(MarploDropFiles(wnd, 230, 150, files, 1, 0, &effect), S_OK);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"enter 230,150", "over", "leave"}));

  EXPECT_EQ(RevokeDragDrop(wnd), S_OK);
  EXPECT_EQ(target.refs, 1u);
  EXPECT_EQ(RevokeDragDrop(wnd), DRAGDROP_E_NOTREGISTERED);
  // With no target registered, the drop reports the same code as the second revoke.
  EXPECT_EQ(MarploDropFiles(wnd, 0, 0, files, 1, 0, &effect), DRAGDROP_E_NOTREGISTERED);
  // The window's end gives the target back.
  ASSERT_EQ(RegisterDragDrop(wnd, &target), S_OK);
  DestroyWindow(wnd);
  // Destroying the window drops the registration and its reference, so the count is back to 1 and
  // the dead handle is refused below.
  EXPECT_EQ(target.refs, 1u);
  EXPECT_EQ(RegisterDragDrop(wnd, &target), DRAGDROP_E_INVALIDHWND);
  EXPECT_EQ(MarploDropFiles(wnd, 0, 0, files, 1, 0, &effect), DRAGDROP_E_INVALIDHWND);
}

TEST(DragDrop, ListQueriesReadOnlyListsTheyKnow) {
  HWND wnd = MakeWindow(0, 0);
  struct Reader : Target {
    std::vector<UINT> answers;
    char small[4];
    HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
      FORMATETC bad{7, nullptr, 1, -1, 1};
      STGMEDIUM medium{};
      // Format 7 is not offered by the drop, so GetData fails and 0 is recorded.
      answers.push_back(SUCCEEDED(data->GetData(&bad, &medium)) ? 1 : 0);  // an unknown format
      FORMATETC fmt{CF_HDROP, nullptr, 1, -1, TYMED_HGLOBAL};
      data->GetData(&fmt, &medium);
      HDROP list = GlobalLock(medium.hGlobal);
      answers.push_back(DragQueryFileA(list, 0xFFFFFFFF, nullptr, 0));
      answers.push_back(DragQueryFileA(list, 2, nullptr, 0));           // past the end
      // A 4-byte buffer takes the first 3 characters of "abcdef" plus a terminator, and the call
      // returns 3, the number copied.
      answers.push_back(DragQueryFileA(list, 0, small, sizeof small));  // cut to fit
      // A zero size copies nothing and returns 0, so small still reads "abc" for the check below.
      answers.push_back(DragQueryFileA(list, 0, small, 0));
      GlobalUnlock(medium.hGlobal);
      *effect = DROPEFFECT_COPY;
      return S_OK;
    }
  } reader;
  RegisterDragDrop(wnd, &reader);
  const char* files[] = {"abcdef", "g"};
  // A null effect pointer is accepted.
  EXPECT_EQ(MarploDropFiles(wnd, 1, 1, files, 2, 0, nullptr), S_OK);
  EXPECT_EQ(reader.answers, (std::vector<UINT>{0, 2, 0, 3, 0}));
  EXPECT_STREQ(reader.small, "abc");
  // A list that no drop made, or one whose drop is over, reads as nothing.
  char fake[64] = {0};
  // Only lists produced by a drop are read, so a zeroed buffer and a null list both count as
  // empty.
  EXPECT_EQ(DragQueryFileA(fake, 0xFFFFFFFF, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFileA(nullptr, 0xFFFFFFFF, nullptr, 0), 0u);
  POINT pt;
  EXPECT_FALSE(DragQueryPoint(fake, &pt));
  DestroyWindow(wnd);
}
