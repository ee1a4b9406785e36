// What a control keeps of another object that a script can end or free: a skin (its last Release),
// the view of an item panel or of an adapter's observer (the view destroyed, its parent destroyed,
// its host ended), and the panels or pages a control walks while their handlers run script. Each
// row hands the holder a fresh object and frees it (reading the holder while the object lived),
// collects, runs the loop until a live window's animation has stopped and its timer ticked, then
// reads the holder again. A kept reference answers the object as before; a view that has gone
// reads as none. The run ends cleanly, without a report of the address checker or its leak
// checker in the sanitizer build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"

namespace {

const char kHolders[] = R"XML(<host width="200" height="200">
  <root>
    <img name="src" pos="0,0,10,10" skin="base"/>
    <img name="img" pos="10,0,20,10"/>
    <ItemPanel name="ip" pos="20,0,30,10"/>
    <button name="live" pos="30,0,40,10"/>
    <tabctrl name="tabs" pos="0,100,200,200"><page name="p0" title="a"/><page name="p1" title="b"/></tabctrl>
  </root>
</host>)XML";

// The views a row ends: in a host of their own, under a parent of their own.
const char kViews[] = R"XML(<host width="200" height="200">
  <root>
    <div name="box" pos="0,0,200,200">
      <listview name="lv" pos="0,0,200,60" itemHeight="20">
        <template><text name="t" pos="0,0,-0,-0"/></template>
      </listview>
      <treeview name="tv" pos="0,100,200,160" itemHeight="20">
        <template><text name="t" pos="0,0,-0,-0"/></template>
      </treeview>
    </div>
  </root>
</host>)XML";

const char kBase[] = R"XML(<imgframe states="4" width="10" height="10"/>)XML";

struct Row {
  const char* name;
  // The body of `(t) => { ... }` run first: it hands the holder its object and frees it, and
  // answers what the holder read while the object lived. `t` has the windows (t.host, t.img,
  // t.ip(), t.tabs; t.views with t.box, t.lv and t.tv, whose windows are t.lvw and t.tvw), the
  // adapters (kViewSetup), t.freshSkin(name) (a new skin whose only reference is the script's) and
  // t.kept (what the row keeps for its later reading).
  const char* hand;
  const char* before;
  // The body of `(t) => { ... }` run after the loop: what the holder reads now.
  const char* read;
  const char* after;
};

// A list adapter of t.count rows (3) and a tree adapter of three items, each panel filled counted
// in t.filled (and shown to t.onFill(pos, panel) when the row sets it); EVT_OFPANEL of either view
// counted in t.ofPanel; t.panel(view) the window of a panel it shows (held by the script).
const char kViewSetup[] = R"JS(
    t.filled = 0;
    t.ofPanel = 0;
    t.la = new k.SLvAdapter();
    t.la.onGetCount = () => t.count;
    t.la.onGetView = (pos, item, tmpl) => {
      t.filled++;
      if (item.GetChildrenCount() === 0) item.InitFromXml(tmpl);
      if (t.onFill) t.onFill(pos, item);
    };
    t.count = 3;
    t.ta = new k.STvAdapter();
    for (let i = 0; i < 3; i++) t.ta.InsertItem(i, k.STVI_ROOT, k.STVI_LAST);
    t.ta.onGetView = (h, item, tmpl) => {
      t.filled++;
      if (item.GetChildrenCount() === 0) item.InitFromXml(tmpl);
    };
    for (const v of [t.lvw, t.tvw]) slot(v, k.EVT_OFPANEL, () => { t.ofPanel++; });
    t.panel = (view) => view.HitTest(new k.CPoint(10, view === t.lv ? 25 : 125)).ToIWindow();
)JS";

