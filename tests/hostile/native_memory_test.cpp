// Script values that become counts, lengths, sizes or coordinates of native memory: each is held
// to what the script passed, or computed without leaving the int range (no sanitizer report).
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "rows.h"

using hostile::RunRows;

namespace {

// The client offsets (30, 40) of a window moved there, as MapWindowPoints answers them: the
// horizontal one in the low word, the vertical one in the high word.
const std::string kOffsets = std::to_string(30 | 40 << 16);
// The last scroll position of a view 100 pixels high over content of `extent` pixels.
std::string LastPosition(int extent) { return std::to_string(extent - 100); }
// A view's content extent stops at 2^30 pixels, whatever its rows add up to.
constexpr int kMostContent = 1 << 30;
// Rows of 2^30 pixels: the third starts at 2^31, just past the int range.
const std::string kThirdRow = "2";
// The last position of a 100-pixel page over scroll positions 0..INT_MAX (nMax - nPage + 1).
const std::string kLastPageOfTheRange = std::to_string(INT_MAX - 99);
// INT_MAX tiles, three to a row, the last row partly filled: the rows of two pixels add up to this.
constexpr int kTileRowsHeight = (INT_MAX / 3 + 1) * 2;

// A structure with a count: never more elements than the script passed.
TEST(HostileNativeMemory, PointsAndTheirCount) {
  // The window, created at the origin, first maps with offset 0. Once it sits at (30, 40), each
  // count returns 30 | 40 << 16 = 2621470. Counts 2 and -1 move the single point to (31, 41)
  // exactly as count 1 does, so an oversized or negative count never reaches past the one point,
  // and count 0 moves nothing. A CRect where a point belongs throws a TypeError, matched only up
  // to the "..." of its expected line.
  RunRows({
      {"MapWindowPoints maps the one point given, whatever the count",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 0, 0);
        print("R " + show(() => h.MapWindowPoints(0, new k.CPoint(1, 1), 2)));
        h.MoveWindow(30, 40, 100, 100, 0);
        for (const n of [2, -1, 1, 0]) {
          const p = new k.CPoint(1, 1);
          print("R " + n + " " + show(() => [h.MapWindowPoints(0, p, n), p.x, p.y]));
        }
        print("R " + show(() => h.MapWindowPoints(0, new k.CRect(1, 2, 3, 4), 2)));
        h.DestroyWindow();
       )JS",
       {"0", "2 " + kOffsets + ",31,41", "-1 " + kOffsets + ",31,41", "1 " + kOffsets + ",31,41",
        "0 " + kOffsets + ",1,1", "TypeError: ..."}},
  });
}

