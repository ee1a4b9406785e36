/*
 * Builds the tree adapter test prelude: the layouts prelude with one "trees" layout, then script
 * helpers that make its host, query a tree view, send wheel input and read row text.
 */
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
  // wheel keeps the low 16 bits of delta in the high word, so -120 goes in as 0xff88 shifted left
  // by 16.
  return app1::LayoutsPrelude(inst, {{"trees", kLayout}}) + R"JS(
function newHost() { return layoutHost("trees"); }
function tv(host, name) { return k.QiITreeView(host.FindIChildByName(name)); }
function wheel(host, x, y, delta) { host.SendMessage(0x020A, (delta & 0xffff) << 16, lp(x, y)); }
function row(view, y) {
  const p = view.HitTest(new k.CPoint(50, y));
  return p === 0 ? 0 : p.ToIWindow().GetWindowText();
}
)JS";
}

}  // namespace treeadapter
