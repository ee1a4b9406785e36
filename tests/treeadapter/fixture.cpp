#include "fixture.h"

#include <filesystem>

namespace treeadapter {

namespace {

// Rows of 20 pixels: the first view shows five.
const char kLayout[] = R"XML(<host title="Trees" width="400" height="300">
  <root>
    <treeview name="tv" pos="0,0,200,100" itemHeight="20" indent="16">
      <template name="tmpl" kind="row"><text name="label"/></template>
    </treeview>
    <treeview name="tv2" pos="200,0,400,100"/>
  </root>
</host>)XML";

}  // namespace

std::string Fixture(const e2e::Install& inst) {
  return app1::LayoutsPrelude(inst, {{"trees", kLayout}}) + R"JS(
function newHost() {
  useLayouts();
  const host = new k.JsHostWnd("layout:trees");
  host.Create(0, 0, 0, 0, 0);
  return host;
}
function tv(host, name) { return k.QiITreeView(host.FindIChildByName(name)); }
const lp = (x, y) => (y << 16) | (x & 0xffff);
function click(host, x, y) {
  host.SendMessage(0x0201, 1, lp(x, y));
  host.SendMessage(0x0202, 0, lp(x, y));
}
function wheel(host, x, y, delta) { host.SendMessage(0x020A, (delta & 0xffff) << 16, lp(x, y)); }
function slot(w, evt, fn) { return k.SConnect(w, evt, null, fn); }
function row(view, y) {
  const p = view.HitTest(new k.CPoint(50, y));
  return p === 0 ? 0 : p.ToIWindow().GetWindowText();
}
)JS";
}

}  // namespace treeadapter