// Coordinates and sizes at the ends of the int range stay there instead of wrapping around.
TEST(HostileNativeMemory, CoordinatesAtTheEndsOfTheRange) {
  // Each row pushes a value to INT_MIN or INT_MAX and expects it to saturate rather than wrap.
  // MoveWindow2 from left INT_MAX to right INT_MIN gives right equal to left, a zero width. On a
  // window at INT_MIN, ScreenToClient of (5, 5) would be 5 + 2^31 and stays INT_MAX. A click 2^31
  // + 5 below a list box's top, over rows of 2^30, picks row 2. EnsureVisible of a row starting
  // past INT_MAX settles on INT_MAX - 99. The tile view holds INT_MAX / 3 + 1 = 715827883 rows of
  // 2 pixels, 1431655766 in all, and its last tile shows at that height minus the view's 4.
  RunRows({
      {"MoveWindow2 with a rectangle wider than the int range, on a host, a dialog and a native window",
       R"JS(
        const f = k.CreateKuvoFactory();
        const make = [
          () => { const h = new k.JsHostWnd("none"); h.Create(0, 0, 0, 0, 0); return h; },
          () => { const d = new k.JsHostDialog("none"); d.Create(0, 0, 0, 0, 0); return d; },
          () => { const w = f.CreateNativeWnd(); w.CreateNative("w", 0, 0, 0, 0, 10, 10, 0, 0, 0); return w; },
        ];
        for (const m of make) {
          const w = m(), r = new k.CRect();
          print("R " + show(() => [w.MoveWindow2(new k.CRect(2147483647, 0, -2147483648, 10), 0), w.GetWindowRect(r),
                                   r.left, r.top, r.right, r.bottom]));
          w.DestroyWindow();
          if (w.Release) w.Release();
        }
       )JS",
       {"1,1,2147483647,0,2147483647,10", "1,1,2147483647,0,2147483647,10", "1,1,2147483647,0,2147483647,10"}},
      {"points and rectangles mapped from and to windows at the ends of the range",
       R"JS(
        const f = k.CreateKuvoFactory(), low = f.CreateNativeWnd(), high = f.CreateNativeWnd();
        low.CreateNative("low", 0, 0, 0, 0, 10, 10, 0, 0, 0);
        high.CreateNative("high", 0, 0, 0, 0, 10, 10, 0, 0, 0);
        low.MoveWindow(-2147483648, -2147483648, 10, 10, 0);
        high.MoveWindow(2147483637, 0, 10, 10, 0);
        const pt = (p) => [p.x, p.y], rc = (r) => [r.left, r.top, r.right, r.bottom];
        let p = new k.CPoint(-5, -5);
        print("R " + show(() => [low.ClientToScreen(p), ...pt(p)]));
        p = new k.CPoint(5, 5);
        print("R " + show(() => [low.ScreenToClient(p), ...pt(p)]));
        let r = new k.CRect(-10, -10, 0, 0);
        print("R " + show(() => [low.ClientToScreen2(r), ...rc(r)]));
        r = new k.CRect(0, 0, 10, 10);
        print("R " + show(() => [low.ScreenToClient2(r), ...rc(r)]));
        p = new k.CPoint(0, 0);
        print("R " + show(() => [high.MapWindowPoints(low.GetHwnd(), p, 1), ...pt(p)]));
        r = new k.CRect(0, 0, 10, 10);
        print("R " + show(() => [low.MapWindowRect(high.GetHwnd(), r), ...rc(r)]));
        for (const w of [low, high]) {
          w.DestroyWindow();
          w.Release();
        }
       )JS",
       {"1,-2147483648,-2147483648", "1,2147483647,2147483647", "1,-2147483648,-2147483648,-2147483648,-2147483648",
        "1,2147483647,2147483647,2147483647,2147483647", "-1,2147483647,2147483647",
        "0,-2147483648,-2147483648,-2147483638,-2147483638"}},
      {"a wheel turn over a list box whose rows are as high as the int range",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 200, 200);
        h.GetIRoot().CreateChildrenFromXml('<listbox name="lb" pos="0,0,100,100"/>');
        const w = h.GetIRoot().FindIChildByName("lb"), lb = k.QiIListBox(w);
        lb.SetItemHeight(2147483647);
        for (const t of ["a", "b", "c"]) lb.AddString(t, 0, 0);
        print("R " + show(() => [w.SSendMessage(0x020A, 0x80000000, 0), lb.GetScrollPos(1)]));
        print("R " + show(() => [w.SSendMessage(0x020A, 0x7fff0000, 0), lb.GetScrollPos(1)]));
        lb.Release();
        h.DestroyWindow();
       )JS",
       {"0," + LastPosition(INT_MAX), "0,0"}},
      {"a tree view whose rows are as high as the int range scrolls to the end of its content, which stops at 2^30",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 200, 200);
        h.GetIRoot().CreateChildrenFromXml(
            '<treeview name="tv" pos="0,0,100,100" itemHeight="2147483647"><template><text name="t"/></template></treeview>');
        const tv = k.QiITreeView(h.GetIRoot().FindIChildByName("tv")), a = new k.STvAdapter();
        a.onGetView = (item, panel, tmpl) => { if (panel.GetChildrenCount() === 0) panel.InitFromXml(tmpl); };
        let last = 0;
        for (let i = 0; i < 3; i++) last = a.InsertItem(i, k.STVI_ROOT, k.STVI_LAST);
        tv.SetAdapter(a);
        print("R " + show(() => [tv.EnsureVisible(last), tv.GetScrollPos(1)]));
        tv.SetAdapter(0);
        tv.Release();
        h.DestroyWindow();
       )JS",
       {"undefined," + LastPosition(kMostContent)}},
      {"a tab control whose tabs are as high as the int range, clicked",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 200, 200);
        h.GetIRoot().CreateChildrenFromXml(
            '<tabctrl name="tc" pos="0,10,100,100" tabHeight="2147483647" tabWidth="10"><page title="a"/><page title="b"/></tabctrl>');
        const tc = k.QiITabCtrl(h.GetIRoot().FindIChildByName("tc"));
        click(h, 15, 20);
        print("R " + show(() => tc.GetCurSel()));
        tc.Release();
        h.DestroyWindow();
       )JS",
       {"1"}},
      {"a point at the far end of the range taken from an item panel to its host",
       R"JS(
        useLayouts();
        const h = new k.JsHostWnd("layout:lists");
        h.Create(0, 0, 0, 0, 0);
        const lv = k.QiIListView(h.FindIChildByName("lv")), a = new k.SLvAdapter();
        a.onGetCount = () => 3;
        a.onGetView = (pos, item, tmpl) => { if (item.GetChildrenCount() === 0) item.InitFromXml(tmpl); };
        lv.SetAdapter(a);
        const p = new k.CPoint(2147483647, 2147483647);
        print("R " + show(() => [lv.HitTest(new k.CPoint(10, 25)).PtToHost(p), p.x, p.y]));
        lv.SetAdapter(0);
        lv.Release();
        h.DestroyWindow();
       )JS",
       {"undefined,2147483647,2147483647"}},
      {"a scroll view turned inside out, asked for the farthest origin",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 200, 200);
        h.GetIRoot().CreateChildrenFromXml('<scrollview name="sv" pos="0,0,100,100"/>');
        const w = h.GetIRoot().FindIChildByName("sv"), sv = k.QiIScrollView(w);
        w.Move(new k.CRect(100, 0, 0, 100));
        sv.SetViewSize(new k.CSize(2147483647, 10));
        sv.SetViewOrigin(new k.CPoint(2147483647, 0));
        const o = new k.CPoint();
        sv.GetViewOrigin(o);
        print("R " + show(() => [o.x, o.y]));
        sv.Release();
        h.DestroyWindow();
       )JS",
       {"2147483647,0"}},
      {"a list box whose rows lie past the int range: the row under a click, and rows brought into view",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 200, 200);
        h.GetIRoot().CreateChildrenFromXml('<listbox name="lb" pos="0,0,100,100"/>');
        const w = h.GetIRoot().FindIChildByName("lb"), lb = k.QiIListBox(w);
        lb.SetItemHeight(1 << 30);
        for (const t of ["a", "b", "c"]) lb.AddString(t, 0, 0);
        w.Move(new k.CRect(0, -2147483648, 100, 100));
        w.SSendMessage(0x0201, 1, lp(5, 5));
        print("R " + show(() => lb.GetCurSel()));
        w.Move(new k.CRect(0, 0, 100, 100));
        lb.SetScrollRange(1, 0, 2147483647, 0);
        print("R " + show(() => [lb.EnsureVisible(2), lb.GetScrollPos(1)]));
        print("R " + show(() => [lb.EnsureVisible(0), lb.GetScrollPos(1)]));
        lb.Release();
        h.DestroyWindow();
       )JS",
       {kThirdRow, "undefined," + kLastPageOfTheRange, "undefined,0"}},
      {"a tree control whose rows and indents reach past the int range: clicks on rows, toggles and check "
       "boxes, and a row brought into view",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 200, 200);
        h.GetIRoot().CreateChildrenFromXml(
            '<treectrl name="tc" pos="0,0,100,100" itemHeight="1073741824" indent="1073741824" checkBox="1"/>');
        const w = h.GetIRoot().FindIChildByName("tc"), tc = k.QiITreeCtrl(w);
        const a = tc.InsertItem("a"), b = tc.InsertItem("b", 0, 0, 0, a), c = tc.InsertItem("c", 0, 0, 0, b);
        tc.InsertItem("d", 0, 0, 0, c);
        for (const p of [a, b, c]) tc.Expand(p, k.TVC_EXPAND);
        const names = new Map([[a, "a"], [b, "b"], [c, "c"]]), log = [];
        slot(w, k.EVT_TC_EXPAND, (e) => { log.push("expand " + names.get(BigInt(k.toEventTCExpand(e).hItem))); });
        slot(w, k.EVT_TC_CHECKSTATE, (e) => { log.push("check " + names.get(BigInt(k.toEventTCCheckState(e).hItem))); });
        slot(w, k.EVT_TC_SELCHANGED, (e) => { log.push("select " + names.get(BigInt(k.toEventTCSelChanged(e).hNewSel))); });
        const clickAt = (rect, pos) => {
          w.Move(rect);
          tc.SetScrollPos(1, pos, 0);
          log.length = 0;
          w.SSendMessage(0x0201, 1, lp(10, 10));
          return log.join();
        };
        // The point lies 2^31 + 10 pixels right of the tree's left edge, and as far below its top.
        print("R " + show(() => clickAt(new k.CRect(-2147483648, 0, 100, 100), 0)));
        print("R " + show(() => clickAt(new k.CRect(-2147483648, 0, 100, 100), 1 << 30)));
        print("R " + show(() => clickAt(new k.CRect(-2147483648, -2147483648, 100, 100), 0)));
        w.Move(new k.CRect(0, 0, 100, 100));
        tc.SetScrollRange(1, 0, 2147483647, 0);
        print("R " + show(() => [tc.EnsureVisible(c), tc.GetScrollPos(1)]));
        print("R " + show(() => [tc.EnsureVisible(a), tc.GetScrollPos(1)]));
        tc.Release();
        h.DestroyWindow();
       )JS",
       {"select a", "check b", "expand c", "1," + kLastPageOfTheRange, "1,0"}},
      {"a tile view of INT_MAX tiles three to a row, and a list view whose rows reach past the int range",
       R"JS(
        const h = new k.JsHostWnd("none");
        h.Create(0, 0, 0, 200, 200);
        h.GetIRoot().CreateChildrenFromXml('<tileview name="tv" pos="0,0,90,4" itemWidth="30" itemHeight="2">' +
            '<template><text name="t"/></template></tileview>' +
            '<listview name="lv" pos="0,0,100,100" itemHeight="1073741824"><template><text name="t"/></template></listview>');
        const tv = k.QiITileView(h.GetIRoot().FindIChildByName("tv"));
        const lv = k.QiIListView(h.GetIRoot().FindIChildByName("lv"));
        const a = new k.SLvAdapter(), few = new k.SLvAdapter();
        a.onGetCount = () => 2147483647;
        few.onGetCount = () => 3;
        tv.SetAdapter(a);
        lv.SetAdapter(few);
        print("R " + show(() => tv.GetScrollRange(1)));
        print("R " + show(() => [tv.EnsureVisible(2147483646), tv.GetScrollPos(1)]));
        print("R " + show(() => [lv.EnsureVisible(2), lv.GetScrollPos(1)]));
        tv.SetAdapter(0);
        lv.SetAdapter(0);
        tv.Release();
        lv.Release();
        h.DestroyWindow();
       )JS",
       {"0," + std::to_string(kTileRowsHeight - 1), "undefined," + std::to_string(kTileRowsHeight - 4),
        "undefined," + LastPosition(INT_MAX)}},
  });
}

