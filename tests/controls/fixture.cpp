/*
 * Builds the prelude that each control test script starts with: a layout named "ctrls", a 600 by
 * 400 host with one control of each class at fixed positions, registered through
 * app1::LayoutsPrelude. After the layout come script helpers that make that host, query a named
 * child through the matching k.Qi function, and send double-click and wheel messages into it.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace controls {

namespace {

// The tests' clicks and expected rectangles rest on these positions. The list box starts at y 100
// with 20-pixel rows, so y 125 falls in row 1. The stack starts on page1 through curSel. Apple
// carries image 1 and data 7, while banana takes its text from the element body.
const char kLayout[] = R"XML(<host title="Controls" width="600" height="400">
  <root>
    <div name="div" pos="0,0,100,100"/>
    <scrollview name="sv" pos="100,0,200,100" viewSize="400,300">
      <button name="inner" id="9" pos="10,10,60,40" text="Inner"/>
    </scrollview>
    <osrPanel name="osr" pos="200,0,250,50"/>
    <ItemPanel name="ip" pos="250,0,300,50"/>
    <img name="img" pos="300,0,350,50"/>
    <animateimg name="anim" pos="350,0,400,50"/>
    <progress name="prog" pos="400,0,500,20" min="0" max="50" value="10"/>
    <icon name="icon" pos="500,0,550,50"/>
    <stack name="stack" pos="200,50,400,100" curSel="1">
      <window name="page0" pos="0,0,-0,-0"/>
      <window name="page1" pos="0,0,-0,-0"/>
      <window name="page2" pos="0,0,-0,-0"/>
    </stack>
    <listbox name="lb" pos="0,100,200,200" itemHeight="20">
      <items><item text="apple" icon="1" data="7"/><item>banana</item><item text="cherry"/></items>
    </listbox>
    <combobox name="cb" pos="200,100,400,130">
      <items><item text="red" data="5"/><item text="green"/><item text="blue"/></items>
    </combobox>
    <comboview name="cv" pos="200,130,400,160"/>
    <treectrl name="tc" pos="0,200,200,400" itemHeight="20" indent="16" checkBox="1"/>
    <listview name="lv" pos="400,100,600,200"/>
    <mclistview name="mc" pos="400,200,600,300"/>
    <tileview name="tile" pos="200,200,400,300"/>
    <treeview name="trv" pos="200,300,400,400"/>
    <header name="header" pos="400,300,410,310"/>
    <dateTimePicker name="dateTimePicker" pos="410,300,420,310"/>
    <hotkey name="hotkey" pos="420,300,430,310"/>
    <richedit name="richedit" pos="430,300,440,310"/>
    <edit name="edit" pos="440,300,450,310"/>
    <page name="page" pos="450,300,460,310"/>
    <tabctrl name="tabctrl" pos="460,300,470,310"/>
    <spinButton name="spinButton" pos="470,300,480,310"/>
  </root>
</host>)XML";

}  // namespace

std::string Fixture(const e2e::Install& inst) {
  // wheel puts the signed delta in the high 16 bits of the word parameter: -120 masks to 0xff88
  // and is shifted left by 16. peek relies on the host keeping the control after the query's
  // reference is released.
  return app1::LayoutsPrelude(inst, {{"ctrls", kLayout}}) + R"JS(
function newHost() { return layoutHost("ctrls"); }
function qi(host, name, cls) { return k["Qi" + cls](host.FindIChildByName(name)); }
// A control object whose query reference is given back at once (the host keeps the control).
function peek(host, name, cls) {
  const c = qi(host, name, cls);
  if (typeof c === "object") c.Release();
  return c;
}
function dblclick(host, x, y) { host.SendMessage(0x0203, 1, lp(x, y)); }
function wheel(host, x, y, delta) { host.SendMessage(0x020A, (delta & 0xffff) << 16, lp(x, y)); }
)JS";
}

}  // namespace controls