std::string Script(const Row& row) {
  return std::string(R"JS(
    useLayouts();
    const app = k.GetApp();
    const host = layoutHost("holders");
    const views = layoutHost("views");
    const t = {
      host, views,
      img: k.QiIImageWnd(host.FindIChildByName("img")),
      src: k.QiIImageWnd(host.FindIChildByName("src")),
      tabs: k.QiITabCtrl(host.FindIChildByName("tabs")),
      box: views.FindIChildByName("box"),
      lvw: views.FindIChildByName("lv"),
      tvw: views.FindIChildByName("tv"),
      kept: {},
    };
    t.lv = k.QiIListView(t.lvw);
    t.tv = k.QiITreeView(t.tvw);
    t.ip = () => host.FindIChildByName("ip");
    t.freshSkin = (name) => {
      const pooled = t.src.GetSkin().Scale(150);  // the pool's copy, with a reference for the script
      const s = pooled.Scale(120);  // a copy no pool keeps: the script holds its only reference
      pooled.Release();
      s.SetName(name);
      return s;
    };
)JS") + kViewSetup +
         R"JS(
    const show = (f) => {
      try {
        const v = f();
        return Array.isArray(v) ? v.map(String).join() : String(v);
      } catch (e) {
        return e.name + ": " + e.message;
      }
    };
    eq("while it lived", show(() => ((t) => {)JS" +
         row.hand + R"JS(})(t)), )JS" + app1::Js(row.before) + R"JS();
    std.gc();  // the row's own references go

    )JS" +
         app1::kSettleWaits + app1::SettleOn("host.FindIChildByName('live')") + R"JS(
    std.gc();

    eq("after it went", show(() => ((t) => {)JS" +
         row.read + R"JS(})(t)), )JS" + app1::Js(row.after) + R"JS();
    t.kept = null;
    for (const c of [t.img, t.src, t.tabs, t.lv, t.tv]) c.Release();
    views.DestroyWindow();
    host.DestroyWindow();
    return done(0);
  )JS";
}

TEST(Holders, ReadBackAfterWhatTheyKeptWasFreed) {
  const std::vector<Row> rows = {
      // ---- skins: kept by a reference ----
      {"an image's skin, given back by its last Release",
       "const s = t.freshSkin('mine'); t.img.SetSkin(s, 1, 1);"
       "const r = [t.img.GetSkin().GetName(), t.img.GetSkin().GetScale()]; s.Release(); return r;",
       "mine,120", "return [t.img.GetSkin().GetName(), t.img.GetSkin().GetScale(), t.img.SetIcon(2)];", "mine,120,1"},
      {"an image's skin not to be freed by it, given back by its last Release",
       "const s = t.freshSkin('mine'); t.img.SetSkin(s, 0, 0); s.Release(); return t.img.GetSkin().GetName();", "mine",
       "return t.img.GetSkin().GetName();", "mine"},
      {"an image's skin replaced, both released",
       "const a = t.freshSkin('a'), b = t.freshSkin('b'); t.img.SetSkin(a); t.img.SetSkin(b);"
       "a.Release(); b.Release(); return t.img.GetSkin().GetName();",
       "b", "return t.img.GetSkin().GetName();", "b"},
      {"an image's skin cleared, then released",
       "const s = t.freshSkin('mine'); t.img.SetSkin(s); t.img.SetSkin(0); s.Release(); return t.img.GetSkin();", "0",
       "return t.img.GetSkin();", "0"},
      {"an item panel's skin, given back by its last Release",
       "const ip = k.QiIItemPanel(t.ip()), s = t.freshSkin('mine'); ip.SetSkin(s); ip.Release(); s.Release();"
       "return probe.PanelSkin(t.ip());",
       "mine", "return probe.PanelSkin(t.ip());", "mine"},

      // ---- the view of an item panel kept by the script: kept by its handle ----
      {"a panel past its view, the view destroyed",
       "t.lv.SetAdapter(t.la); const p = t.panel(t.lv); t.kept.p = p;"
       "const r = [p.GetHostHwnd() === t.box.GetHostHwnd(), (p.FireCommand(), t.ofPanel)]; t.lvw.Destroy(); return r;",
       "true,1", "const p = t.kept.p; return [p.GetHostHwnd(), (p.FireCommand(), t.ofPanel)];", "0,1"},
      {"a panel past its view, the view's parent destroyed",
       "t.tv.SetAdapter(t.ta); const p = t.panel(t.tv); t.kept.p = p;"
       "const r = [p.GetHostHwnd() === t.box.GetHostHwnd(), (p.FireCommand(), t.ofPanel)]; t.box.Destroy(); return r;",
       "true,1", "const p = t.kept.p; return [p.GetHostHwnd(), (p.FireCommand(), t.ofPanel)];", "0,1"},
      {"a panel past its view, the view's host ended",
       "t.lv.SetAdapter(t.la); const p = t.panel(t.lv); t.kept.p = p; p.FireCommand();"
       "t.views.DestroyWindow(); return t.ofPanel;",
       "1", "const p = t.kept.p; return [p.GetHostHwnd(), (p.FireCommand(), t.ofPanel)];", "0,1"},

      // ---- the view of an adapter's observer: kept by its handle ----
      {"a list adapter past its view, the view destroyed",
       "t.lv.SetAdapter(t.la); const n = t.filled; t.la.notifyDataSetChanged(); t.kept.a = t.la;"
       "const r = t.filled - n; t.lvw.Destroy(); return r;",
       "3",
       "const n = t.filled, a = t.kept.a; a.notifyDataSetChanged(); a.notifyDataSetInvalidated();"
       "a.notifyItemDataChanged(0); return [t.filled - n, t.lv.GetAdapter()];",
       "0,0"},
      {"a tree adapter past its view, the view's host ended",
       "t.tv.SetAdapter(t.ta); const n = t.filled; t.ta.notifyBranchInvalidated(k.STVI_ROOT, 1, 1);"
       "const r = t.filled - n; t.views.DestroyWindow(); return r;",
       "3",
       "const n = t.filled, a = t.ta; a.notifyBranchChanged(k.STVI_ROOT); a.notifyBranchInvalidated(k.STVI_ROOT, 1, 1);"
       "a.DeleteItem(a.GetChildItem(k.STVI_ROOT, 1), 1); return [t.filled - n, t.tv.GetAdapter()];",
       "0,0"},

      // ---- panels and pages walked while their handlers run: held by the walk ----
      {"view panels ended by a panel's state handler during a layout pass",
       "t.onFill = (pos, item) => { if (pos === 0) slot(item, k.EVT_STATECHANGED, () => {"
       "  if (t.armed) { t.armed = false; t.lv.SetAdapter(0); } }); };"
       "t.lv.SetAdapter(t.la); t.lv.SetSel(0, 0); const r = t.lv.GetSel();"
       "t.armed = true; t.count = 0; t.la.notifyDataSetChanged(); return [r, t.armed];",
       "0,false", "return [t.lv.GetAdapter(), t.lv.GetSel(), t.lv.HitTest(new k.CPoint(10, 5))];", "0,-1,0"},
      {"tab pages ended by a page's size handler while the tabs place them",
       "slot(t.host.FindIChildByName('p0'), k.EVT_SIZE, () => { t.tabs.RemoveAllItems(); });"
       "const r = t.tabs.GetItemCount(); t.host.FindIChildByName('tabs').SetAttribute('tabHeight', '30', 0);"
       "return [r, t.tabs.GetItemCount()];",
       "2,0", "return [t.tabs.GetItemCount(), t.tabs.GetCurSel()];", "0,-1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    app1::ExpectReadBackClean({{"holders", kHolders}, {"views", kViews}}, Script(row), {{"skin/base", kBase}});
  }
}

}  // namespace
