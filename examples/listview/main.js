// List view: 100,000 rows over a script list adapter. The adapter keeps no rows: the view asks it
// for the count and for the rows it shows, so only about a screenful of rows is ever made. The
// script plays the user: it jumps to the middle of the list, moves the mouse over a row and
// clicks it, and the click selects that row.
import * as k from "kuvo4";
import { useFolderResources } from "../common/resources.js";

const ROWS = 100000;
const WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202;

globalThis.main = function (hInstance, workDir, args) {
  useFolderResources(workDir);

  const host = new k.JsHostWnd("layout:main");
  host.Create(0, 0, 0, 0, 0);
  host.ShowWindow(1);
  const listWnd = host.FindIChildByName("list");
  const list = k.QiIListView(listWnd);

  // The view hands each row a panel; a new panel is built from the view's <template> first.
  let filled = 0;
  const adapter = new k.SLvAdapter();
  adapter.onGetCount = () => ROWS;
  adapter.onGetView = (pos, panel, tmpl) => {
    if (panel.GetChildrenCount() === 0) panel.InitFromXml(tmpl);
    panel.FindIChildByName("label").SetWindowText(`Row ${pos + 1} of ${ROWS}`);
    filled++;
  };
  list.SetAdapter(adapter);
  k.log(`${ROWS} rows, ${filled} of them filled to show the first screen`);

  // Events of a row's panel reach the view as EVT_OFPANEL, carrying the panel and its own event.
  const label = (panel) => panel.FindIChildByName("label").GetWindowText();
  k.SConnect(listWnd, k.EVT_OFPANEL, null, (evt) => {
    const e = k.toEventOfPanel(evt);
    if (e.pOrgEvt.GetID() === k.EVT_ITEMPANEL_HOVER) k.log(`the mouse is over "${label(e.pPanel)}"`);
    return 0;
  });
  k.SConnect(listWnd, k.EVT_LV_SELCHANGED, null, () => {
    const status = host.FindIChildByName("status");
    status.SetWindowText(`Selected row ${list.GetSel() + 1}`);
    k.log(`status: ${status.GetWindowText()}`);
    k.GetApp().Quit(0);
    return 0;
  });

  // Jump to the middle: the view fills only the rows it now shows.
  filled = 0;
  list.EnsureVisible(ROWS / 2);
  k.log(`scrolled to row ${ROWS / 2 + 1}, ${filled} more rows filled`);

  // Point at the second row shown and click it. Input is posted, as a user's would be, and handled
  // once the message loop runs.
  const rc = listWnd.GetWindowRect();
  const at = ((rc.top + 25) << 16) | (rc.left + 30);
  host.PostMessage(WM_MOUSEMOVE, 0, at);
  host.PostMessage(WM_LBUTTONDOWN, 1, at);
  host.PostMessage(WM_LBUTTONUP, 0, at);
  return k.GetApp().Run(0);
};
