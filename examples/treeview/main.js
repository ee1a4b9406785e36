// Tree view: a project's folders and files in a script tree adapter. The adapter keeps the items
// (each carries a number, here an index into `entries`); the view shows the expanded branches and
// asks the script to fill each row it shows. The script plays the user: a double click opens or
// closes a folder, a click selects a file.
import * as k from "kuvo4";
import { useFolderResources } from "../common/resources.js";

const WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203;

const entries = [];
function add(tree, parent, name, folder) {
  entries.push({ name, folder });
  return tree.InsertItem(entries.length - 1, parent, k.STVI_LAST);
}

globalThis.main = function (hInstance, workDir, args) {
  useFolderResources(workDir);

  const host = new k.JsHostWnd("layout:main");
  host.Create(0, 0, 0, 0, 0);
  host.ShowWindow(1);
  const treeWnd = host.FindIChildByName("tree");
  const view = k.QiITreeView(treeWnd);

  // Items are BigInt handles; new folders start closed.
  const tree = new k.STvAdapter();
  const src = add(tree, k.STVI_ROOT, "src", true);
  add(tree, src, "main.js", false);
  add(tree, src, "util.js", false);
  const docs = add(tree, k.STVI_ROOT, "docs", true);
  add(tree, docs, "README.md", false);
  const entry = (item) => entries[tree.GetItemData(item)];
  tree.onGetView = (item, panel, tmpl) => {
    if (panel.GetChildrenCount() === 0) panel.InitFromXml(tmpl);
    const e = entry(item);
    const mark = e.folder ? (tree.IsItemExpended(item) ? "v " : "> ") : "  ";
    panel.FindIChildByName("label").SetWindowText(mark + e.name);
  };
  view.SetAdapter(tree);

  // What the view shows, row by row: the items of the expanded branches.
  const shown = () => {
    const rows = [];
    for (let item = tree.GetFirstVisibleItem(); item; item = tree.GetNextVisibleItem(item)) rows.push(entry(item).name);
    return rows.join(", ");
  };
  k.log(`shown: ${shown()}`);

  // A double click on a folder's row reaches the view as an EVT_OFPANEL: open or close it.
  let toggles = 0;
  k.SConnect(treeWnd, k.EVT_OFPANEL, null, (evt) => {
    const e = k.toEventOfPanel(evt);
    if (e.pOrgEvt.GetID() !== k.EVT_ITEMPANEL_DBCLICK) return 0;
    const item = k.SGetItemIndex(e.pPanel); // a tree view's panel carries its item's handle
    if (!entry(item).folder) return 0;
    tree.ExpandItem(item, k.TVC_TOGGLE);
    k.log(`${entry(item).name} ${tree.IsItemExpended(item) ? "opened" : "closed"}; shown: ${shown()}`);
    if (++toggles === 2) k.GetApp().Quit(0);
    return 1;
  });
  k.SConnect(treeWnd, k.EVT_TV_SELCHANGED, null, (evt) => {
    const item = k.toEventTVSelChanged(evt).hNewSel;
    const status = host.FindIChildByName("status");
    status.SetWindowText(`Selected ${entry(item).name}`);
    k.log(`status: ${status.GetWindowText()}`);
    return 0;
  });

  // Rows are 20 pixels high. Open "src" (row 1), select "util.js" (row 3), close "src" again.
  const rc = treeWnd.GetWindowRect();
  const row = (n) => ((rc.top + 20 * n - 10) << 16) | (rc.left + 40);
  const click = (n) => {
    host.PostMessage(WM_LBUTTONDOWN, 1, row(n));
    host.PostMessage(WM_LBUTTONUP, 0, row(n));
  };
  const doubleClick = (n) => {
    click(n);
    host.PostMessage(WM_LBUTTONDBLCLK, 1, row(n));
    host.PostMessage(WM_LBUTTONUP, 0, row(n));
  };
  doubleClick(1);
  click(3);
  doubleClick(1);
  return k.GetApp().Run(0);
};