// A number alone never makes the system allocate gigabytes: sizes beyond what a script can use
// end the call with a RangeError, and nothing is allocated.
TEST(HostileNativeMemory, SizesThatWouldTakeGigabytes) {
  // Expected in full, not as a prefix. 67108864 is 2^26, so GetBufferSetLength(1 << 30),
  // GetBuffer(INT_MAX) and SetLength(1 << 27) all exceed it, while 1 << 16 passes.
  const char* kTooLong = "RangeError: argument 1 must be a length of at most 67108864 characters";
  // 1048576 is 2^20: both the array-like {length: INT_MAX} and the count 2000000000 exceed it.
  const char* kTooMany = "RangeError: argument 1 must be a list of at most 1048576 holders";
  // After the three refused calls, both strings still report a length of 3, so a refused size
  // changes nothing. SetLength(2) then shortens the string, and SetLength(-5) empties it to length
  // 0 instead of failing. GetBuffer(-1) still hands back a nonzero address as a BigInt, and a
  // 65536-character buffer is granted in full. An empty holder list is accepted and leaves the
  // count at 0.
  RunRows({
      {"string buffers and lengths",
       R"JS(
        const w = new k.SStringW("abc"), a = new k.SStringA("abc");
        print("R " + show(() => w.GetBufferSetLength(1 << 30)));
        print("R " + show(() => w.GetBuffer(2147483647)));
        print("R " + show(() => a.SetLength(1 << 27)));
        print("R " + show(() => [w.GetLength(), a.GetLength(), a.SetLength(2), a.GetLength(), w.GetBuffer(-1) > 0n]));
        print("R " + show(() => [a.GetBufferSetLength(1 << 16) > 0n, a.GetLength(), a.SetLength(-5), a.GetLength()]));
       )JS",
       {kTooLong, kTooLong, kTooLong, "3,3,undefined,2,true", "true,65536,undefined,0"}},
      {"holder lists of a length that no array holds",
       R"JS(
        const anim = new k.SPropertyAnimator();
        print("R " + show(() => anim.SetPropertyValuesHolders({ length: 2147483647 })));
        print("R " + show(() => anim.GetIPropertyAnimator().SetPropertyValuesHolders({ length: 2000000000 }, 2000000000)));
        print("R " + show(() => [anim.SetPropertyValuesHolders([]), anim.GetPropertyValuesHolderCount()]));
       )JS",
       {kTooMany, kTooMany, "undefined,0"}},
  });
}

// A list is read whole before its elements convert: a getter that lets an earlier element go
// cannot leave the native call with a freed holder.
TEST(HostileNativeMemory, ListsReadBeforeTheyConvert) {
  // The getter at index 1 drops the only script reference to the holder at index 0 and runs a
  // collection. The call still adds one holder, and after a further std.gc() that holder still
  // answers "alpha", so it outlived the collection run inside the getter.
  RunRows({
      {"a holder collected by the getter of the next element",
       R"JS(
        const anim = new k.SPropertyAnimator();
        let h = new k.SPropertyValuesHolder();
        h.SetPropertyName("alpha");
        h.SetIntValues([0, 10]);
        const list = [h];
        h = null;
        Object.defineProperty(list, 1, { get() { list[0] = null; std.gc(); return 0; } });
        print("R " + show(() => [anim.SetPropertyValuesHolders(list), anim.GetPropertyValuesHolderCount()]));
        std.gc();
        print("R " + show(() => anim.GetPropertyValuesHolderByIndex(0).GetPropertyName()));
       )JS",
       {"undefined,1", "alpha"}},
  });
}

}  // namespace
